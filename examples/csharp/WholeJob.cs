// The whole-job program's twin in C#, through the library's exported entry points: scan
// the one host, connect, show the identity and IP settings, read the parameter set into a
// .mirl file, record raw data into a CSV and a Zarn file, read the history into a CSV
// file, and tell where each file went.
//   mono WholeJob.exe [-o directory] [host:port]
// Without an address it plays the device in this process through libkiv_played_device.so
// (run it inside a private network namespace then). A host cannot build the library's
// function objects, so every wait goes through an IWaiter director.
// Exit status: 0 done, 1 a step failed, 2 bad arguments, 3 no device answered the scan.
using System;
using System.Runtime.InteropServices;
using System.Threading;
using KivUtilities.Native;
using N = KivUtilities.Native.KivNative;

namespace KivUtilities.Examples {

public static class WholeJob {
    const byte Channel = 1;
    const uint Rate = 10000;  // Hz
    const ulong Seconds = 2;  // per raw-data file

    [DllImport("kiv_played_device")]
    static extern ushort kiv_played_device_start();
    [DllImport("kiv_played_device")]
    static extern void kiv_played_device_stop();

    [UnmanagedFunctionPointer(CallingConvention.StdCall)]
    delegate void WaitCallback();

    class StepFailed : Exception {
        public readonly int Status;
        public StepFailed(string message, int status = 1) : base(message) { Status = status; }
    }

    // The code, its name as shown to users, and the text of a Result.
    static string Describe(IntPtr result) {
        uint code = (uint)N.Result_code(result);
        IntPtr core = N.ICore_instance__SWIG_1();
        string name = core == IntPtr.Zero ? "" : KivModule.Call(() => N.ICore_notificationCodeToString(core, code));
        return string.Format("0x{0:X8} {1} {2}", code, name, N.Result_text(result));
    }

    // Reads a returned Result, frees it, and fails the step unless it is good.
    static void Require(IntPtr result, string step) {
        if (result == IntPtr.Zero) throw new StepFailed(step + " gave no result");
        bool ok = N.Result_isOk(result);
        string text = ok ? "" : Describe(result);
        N.delete_Result(result);
        if (!ok) throw new StepFailed(step + " failed: " + text);
    }

    // A Result inside a pair, which the pair's delete frees.
    static void RequireIn(IntPtr result, string step) {
        if (!N.Result_isOk(result)) throw new StepFailed(step + " failed: " + Describe(result));
    }

    static IntPtr Scan(string host, ushort port, IntPtr waiter) {
        IntPtr scanner = KivModule.Call(() => N.IDeviceScanner_create());
        if (scanner == IntPtr.Zero) throw new StepFailed("the library created no scanner");
        IntPtr addresses = N.new_StringVector__SWIG_0();
        KivModule.Call(() => N.StringVector_Add(addresses, host));
        IntPtr found = KivModule.Call(() => N.IDeviceScanner_scan__SWIG_6(scanner, addresses, waiter));
        N.delete_StringVector(addresses);
        N.delete_IDeviceScanner(scanner);
        try {
            RequireIn(N.PairResultKivInfoVector_first_get(found), "scan");
            IntPtr infos = N.PairResultKivInfoVector_second_get(found);
            uint count = N.KivInfoVector_size(infos);
            for (int i = 0; i < count; ++i) {
                IntPtr info = KivModule.Call(() => N.KivInfoVector_getitemcopy(infos, i));
                if (N.IDeviceScanner_KivInfo_ipAddress_get(info) == host && N.IDeviceScanner_KivInfo_port_get(info) == port)
                    return info;
                N.delete_IDeviceScanner_KivInfo(info);
            }
            throw new StepFailed(string.Format("no device at {0}:{1} answered the scan ({2} answers)", host, port, count), 3);
        } finally {
            N.delete_PairResultKivInfoVector(found);
        }
    }

    static void Record(IntPtr kiv, uint format, string path, IntPtr waiter) {
        IntPtr reader = KivModule.Call(() => N.IRawData_create__SWIG_0(format));
        if (reader == IntPtr.Zero) throw new StepFailed("the library created no raw-data reader");
        try {
            if (format == 1) {
                IntPtr zarn = KivModule.Call(() => N.new_ZarnParameters__SWIG_2("Whole job", "WholeJob.exe", "kivUtilities"));
                KivModule.Call(() => N.IRawData_setZarnParameters(reader, zarn));
                N.delete_ZarnParameters(zarn);
            }
            Require(KivModule.Call(() => N.IRawData_start__SWIG_7(reader, kiv, Channel, Rate, path, Rate * Seconds, waiter)),
                    "recording raw data");
            Console.WriteLine("{0,-17}{1}, {2} samples", format == 0 ? "raw data (CSV):" : "raw data (Zarn):", path,
                              N.IRawData_numReceivedSamples(reader));
        } finally {
            N.delete_IRawData(reader);
        }
    }

