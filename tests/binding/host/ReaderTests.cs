// The readers through the exported entry points, against the simulated device that
// kiv_simulated_device_host starts inside the private network namespace with --raw,
// --spectrum and --history: the arguments are the stored CSV of the example history and
// "127.0.0.1:<port>". Listener callbacks arrive on the library's receive threads, which
// Mono attaches to the runtime on their first call; the delegates stay in static fields
// for as long as the library may call them.
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;
using KivUtilities.Native;
using N = KivUtilities.Native.KivNative;

namespace KivUtilities.Host {

public static class ReaderTests {
    [UnmanagedFunctionPointer(CallingConvention.StdCall)]
    public delegate void WaitCallback();
    [UnmanagedFunctionPointer(CallingConvention.StdCall)]
    public delegate void RawDataCallback(long timestampUs, float value);
    [UnmanagedFunctionPointer(CallingConvention.StdCall)]
    public delegate void SpectrumCallback(float first, float second, IntPtr lines);

    static string StoredHistoryCsv { get { return Runner.Arguments[0]; } }
    static string DeviceHost { get { return Runner.Arguments[1].Split(':')[0]; } }
    static ushort DevicePort { get { return ushort.Parse(Runner.Arguments[1].Split(':')[1]); } }

    const uint SampleRate = 10000;   // the timestamps step by 100 us
    const int SpectrumLines = 850;   // what the device sends for every resolution
    const int Resolution = 3;        // device code 0x20010: low half 16, high half 2
    // The layout of IParametersTesmar::Setup::Sensor and ::Input in the arrays of a Setup.
    const int SensorBytes = 16;
    const int InputBytes = 4;

    static int waits;
    static readonly WaitCallback onWait = () => Interlocked.Increment(ref waits);

    static readonly object received = new object();
    static int rawCalls;
    static readonly HashSet<int> rawThreads = new HashSet<int>();
    static readonly RawDataCallback onRawData = (t, v) => {
        lock (received) {
            ++rawCalls;
            rawThreads.Add(Thread.CurrentThread.ManagedThreadId);
        }
    };

    static readonly List<string> spectra = new List<string>();
    static readonly HashSet<int> spectrumThreads = new HashSet<int>();
    static readonly SpectrumCallback onSpectrum = (first, second, lines) => {
        uint size = N.FloatVector_size(lines);
        string text = first + " " + second + " " + size + " " + N.FloatVector_getitem(lines, 0) + " " +
                      N.FloatVector_getitem(lines, (int)size - 1);
        lock (received) {
            spectra.Add(text);
            spectrumThreads.Add(Thread.CurrentThread.ManagedThreadId);
        }
    };

    const string Ok = "0x00000000 ''";

    static IntPtr Connect() {
        IntPtr kiv = N.IKiv_create();
        Check.True(kiv != IntPtr.Zero, "a session");
        Check.Equal(Ok, Check.Take(KivModule.Call(() => N.IKiv_connect__SWIG_5(kiv, DeviceHost, DevicePort))), "connect");
        return kiv;
    }

    static void Disconnect(IntPtr kiv) {
        Check.Equal(Ok, Check.Take(KivModule.Call(() => N.IKiv_disconnect(kiv))), "disconnect");
        N.delete_IKiv(kiv);
    }

    static IntPtr NewWaiter() {
        IntPtr waiter = N.new_IWaiter();
        N.IWaiter_director_connect(waiter, Marshal.GetFunctionPointerForDelegate(onWait));
        return waiter;
    }

    static string ScratchFile(string name) {
        string path = Path.Combine(Path.GetTempPath(),
                                   "kiv_reader_" + System.Diagnostics.Process.GetCurrentProcess().Id + "_" + name);
        File.Delete(path);
        return path;
    }

    static bool Eventually(Func<bool> condition, int timeoutMs) {
        var deadline = DateTime.UtcNow.AddMilliseconds(timeoutMs);
        while (!condition()) {
            if (DateTime.UtcNow > deadline) return false;
            Thread.Sleep(5);
        }
        return true;
    }

