// A session and a scan through the exported entry points, against the simulated device
// and its discovery responder that kiv_simulated_device_host starts inside the private
// network namespace: the arguments are the responder's address and "127.0.0.1:<port>".
using System;
using KivUtilities.Native;
using N = KivUtilities.Native.KivNative;

namespace KivUtilities.Host {

public static class DeviceTests {
    static string DiscoveryAddress { get { return Runner.Arguments[0]; } }
    static string DeviceHost { get { return Runner.Arguments[1].Split(':')[0]; } }
    static ushort DevicePort { get { return ushort.Parse(Runner.Arguments[1].Split(':')[1]); } }


    [Case]
    public static void ConnectReadsTheIdentityAndTheSystemMode() {
        IntPtr kiv = N.IKiv_create();
        Check.True(kiv != IntPtr.Zero, "a session");
        Check.Equal(0xFFu, N.IKiv_firmwareType(kiv), "no program type before the connect");
        Check.Equal("0x00000000 ''", Check.Take(KivModule.Call(() => N.IKiv_connect__SWIG_5(kiv, DeviceHost, DevicePort))),
                    "connect by address");
        Check.True(N.IKiv_isConnected(kiv), "connected");
        Check.Equal("0x83000001 ''", Check.Take(KivModule.Call(() => N.IKiv_connect__SWIG_1(kiv, DeviceHost, DevicePort, false, 0))),
                    "a second connect is refused by the session, nothing raised");
        Check.Equal((ushort)0, N.IKiv_udpMonitoringPort(kiv), "no UDP monitoring");

        Check.Equal("00:02:01:AB:CD:EF", N.IKiv_macAddress(kiv), "macAddress");
        Check.Equal("1 1 01193046", N.IKiv_serialNumber(kiv), "serialNumber");
        Check.Equal(5u, N.IKiv_deviceType(kiv), "deviceType, the upper 24 bits zero");
        Check.Equal("KIVF", N.IKiv_deviceTypeAsString(kiv), "deviceTypeAsString");
        Check.Equal(0u, N.IKiv_firmwareType(kiv), "firmwareType");
        Check.Equal("Standard", N.IKiv_firmwareTypeAsString(kiv), "firmwareTypeAsString");
        Check.Equal(0x070809u, N.IKiv_firmwareVersion(kiv), "firmwareVersion");
        Check.Equal("7.8.9", N.IKiv_firmwareVersionAsString(kiv), "firmwareVersionAsString");
        Check.Equal("AB", N.IKiv_productionCode(kiv), "productionCode");
        Check.Equal((byte)4, N.IKiv_boardRevision(kiv), "boardRevision");

        // The short form and the listener form with no waiter read the same mode.
        foreach (Func<IntPtr> call in new Func<IntPtr>[] {
                     () => N.IKiv_systemMode__SWIG_1(kiv), () => N.IKiv_systemMode__SWIG_2(kiv, IntPtr.Zero) }) {
            IntPtr mode = KivModule.Call(call);
            Check.Equal(0, N.Result_code(N.PairResultUint8_first_get(mode)), "systemMode succeeds");
            Check.Equal((byte)2, N.PairResultUint8_second_get(mode), "the device's mode");
            N.delete_PairResultUint8(mode);
        }

        Check.Equal("0x00000000 ''", Check.Take(KivModule.Call(() => N.IKiv_disconnect(kiv))), "disconnect");
        Check.True(!N.IKiv_isConnected(kiv), "disconnected");
        N.delete_IKiv(kiv);
    }

    [Case]
    public static void ScanOfOneLoopbackAddressReadsTheDeviceRecord() {
        IntPtr scanner = N.IDeviceScanner_create();
        Check.True(scanner != IntPtr.Zero, "a scanner");
        IntPtr addresses = N.new_StringVector__SWIG_0();
        N.StringVector_Add(addresses, DiscoveryAddress);
        IntPtr found = KivModule.Call(() => N.IDeviceScanner_scan__SWIG_3(scanner, addresses));
        N.delete_StringVector(addresses);
        Check.Equal(0, N.Result_code(N.PairResultKivInfoVector_first_get(found)), "the scan succeeds");
        IntPtr infos = N.PairResultKivInfoVector_second_get(found);
        Check.Equal(1u, N.KivInfoVector_size(infos), "one device answered");
        IntPtr info = N.KivInfoVector_getitem(infos, 0);
        string text = string.Join(" ",
            N.IDeviceScanner_KivInfo_macAddress_get(info), N.IDeviceScanner_KivInfo_hostname_get(info),
            N.IDeviceScanner_KivInfo_port_get(info), N.IDeviceScanner_KivInfo_dhcp_get(info),
            N.IDeviceScanner_KivInfo_ipAddress_get(info), N.IDeviceScanner_KivInfo_gateway_get(info),
            N.IDeviceScanner_KivInfo_subnetMask_get(info), N.IDeviceScanner_KivInfo_ipIsTemporary_get(info),
            N.IDeviceScanner_KivInfo_wrongSubnet_get(info), "'" + N.IDeviceScanner_KivInfo_serialNumber_get(info) + "'",
            N.IDeviceScanner_KivInfo_productionCode_get(info), N.IDeviceScanner_KivInfo_boardRevision_get(info),
            N.IDeviceScanner_KivInfo_firmwareVersion_get(info).ToString("X"),
            N.IDeviceScanner_KivInfo_firmwareVersionAsString_get(info), N.IDeviceScanner_KivInfo_firmwareType_get(info),
            N.IDeviceScanner_KivInfo_firmwareTypeAsString_get(info), N.IDeviceScanner_KivInfo_deviceType_get(info),
            N.IDeviceScanner_KivInfo_deviceTypeAsString_get(info));
        Check.Equal("00:02:01:AB:CD:EF kiv-sim 4711 True 127.0.0.2 10.1.2.254 255.255.252.0 False False '1 1 11259375' " +
                    "QZ 7 20401 2.4.1 4 Tesmar 3 KIVC", text, "every field of the record");
        N.delete_PairResultKivInfoVector(found);
        N.delete_IDeviceScanner(scanner);
    }
}

}  // namespace KivUtilities.Host