    static void Run(string host, ushort port, string stem, IntPtr waiter) {
        IntPtr info = Scan(host, port, waiter);
        string ip = N.IDeviceScanner_KivInfo_ipAddress_get(info);
        ushort devicePort = N.IDeviceScanner_KivInfo_port_get(info);
        Console.WriteLine("found:           {0} ({1}) at {2}:{3}", N.IDeviceScanner_KivInfo_hostname_get(info),
                          N.IDeviceScanner_KivInfo_macAddress_get(info), ip, devicePort);
        N.delete_IDeviceScanner_KivInfo(info);

        IntPtr kiv = KivModule.Call(() => N.IKiv_create());
        if (kiv == IntPtr.Zero) throw new StepFailed("the library created no session");
        try {
            // With UDP monitoring: the raw data arrive as datagrams.
            Require(KivModule.Call(() => N.IKiv_connect__SWIG_10(kiv, ip, devicePort, true, 0, waiter)), "connect");
            Console.WriteLine("MAC address:     {0}", N.IKiv_macAddress(kiv));
            Console.WriteLine("serial number:   {0}", N.IKiv_serialNumber(kiv));
            Console.WriteLine("device type:     {0}", N.IKiv_deviceTypeAsString(kiv));
            Console.WriteLine("firmware:        {0} {1}", N.IKiv_firmwareTypeAsString(kiv), N.IKiv_firmwareVersionAsString(kiv));
            IntPtr settings = KivModule.Call(() => N.IKiv_ipSettings__SWIG_4(kiv, waiter));
            try {
                RequireIn(N.PairResultIpSettings_first_get(settings), "reading the IP settings");
                IntPtr s = N.PairResultIpSettings_second_get(settings);
                Console.WriteLine("IP settings:     name '{0}', {1}, address {2}, subnet mask {3}, gateway {4}, port {5}",
                                  N.IKiv_IpSettings_name_get(s), N.IKiv_IpSettings_dhcp_get(s) ? "DHCP" : "fixed",
                                  N.IKiv_IpSettings_address_get(s), N.IKiv_IpSettings_subnetMask_get(s),
                                  N.IKiv_IpSettings_gateway_get(s), N.IKiv_IpSettings_port_get(s));
            } finally {
                N.delete_PairResultIpSettings(settings);
            }

            string parameters = stem + "_parameters.mirl";
            Require(KivModule.Call(() => N.IKiv_readParameters__SWIG_4(kiv, parameters, waiter)), "reading the parameter set");
            Console.WriteLine("parameter set:   {0}", parameters);

            Record(kiv, 0, stem + "_raw.csv", waiter);
            Record(kiv, 1, stem + "_raw.zarn", waiter);

            IntPtr history = KivModule.Call(() => N.IHistoryReader_create());
            if (history == IntPtr.Zero) throw new StepFailed("the library created no history reader");
            try {
                Require(KivModule.Call(() => N.IHistoryReader_read__SWIG_6(history, kiv, waiter)), "reading the history");
                string historyFile = stem + "_history.csv";
                Require(KivModule.Call(() => N.IHistoryReader_writeToCsvFile__SWIG_5(history, historyFile)),
                        "writing the history");
                Console.WriteLine("history:         {0}", historyFile);
            } finally {
                N.delete_IHistoryReader(history);
            }
            Require(KivModule.Call(() => N.IKiv_disconnect(kiv)), "disconnect");
        } finally {
            N.delete_IKiv(kiv);
        }
    }

    public static int Main(string[] args) {
        string directory = ".";
        string address = null;
        for (int i = 0; i < args.Length; ++i) {
            if (args[i] == "-o" && i + 1 < args.Length) {
                directory = args[++i];
            } else if (address == null && args[i].Length > 0 && args[i][0] != '-') {
                address = args[i];
            } else {
                Console.Error.WriteLine("usage: WholeJob.exe [-o directory] [host:port]");
                return 2;
            }
        }
        string host = "127.0.0.1";
        ushort port = 0;
        if (address != null) {
            int colon = address.LastIndexOf(':');
            if (colon <= 0 || !ushort.TryParse(address.Substring(colon + 1), out port) || port == 0) {
                Console.Error.WriteLine("not a device address (host:port): " + address);
                return 2;
            }
            host = address.Substring(0, colon);
        }
        try {
            KivModule.Init();
        } catch (TypeInitializationException e) {
            Console.Error.WriteLine("the library cannot be loaded (is libkivUtilities.so on the library path?): " +
                                    e.InnerException.Message);
            return 1;
        }

        // The library calls the waiter again and again while it waits: a host's event loop
        // would run here; this one pauses.
        WaitCallback pause = () => KivModule.Guard(() => Thread.Sleep(1));
        IntPtr waiter = N.new_IWaiter();
        N.IWaiter_director_connect(waiter, Marshal.GetFunctionPointerForDelegate(pause));
        bool played = false;
        try {
            if (address == null) {
                port = kiv_played_device_start();
                if (port == 0) throw new StepFailed("the simulated device did not start: without an address, run inside a private network " +
                                         "namespace (tests/support/run_in_netns.sh)");
                played = true;
                Console.WriteLine("no device address given: playing a simulated device on {0}:{1}", host, port);
            }
            // New names for every run: no file is ever written over an existing one.
            Run(host, port, directory + "/kiv_whole_job_" + DateTime.Now.ToString("yyyyMMdd-HHmmss"), waiter);
            return 0;
        } catch (StepFailed e) {
            Console.Error.WriteLine(e.Message);
            return e.Status;
        } finally {
            if (played) kiv_played_device_stop();
            N.delete_IWaiter(waiter);
            GC.KeepAlive(pause);
        }
    }
}

}  // namespace KivUtilities.Examples