    static int RawCalls() {
        lock (received) return rawCalls;
    }

    [Case]
    public static void CountedStartWritesTheHeaderAndExactlyTheCountedRows() {
        const int count = 300;  // six datagrams; the reader stops at the count
        IntPtr kiv = Connect();
        IntPtr raw = N.IRawData_create__SWIG_1();
        IntPtr waiter = NewWaiter();
        string path = ScratchFile("counted.csv");
        waits = 0;
        Check.Equal(Ok, Check.Take(KivModule.Call(() => N.IRawData_start__SWIG_7(raw, kiv, 1, SampleRate, path, count, waiter))),
                    "the counted start runs to its count");
        Check.True(waits > 0, "the waiter is called while the start waits");
        Check.True(!N.IRawData_isStarted(raw), "stopped at the count");
        Check.Equal((ulong)count, N.IRawData_numReceivedSamples(raw), "numReceivedSamples");

        byte[] bytes = File.ReadAllBytes(path);
        Check.True(bytes.Length > 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF, "the UTF-8 mark first");
        string[] lines = Encoding.ASCII.GetString(bytes, 3, bytes.Length - 3).Split(new[] { "\r\n" }, StringSplitOptions.None);
        Check.Equal("Timestamp;Value;", lines[0], "the title row");
        Check.Equal(count + 2, lines.Length, "the title row, the counted rows and the end of the last row");
        Check.Equal("", lines[count + 1], "every row ends in CR LF");
        long firstStamp = 0;
        for (int i = 1; i <= count; ++i) {
            string[] cells = lines[i].Split(';');
            Check.True(cells.Length == 3 && cells[2] == "", "row " + i + " is '<timestamp>;<value>;': " + lines[i]);
            long stamp = long.Parse(cells[0]);
            if (i == 1) firstStamp = stamp;
            Check.Equal(100L * (i - 1), stamp - firstStamp, "row " + i + " timestamp step at " + SampleRate + " Hz");
            float.Parse(cells[1], System.Globalization.CultureInfo.InvariantCulture);
        }
        File.Delete(path);
        N.delete_IWaiter(waiter);
        N.delete_IRawData(raw);
        Disconnect(kiv);
    }

    [Case]
    public static void ListenerStartCallsBackOnAReceiveThreadUntilTheStopReturns() {
        IntPtr kiv = Connect();
        IntPtr raw = N.IRawData_create__SWIG_1();
        IntPtr waiter = NewWaiter();
        IntPtr listener = N.new_IRawDataListener();
        N.IRawDataListener_director_connect(listener, Marshal.GetFunctionPointerForDelegate(onRawData));
        lock (received) {
            rawCalls = 0;
            rawThreads.Clear();
        }
        Check.Equal(Ok, Check.Take(KivModule.Call(() => N.IRawData_start__SWIG_9(raw, kiv, 1, SampleRate, listener, IntPtr.Zero,
                                                                        waiter))),
                    "the listener start");
        Check.True(N.IRawData_isStarted(raw), "started");
        Check.True(Eventually(() => RawCalls() >= 1000, 5000), "a tenth of a second of samples arrives");
        Check.Equal(Ok, Check.Take(KivModule.Call(() => N.IRawData_stop__SWIG_2(raw, waiter))), "the waiter stop");
        int atStop = RawCalls();
        Thread.Sleep(100);  // twenty datagrams' time
        Check.Equal(atStop, RawCalls(), "no callback after the stop returned");
        Check.Equal((ulong)atStop, N.IRawData_numReceivedSamples(raw), "one callback per received sample");
        Check.True(!N.IRawData_isStarted(raw), "stopped");
        lock (received) {
            Check.True(rawThreads.Count > 0 && !rawThreads.Contains(Thread.CurrentThread.ManagedThreadId),
                       "the callbacks run on a receive thread, not on the test's thread");
        }
        N.delete_IRawData(raw);
        N.delete_IRawDataListener(listener);
        N.delete_IWaiter(waiter);
        Disconnect(kiv);
    }

    [Case]
    public static void SpectrumListenerReceivesTheLinesAndHeaderValuesAsSent() {
        IntPtr kiv = Connect();
        IntPtr spectrum = N.ISpectrum_create();
        IntPtr waiter = NewWaiter();
        IntPtr listener = N.new_ISpectrumListener();
        N.ISpectrumListener_director_connect(listener, Marshal.GetFunctionPointerForDelegate(onSpectrum));
        lock (received) {
            spectra.Clear();
            spectrumThreads.Clear();
        }
        Check.Equal(SpectrumLines, (int)Math.Round(N.ISpectrum_bandWidth(spectrum, Resolution) /
                                                   N.ISpectrum_frequencyResolution(spectrum, Resolution)),
                    "the line count of the resolution: band width over line spacing");
        Check.Equal(Ok, Check.Take(KivModule.Call(() => N.ISpectrum_setFrequencyResolution__SWIG_1(spectrum, Resolution))),
                    "the resolution is stored");
        Check.Equal(Ok, Check.Take(KivModule.Call(() => N.ISpectrum_start__SWIG_3(spectrum, kiv, 1, listener, IntPtr.Zero,
                                                                         waiter))),
                    "the listener start");
        Check.True(Eventually(() => { lock (received) return spectra.Count >= 2; }, 5000), "two spectra arrive");
        Check.Equal(Ok, Check.Take(KivModule.Call(() => N.ISpectrum_stop__SWIG_2(spectrum, waiter))), "the waiter stop");
        lock (received) {
            Check.Equal((ulong)spectra.Count, N.ISpectrum_numReceivedSamples(spectrum), "one callback per spectrum");
            foreach (string s in spectra)
                Check.Equal("16 2 " + SpectrumLines + " 0 " + (SpectrumLines - 1), s,
                            "the header values (the resolution code's halves), the line count, the first and last line");
            Check.True(!spectrumThreads.Contains(Thread.CurrentThread.ManagedThreadId), "on a receive thread");
        }
        N.delete_ISpectrum(spectrum);
        N.delete_ISpectrumListener(listener);
        N.delete_IWaiter(waiter);
        Disconnect(kiv);
    }

    [Case]
    public static void HistoryReadByAddressWritesTheSameBytesAsTheLibrarysOwnTest() {
        IntPtr reader = N.IHistoryReader_create();
        IntPtr waiter = NewWaiter();
        Check.Equal(Ok, Check.Take(KivModule.Call(() => N.IHistoryReader_read__SWIG_5(reader, DeviceHost, DevicePort, waiter))),
                    "the read by address");
        string path = ScratchFile("history.csv");
        Check.Equal(Ok, Check.Take(KivModule.Call(() => N.IHistoryReader_writeToCsvFile__SWIG_5(reader, path))),
                    "the CSV with the default settings");
        byte[] expected = File.ReadAllBytes(StoredHistoryCsv);
        byte[] written = File.ReadAllBytes(path);
        Check.True(expected.Length > 0, "the stored file is there");
        Check.Equal(Convert.ToBase64String(expected), Convert.ToBase64String(written), "byte for byte");
        File.Delete(path);
        N.delete_IWaiter(waiter);
        N.delete_IHistoryReader(reader);
    }

    [Case]
    public static void TesmarSetupThroughTheSensorAndInputAccessors() {
        IntPtr single = N.new_IParametersTesmar_Setup_Sensor();
        Check.Equal(245.166f, N.IParametersTesmar_Setup_Sensor_scale_get(single), "a new sensor's scale");
        Check.Equal(string.Join(" ", 2u, 0f, false), string.Join(" ", N.IParametersTesmar_Setup_Sensor_mode_get(single),
                    N.IParametersTesmar_Setup_Sensor_offset_get(single), N.IParametersTesmar_Setup_Sensor_isIEPE_get(single)),
                    "a new sensor's mode, offset and IEPE");
        N.delete_IParametersTesmar_Setup_Sensor(single);

        Check.Equal(4, N.IParametersTesmar_Setup_Sensor_Count_get(), "Sensor_Count");
        Check.Equal(2, N.IParametersTesmar_Setup_Input_Count_get(), "Input_Count");
        IntPtr setup = N.new_IParametersTesmar_Setup();
        IntPtr sensors = N.IParametersTesmar_Setup_sensor_get(setup);
        IntPtr inputs = N.IParametersTesmar_Setup_input_get(setup);
        for (int i = 0; i < 4; ++i) {
            IntPtr sensor = sensors + i * SensorBytes;
            Check.Equal(245.166f, N.IParametersTesmar_Setup_Sensor_scale_get(sensor), "sensor " + i + " default scale");
            N.IParametersTesmar_Setup_Sensor_scale_set(sensor, 10f * (i + 1));
            N.IParametersTesmar_Setup_Sensor_mode_set(sensor, (uint)(i % 3 + 1));
            N.IParametersTesmar_Setup_Sensor_offset_set(sensor, -0.5f * i);
        }
        for (int i = 0; i < 2; ++i) N.IParametersTesmar_Setup_Input_mode_set(inputs + i * InputBytes, (uint)(i + 5));

        // A second Setup copies the arrays in whole.
        IntPtr copy = N.new_IParametersTesmar_Setup();
        N.IParametersTesmar_Setup_sensor_set(copy, sensors);
        N.IParametersTesmar_Setup_input_set(copy, inputs);
        var seen = new List<string>();
        for (int i = 0; i < 4; ++i) {
            IntPtr sensor = N.IParametersTesmar_Setup_sensor_get(copy) + i * SensorBytes;
            seen.Add(N.IParametersTesmar_Setup_Sensor_scale_get(sensor) + "/" + N.IParametersTesmar_Setup_Sensor_mode_get(sensor) +
                     "/" + N.IParametersTesmar_Setup_Sensor_offset_get(sensor));
        }
        for (int i = 0; i < 2; ++i)
            seen.Add(N.IParametersTesmar_Setup_Input_mode_get(N.IParametersTesmar_Setup_input_get(copy) + i * InputBytes).ToString());
        Check.Equal("10/1/0 20/2/-0.5 30/3/-1 40/1/-1.5 5 6", string.Join(" ", seen), "the copied sensors and inputs");

        IntPtr parameters = N.IParametersTesmar_create();
        Check.True(parameters != IntPtr.Zero, "a Tesmar setup object");
        KivModule.Call(() => N.IParametersTesmar_setup(parameters, copy));
        KivModule.Call(() => N.IParametersTesmar_setIEPE(parameters, 2, true));
        IntPtr waiter = NewWaiter();
        Check.Equal("0x81000004 ''", Check.Take(KivModule.Call(() => N.IParametersTesmar_writeToDevice__SWIG_2(parameters, IntPtr.Zero,
                                                                                                        waiter))),
                    "no session");
        IntPtr kiv = Connect();
        Check.Equal("0x8000002E ''", Check.Take(KivModule.Call(() => N.IParametersTesmar_writeToDevice__SWIG_2(parameters, kiv, waiter))),
                    "the simulated device runs the Standard program, not the Tesmar one");
        Disconnect(kiv);
        N.delete_IWaiter(waiter);
        N.delete_IParametersTesmar(parameters);
        N.delete_IParametersTesmar_Setup(copy);
        N.delete_IParametersTesmar_Setup(setup);
    }

    [Case]
    public static void NullArgumentsRaiseTheirManagedExceptionsAndStartNothing() {
        IntPtr kiv = Connect();
        IntPtr raw = N.IRawData_create__SWIG_1();
        IntPtr spectrum = N.ISpectrum_create();
        IntPtr history = N.IHistoryReader_create();
        IntPtr parameters = N.IParametersTesmar_create();
        string path = ScratchFile("never.csv");
        var rows = new[] {
            Tuple.Create("raw start without a file name",
                         (Func<IntPtr>)(() => N.IRawData_start__SWIG_0(raw, kiv, 1, SampleRate, null, 100, IntPtr.Zero)),
                         "null string"),
            Tuple.Create("raw start without a wait function",
                         (Func<IntPtr>)(() => N.IRawData_start__SWIG_0(raw, kiv, 1, SampleRate, path, 100, IntPtr.Zero)),
                         "Attempt to dereference null kivUtilities::WaitFunction"),
            Tuple.Create("raw start without a data function",
                         (Func<IntPtr>)(() => N.IRawData_start__SWIG_6(raw, kiv, 1, SampleRate, IntPtr.Zero)),
                         "Attempt to dereference null kivUtilities::IRawData::RawDataFunction"),
            Tuple.Create("counted-waiter start without a file name",
                         (Func<IntPtr>)(() => N.IRawData_start__SWIG_7(raw, kiv, 1, SampleRate, null, 100, IntPtr.Zero)),
                         "null string"),
            Tuple.Create("spectrum start without a data function",
                         (Func<IntPtr>)(() => N.ISpectrum_start__SWIG_2(spectrum, kiv, 1, IntPtr.Zero)),
                         "Attempt to dereference null kivUtilities::ISpectrum::SpectrumFunction"),
            Tuple.Create("FIR filter without coefficients",
                         (Func<IntPtr>)(() => N.ISpectrum_setFirFilter__SWIG_1(spectrum, IntPtr.Zero)),
                         "std::vector< std::int16_t > const & type is null"),
            Tuple.Create("history read without an address",
                         (Func<IntPtr>)(() => N.IHistoryReader_read__SWIG_5(history, null, DevicePort, IntPtr.Zero)),
                         "null string"),
            Tuple.Create("history CSV without settings",
                         (Func<IntPtr>)(() => N.IHistoryReader_writeToCsvFile__SWIG_6(history, path, IntPtr.Zero)),
                         "kivUtilities::CsvParameters const & type is null"),
            Tuple.Create("history CSV without a path",
                         (Func<IntPtr>)(() => N.IHistoryReader_writeToCsvFile__SWIG_5(history, null)), "null string"),
        };
        foreach (var row in rows) {
            IntPtr result = new IntPtr(1);
            var e = Check.Raises<ArgumentNullException>(() => KivModule.Call(() => { result = row.Item2(); }), row.Item1);
            Check.Equal(row.Item3, KivModule.LibraryMessage(e), row.Item1 + ": the library's message");
            Check.Equal(null, KivModule.LibraryParamName(e), row.Item1 + ": no parameter name");
            Check.Equal(IntPtr.Zero, result, row.Item1 + ": no Result");
        }
        var setupError = Check.Raises<ArgumentNullException>(
            () => KivModule.Call(() => N.IParametersTesmar_setup(parameters, IntPtr.Zero)), "setup without a Setup");
        Check.Equal("kivUtilities::IParametersTesmar::Setup const & type is null", KivModule.LibraryMessage(setupError),
                    "setup's message");
        Check.True(!N.IRawData_isStarted(raw) && !N.ISpectrum_isStarted(spectrum), "nothing started");
        Check.True(!File.Exists(path), "no file written");
        // The connection is still usable: nothing was sent in its name.
        Check.True(N.IKiv_isConnected(kiv), "still connected");
        N.delete_IParametersTesmar(parameters);
        N.delete_IHistoryReader(history);
        N.delete_ISpectrum(spectrum);
        N.delete_IRawData(raw);
        Disconnect(kiv);
    }
}

}  // namespace KivUtilities.Host
