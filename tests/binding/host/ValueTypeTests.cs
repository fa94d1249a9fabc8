// Value types, result pairs, vectors and constants, as a .NET host reaches them.
using System;
using KivUtilities.Native;
using N = KivUtilities.Native.KivNative;

namespace KivUtilities.Host {

public static class ValueTypeTests {
    // One row: the entry point called with one null argument, the message it must raise,
    // and what must hold of the library object afterwards.
    struct NullRow {
        public string What;
        public Action Call;
        public string Message;
        public Func<bool> Unchanged;
        public NullRow(string what, Action call, string message, Func<bool> unchanged) {
            What = what; Call = call; Message = message; Unchanged = unchanged;
        }
    }

    [Case]
    public static void NullArgumentsRaiseTheirMessagesAndChangeNothing() {
        IntPtr result = N.new_Result__SWIG_1(-2147483647, "kept");
        IntPtr floats = N.new_FloatVector__SWIG_0();
        N.FloatVector_Add(floats, 1.5f);
        IntPtr strings = N.new_StringVector__SWIG_0();
        N.StringVector_Add(strings, "a");
        IntPtr infos = N.new_KivInfoVector__SWIG_0();
        IntPtr csv = N.new_CsvParameters__SWIG_0();
        IntPtr zarn = N.new_ZarnParameters__SWIG_0();
        IntPtr pair8 = N.new_PairResultUint8__SWIG_1(result, 9);
        IntPtr pairInfos = N.new_PairResultKivInfoVector__SWIG_0();
        IntPtr core = N.ICore_instance__SWIG_1();
        IntPtr spectrum = N.new_ISpectrumListener();
        IntPtr errors = N.new_IErrorListener();
        IntPtr trace = N.new_ITraceListener();
        IntPtr kiv = N.IKiv_create();
        IntPtr scanner = N.IDeviceScanner_create();
        IntPtr settings = N.new_IKiv_IpSettings();
        IntPtr names = N.IKiv_objectName__SWIG_1(kiv, 1);
        IntPtr ip = N.IKiv_ipSettings__SWIG_3(kiv);
        Func<bool> unconnected = () => !N.IKiv_isConnected(kiv);
        Func<bool> floatsKept = () => N.FloatVector_size(floats) == 1 && N.FloatVector_getitem(floats, 0) == 1.5f;
        Func<bool> stringsKept = () => N.StringVector_size(strings) == 1 && N.StringVector_getitem(strings, 0) == "a";
        Func<bool> resultKept = () => N.Result_code(result) == -2147483647 && N.Result_text(result) == "kept";
        Func<bool> nothing = () => true;
        var rows = new[] {
            new NullRow("new_Result__SWIG_1", () => N.new_Result__SWIG_1(1, null), "null string", nothing),
            new NullRow("new_Result__SWIG_3", () => N.new_Result__SWIG_3(IntPtr.Zero),
                        "kivUtilities::Result const & type is null", nothing),
            new NullRow("new_PairResultUint8__SWIG_1", () => N.new_PairResultUint8__SWIG_1(IntPtr.Zero, 1),
                        "Attempt to dereference null kivUtilities::Result", nothing),
            new NullRow("new_PairResultUint32__SWIG_2", () => N.new_PairResultUint32__SWIG_2(IntPtr.Zero),
                        "std::pair< kivUtilities::Result,std::uint32_t > const & type is null", nothing),
            new NullRow("new_PairResultKivInfoVector__SWIG_1 (vector)",
                        () => N.new_PairResultKivInfoVector__SWIG_1(result, IntPtr.Zero),
                        "Attempt to dereference null std::vector< kivUtilities::IDeviceScanner::KivInfo >", resultKept),
            new NullRow("new_PairResultKivInfoVector__SWIG_1 (both: the first reported)",
                        () => N.new_PairResultKivInfoVector__SWIG_1(IntPtr.Zero, IntPtr.Zero),
                        "Attempt to dereference null kivUtilities::Result", nothing),
            new NullRow("new_PairResultKivInfoVector__SWIG_2", () => N.new_PairResultKivInfoVector__SWIG_2(IntPtr.Zero),
                        "std::pair< kivUtilities::Result,std::vector< kivUtilities::IDeviceScanner::KivInfo > > const & type is null",
                        nothing),
            new NullRow("PairResultUint8_first_set", () => N.PairResultUint8_first_set(pair8, IntPtr.Zero),
                        "Attempt to dereference null kivUtilities::Result",
                        () => N.Result_code(N.PairResultUint8_first_get(pair8)) == -2147483647),
            new NullRow("PairResultKivInfoVector_second_set",
                        () => N.PairResultKivInfoVector_second_set(pairInfos, IntPtr.Zero),
                        "Attempt to dereference null std::vector< kivUtilities::IDeviceScanner::KivInfo >", nothing),
            new NullRow("FloatVector_AddRange", () => N.FloatVector_AddRange(floats, IntPtr.Zero),
                        "std::vector< float > const & type is null", floatsKept),
            new NullRow("FloatVector_InsertRange (bad index too)", () => N.FloatVector_InsertRange(floats, 7, IntPtr.Zero),
                        "std::vector< float > const & type is null", floatsKept),
            new NullRow("new_FloatVector__SWIG_1", () => N.new_FloatVector__SWIG_1(IntPtr.Zero),
                        "std::vector< float > const & type is null", nothing),
            new NullRow("StringVector_setitem (bad index too)", () => N.StringVector_setitem(strings, 5, null),
                        "null string", stringsKept),
            new NullRow("StringVector_Add", () => N.StringVector_Add(strings, null), "null string", stringsKept),
            new NullRow("StringVector_SetRange", () => N.StringVector_SetRange(strings, 0, IntPtr.Zero),
                        "std::vector< std::string > const & type is null", stringsKept),
            new NullRow("StringVector_Repeat", () => N.StringVector_Repeat(null, 2), "null string", nothing),
            new NullRow("KivInfoVector_Add", () => N.KivInfoVector_Add(infos, IntPtr.Zero),
                        "kivUtilities::IDeviceScanner::KivInfo const & type is null",
                        () => N.KivInfoVector_size(infos) == 0),
            new NullRow("KivInfoVector_AddRange", () => N.KivInfoVector_AddRange(infos, IntPtr.Zero),
                        "std::vector< kivUtilities::IDeviceScanner::KivInfo > const & type is null", nothing),
            new NullRow("new_CsvParameters__SWIG_1 (second text)", () => N.new_CsvParameters__SWIG_1(",", null, 1, true, "h"),
                        "null string", nothing),
            new NullRow("CsvParameters_headerContent_set", () => N.CsvParameters_headerContent_set(csv, null),
                        "null string", () => N.CsvParameters_headerContent_get(csv) == ""),
            new NullRow("ZarnParameters_name_set", () => N.ZarnParameters_name_set(zarn, null), "null string",
                        () => N.ZarnParameters_name_get(zarn) == "Zarn file"),
            new NullRow("new_ZarnParameters__SWIG_2", () => N.new_ZarnParameters__SWIG_2("n", "a", null), "null string",
                        nothing),
            new NullRow("ICore_setTraceFunction", () => N.ICore_setTraceFunction(core, IntPtr.Zero),
                        "Attempt to dereference null kivUtilities::TraceFunction", nothing),
            new NullRow("ICore_setNotificationFunction", () => N.ICore_setNotificationFunction(core, IntPtr.Zero),
                        "Attempt to dereference null kivUtilities::NotificationFunction", nothing),
            new NullRow("ITraceListener_trace", () => N.ITraceListener_trace(trace, 1, null), "null string", nothing),
            new NullRow("IErrorListener_error", () => N.IErrorListener_error(errors, IntPtr.Zero),
                        "kivUtilities::Result const & type is null", nothing),
            new NullRow("ISpectrumListener_onSpectrum", () => N.ISpectrumListener_onSpectrum(spectrum, 1f, 2f, IntPtr.Zero),
                        "std::vector< float > const & type is null", nothing),
            new NullRow("IKiv_connect__SWIG_0 (host and wait: the host reported)",
                        () => N.IKiv_connect__SWIG_0(kiv, null, 502, true, 0, IntPtr.Zero), "null string", unconnected),
            new NullRow("IKiv_connect__SWIG_0 (wait)", () => N.IKiv_connect__SWIG_0(kiv, "127.0.0.1", 502, true, 0, IntPtr.Zero),
                        "Attempt to dereference null kivUtilities::WaitFunction", unconnected),
            new NullRow("IKiv_connect__SWIG_7 (broadcast list)",
                        () => N.IKiv_connect__SWIG_7(kiv, "00:02:01:AB:CD:EF", "127.0.0.2", 502, 0, IntPtr.Zero),
                        "std::vector< std::string > const & type is null", unconnected),
            new NullRow("IKiv_connect__SWIG_12 (address text)",
                        () => N.IKiv_connect__SWIG_12(kiv, "00:02:01:AB:CD:EF", null, 502, IntPtr.Zero), "null string",
                        unconnected),
            new NullRow("IKiv_login__SWIG_2", () => N.IKiv_login__SWIG_2(kiv, 1, null, IntPtr.Zero), "null string", nothing),
            new NullRow("IKiv_systemMode__SWIG_0", () => N.IKiv_systemMode__SWIG_0(kiv, IntPtr.Zero),
                        "Attempt to dereference null kivUtilities::WaitFunction", nothing),
            new NullRow("IKiv_setIpSettings__SWIG_0 (settings and wait: the settings reported)",
                        () => N.IKiv_setIpSettings__SWIG_0(kiv, 0, IntPtr.Zero, IntPtr.Zero),
                        "kivUtilities::IKiv::IpSettings const & type is null", nothing),
            new NullRow("IKiv_writeParameters__SWIG_3", () => N.IKiv_writeParameters__SWIG_3(kiv, IntPtr.Zero),
                        "std::vector< uint8_t > const & type is null", nothing),
            new NullRow("IKiv_setCounterValues__SWIG_2", () => N.IKiv_setCounterValues__SWIG_2(kiv, IntPtr.Zero, IntPtr.Zero),
                        "std::map< std::int16_t,std::uint32_t > const & type is null", nothing),
            new NullRow("IKiv_setProgressFunction", () => N.IKiv_setProgressFunction(kiv, IntPtr.Zero),
                        "Attempt to dereference null kivUtilities::ProgressFunction", nothing),
            new NullRow("IKiv_IpSettings_name_set", () => N.IKiv_IpSettings_name_set(settings, null), "null string",
                        () => N.IKiv_IpSettings_name_get(settings) == ""),
            new NullRow("IKiv_IpSettings_address_set (null self too)", () => N.IKiv_IpSettings_address_set(IntPtr.Zero, null),
                        "null string", nothing),
            new NullRow("IDeviceScanner_scan__SWIG_3", () => N.IDeviceScanner_scan__SWIG_3(scanner, IntPtr.Zero),
                        "std::vector< std::string > const & type is null", nothing),
            new NullRow("IDeviceScanner_scan__SWIG_0 (wait)", () => N.IDeviceScanner_scan__SWIG_0(scanner, strings, 0, IntPtr.Zero),
                        "Attempt to dereference null kivUtilities::WaitFunction", stringsKept),
            new NullRow("IDeviceScanner_setWaitTimeForScanResult",
                        () => N.IDeviceScanner_setWaitTimeForScanResult(scanner, IntPtr.Zero),
                        "std::chrono::seconds const & type is null", nothing),
            new NullRow("IDeviceScanner_setProgressFunction", () => N.IDeviceScanner_setProgressFunction(scanner, IntPtr.Zero),
                        "Attempt to dereference null kivUtilities::ProgressFunction", nothing),
            new NullRow("IDeviceScanner_KivInfo_hostname_set (null self too)",
                        () => N.IDeviceScanner_KivInfo_hostname_set(IntPtr.Zero, null), "null string", nothing),
            new NullRow("PairResultString_second_set", () => N.PairResultString_second_set(names, null), "null string",
                        () => N.PairResultString_second_get(names) == ""),
            new NullRow("PairResultIpSettings_second_set", () => N.PairResultIpSettings_second_set(ip, IntPtr.Zero),
                        "Attempt to dereference null kivUtilities::IKiv::IpSettings", nothing),
        };
        foreach (NullRow row in rows) {
            var e = Check.Raises<ArgumentNullException>(() => KivModule.Call(row.Call), row.What);
            Check.Equal(row.Message, KivModule.LibraryMessage(e), row.What);
            Check.Equal(null, KivModule.LibraryParamName(e), row.What + " parameter name");
            Check.True(row.Unchanged(), row.What + ": the library object changed");
        }
        N.delete_PairResultIpSettings(ip);
        N.delete_PairResultString(names);
        N.delete_IKiv_IpSettings(settings);
        N.delete_IDeviceScanner(scanner);
        N.delete_IKiv(kiv);
        N.delete_ITraceListener(trace);
        N.delete_IErrorListener(errors);
        N.delete_ISpectrumListener(spectrum);
        N.delete_PairResultKivInfoVector(pairInfos);
        N.delete_PairResultUint8(pair8);
        N.delete_ZarnParameters(zarn);
        N.delete_CsvParameters(csv);
        N.delete_KivInfoVector(infos);
        N.delete_StringVector(strings);
        N.delete_FloatVector(floats);
        N.delete_Result(result);
    }

    [Case]
    public static void ArgumentErrorsReturnTheDefault() {
        Check.Equal(IntPtr.Zero, N.new_Result__SWIG_1(0, null), "a pointer result");
        Check.Raises<ArgumentNullException>(KivModule.ThrowPending, "raised");
        IntPtr v = Floats(1);
        Check.Equal(0.0f, N.FloatVector_getitem(v, 9), "a float result");
        Check.Raises<ArgumentOutOfRangeException>(KivModule.ThrowPending, "raised");
        Check.Equal(false, N.StringVector_Contains(N.new_StringVector__SWIG_0(), null), "a bool result");
        Check.Raises<ArgumentNullException>(KivModule.ThrowPending, "raised");
        N.delete_FloatVector(v);
        IntPtr kiv = N.IKiv_create();
        Check.Equal(IntPtr.Zero, N.IKiv_connect__SWIG_1(kiv, null, 502, false, 0), "a session operation's Result");
        Check.Raises<ArgumentNullException>(KivModule.ThrowPending, "raised");
        Check.Equal(IntPtr.Zero, N.IKiv_ipSettings__SWIG_0(kiv, 0, IntPtr.Zero), "a session operation's pair");
        Check.Raises<ArgumentNullException>(KivModule.ThrowPending, "raised");
        N.delete_IKiv(kiv);
    }

    static IntPtr Floats(params float[] values) {
        IntPtr v = N.new_FloatVector__SWIG_0();
        foreach (float f in values) N.FloatVector_Add(v, f);
        return v;
    }

    static float[] Items(IntPtr v) {
        var items = new float[N.FloatVector_size(v)];
        for (int i = 0; i < items.Length; ++i) items[i] = N.FloatVector_getitem(v, i);
        return items;
    }

    static string Text(float[] items) { return string.Join(",", items); }

    [Case]
    public static void RangesAtTheirEdges() {
        IntPtr v = Floats(1, 2, 3);
        IntPtr empty = KivModule.Call(() => N.FloatVector_GetRange(v, 3, 0));
        Check.True(empty != IntPtr.Zero, "index = size, count 0 gives a new vector");
        Check.Equal(0u, N.FloatVector_size(empty), "and it is empty");
        N.delete_FloatVector(empty);

        var range = Check.Raises<ArgumentException>(() => KivModule.Call(() => N.FloatVector_GetRange(v, 4, 0)),
                                                     "one past the end");
        Check.Equal("invalid range", KivModule.LibraryMessage(range), "its message");
        Check.Equal("", KivModule.LibraryParamName(range), "and an empty parameter name");
        var index = Check.Raises<ArgumentOutOfRangeException>(() => KivModule.Call(() => N.FloatVector_GetRange(v, -1, 1)),
                                                                 "negative index");
        Check.Equal("index", KivModule.LibraryParamName(index), "negative index names the index");
        Check.Equal(null, KivModule.LibraryMessage(index), "with no message");
        var count = Check.Raises<ArgumentOutOfRangeException>(() => KivModule.Call(() => N.FloatVector_GetRange(v, 0, -1)),
                                                                 "negative count");
        Check.Equal("count", KivModule.LibraryParamName(count), "negative count names the count");
        Check.Raises<ArgumentException>(() => KivModule.Call(() => N.FloatVector_RemoveRange(v, 1, 3)), "count past the end");
        Check.Raises<ArgumentOutOfRangeException>(() => KivModule.Call(() => N.FloatVector_Reverse__SWIG_1(v, -1, 0)),
                                                     "reverse with a negative index");

        KivModule.Call(() => N.FloatVector_Insert(v, 3, 4));
        Check.Equal("1,2,3,4", Text(Items(v)), "Insert at index = size appends");
        var insert = Check.Raises<ArgumentOutOfRangeException>(() => KivModule.Call(() => N.FloatVector_Insert(v, 5, 9)),
                                                                  "Insert past the end");
        Check.Equal("index", KivModule.LibraryParamName(insert), "Insert names the index");
        Check.Raises<ArgumentOutOfRangeException>(() => KivModule.Call(() => N.FloatVector_getitem(v, 4)), "getitem at size");
        Check.Raises<ArgumentOutOfRangeException>(() => KivModule.Call(() => N.FloatVector_RemoveAt(v, -1)),
                                                     "RemoveAt -1");
        IntPtr two = Floats(8, 9);
        KivModule.Call(() => N.FloatVector_SetRange(v, 2, two));
        Check.Equal("1,2,8,9", Text(Items(v)), "SetRange up to the end");
        Check.Raises<ArgumentOutOfRangeException>(() => KivModule.Call(() => N.FloatVector_SetRange(v, 3, two)),
                                                     "SetRange past the end");
        var repeat = Check.Raises<ArgumentOutOfRangeException>(() => KivModule.Call(() => N.FloatVector_Repeat(1, -1)),
                                                                  "Repeat -1");
        Check.Equal("count", KivModule.LibraryParamName(repeat), "Repeat names the count");
        var capacity = Check.Raises<ArgumentOutOfRangeException>(
            () => KivModule.Call(() => N.new_FloatVector__SWIG_2(-1)), "capacity -1");
        Check.Equal("capacity", KivModule.LibraryParamName(capacity), "capacity names the capacity");
        KivModule.Call(() => N.FloatVector_Reverse__SWIG_1(v, 1, 2));
        Check.Equal("1,8,2,9", Text(Items(v)), "Reverse of a middle range");
        Check.Equal("1,8,2,9", Text(Items(v)), "every refused call left the vector as it was");
        N.delete_FloatVector(two);
        N.delete_FloatVector(v);
    }

    [Case]
    public static void SearchesUseNumericAndTextEquality() {
        IntPtr v = Floats(float.NaN, 0.0f, 2);
        Check.Equal(-1, N.FloatVector_IndexOf(v, float.NaN), "IndexOf NaN even though the vector holds NaN");
        Check.Equal(false, N.FloatVector_Contains(v, float.NaN), "Contains NaN");
        Check.Equal(1, N.FloatVector_IndexOf(v, -0.0f), "-0.0 equals 0.0");
        Check.Equal(true, N.FloatVector_Remove(v, 2), "Remove finds 2");
        Check.Equal(false, N.FloatVector_Remove(v, 2), "and not twice");
        N.delete_FloatVector(v);

        IntPtr s = N.new_StringVector__SWIG_0();
        foreach (string t in new[] { "x", "dup", "y", "dup" }) N.StringVector_Add(s, t);
        Check.Equal(1, N.StringVector_IndexOf(s, "dup"), "IndexOf gives the first");
        Check.Equal(3, N.StringVector_LastIndexOf(s, "dup"), "LastIndexOf the second");
        Check.Equal(-1, N.StringVector_IndexOf(s, "du"), "a prefix is not equal");
        N.StringVector_Add(s, "");
        Check.Equal("", N.StringVector_getitemcopy(s, 4), "an empty text crosses as an empty text");
        N.delete_StringVector(s);
    }

    // list.AddRange(list), as a host writes it: every item intact, the copies appended.
    [Case]
    public static void AddRangeOfAListOntoItself() {
        IntPtr s = N.new_StringVector__SWIG_0();
        string[] texts = { "a", "a text well beyond any small-string buffer", "c" };
        foreach (string t in texts) N.StringVector_Add(s, t);
        KivModule.Call(() => N.StringVector_AddRange(s, s));
        var items = new string[N.StringVector_size(s)];
        for (int i = 0; i < items.Length; ++i) items[i] = N.StringVector_getitem(s, i);
        Check.Equal(string.Join("|", texts) + "|" + string.Join("|", texts), string.Join("|", items),
                    "the three items, then their copies");
        N.delete_StringVector(s);
    }

    [Case]
    public static void ResultClassificationAtTheRangeEdges() {
        var rows = new[] {
            new { Code = unchecked((int)0x80000000), Ok = false, Error = true, Warning = false, Info = false },
            new { Code = unchecked((int)0x8FFFFFFF), Ok = false, Error = true, Warning = false, Info = false },
            new { Code = unchecked((int)0x90000000), Ok = false, Error = false, Warning = false, Info = false },
            new { Code = 0x7FFFFFFF, Ok = false, Error = false, Warning = false, Info = false },
            new { Code = 0x40000000, Ok = false, Error = false, Warning = true, Info = false },
            new { Code = 0x2FFFFFFF, Ok = false, Error = false, Warning = false, Info = true },
            new { Code = 0, Ok = true, Error = false, Warning = false, Info = false },
            new { Code = 5, Ok = false, Error = false, Warning = false, Info = false },
        };
        foreach (var row in rows) {
            IntPtr r = N.new_Result__SWIG_2(row.Code);
            string what = "code 0x" + row.Code.ToString("X8");
            Check.Equal(row.Ok, N.Result_isOk(r), what + " isOk");
            Check.Equal(row.Error, N.Result_isError(r), what + " isError");
            Check.Equal(row.Warning, N.Result_isWarning(r), what + " isWarning");
            Check.Equal(row.Info, N.Result_isInformational(r), what + " isInformational");
            Check.Equal(row.Code, N.Result_code(r), what + " code");
            Check.Equal("", N.Result_text(r), what + " text");
            N.delete_Result(r);
        }
        N.delete_Result(IntPtr.Zero);
    }

    [Case]
    public static void ParametersAndConstants() {
        IntPtr csv = N.new_CsvParameters__SWIG_3(",", ",", 2);
        Check.Equal(false, N.CsvParameters_flagsAsHumanReadableText_get(csv), "flags default");
        Check.Equal("", N.CsvParameters_headerContent_get(csv), "header default");
        Check.Equal((byte)2, N.CsvParameters_timestampFormat_get(csv), "timestamp format");
        N.CsvParameters_flagsAsHumanReadableText_set(csv, true);
        Check.Equal(true, N.CsvParameters_flagsAsHumanReadableText_get(csv), "flags set");
        N.CsvParameters_headerContent_set(IntPtr.Zero, "ignored");
        N.delete_CsvParameters(csv);
        IntPtr defaults = N.new_CsvParameters__SWIG_0();
        Check.Equal(";", N.CsvParameters_columnSeparator_get(defaults), "default separator");
        Check.Equal(".", N.CsvParameters_decimalPoint_get(defaults), "default decimal point");
        N.delete_CsvParameters(defaults);
        IntPtr zarn = N.new_ZarnParameters__SWIG_0();
        Check.Equal("Zarn file", N.ZarnParameters_name_get(zarn), "Zarn default name");
        Check.Equal("", N.ZarnParameters_comment_get(zarn), "Zarn default comment");
        N.delete_ZarnParameters(zarn);
        Check.Equal(0x00080000u, N.KIV_UTILITIES_API_VERSION_get(), "API version constant");
        Check.Equal(0ul, N.UnlimitedSamples_get(), "UnlimitedSamples");
        Check.Equal(245.166, N.DEFAULT_SCALE_SENSOR_get(), "DEFAULT_SCALE_SENSOR");
        Check.Equal(490.5, N.DEFAULT_SCALE_IEPE_get(), "DEFAULT_SCALE_IEPE");
        Check.Equal(0.0, N.DEFAULT_OFFSET_SENSOR_get(), "DEFAULT_OFFSET_SENSOR");
        Check.Equal(343.2, N.DEFAULT_OFFSET_DC_get(), "DEFAULT_OFFSET_DC");
    }

    [Case]
    public static void IpSettingsAndKivInfoFields() {
        IntPtr settings = N.new_IKiv_IpSettings();
        Check.Equal("'' 0 False '' '' ''", string.Format("'{0}' {1} {2} '{3}' '{4}' '{5}'",
            N.IKiv_IpSettings_name_get(settings), N.IKiv_IpSettings_port_get(settings), N.IKiv_IpSettings_dhcp_get(settings),
            N.IKiv_IpSettings_address_get(settings), N.IKiv_IpSettings_subnetMask_get(settings),
            N.IKiv_IpSettings_gateway_get(settings)), "a new IpSettings is value-initialised");
        N.IKiv_IpSettings_name_set(settings, "kiv-7");
        N.IKiv_IpSettings_port_set(settings, 65535);
        N.IKiv_IpSettings_dhcp_set(settings, true);
        N.IKiv_IpSettings_address_set(settings, "10.0.0.7");
        N.IKiv_IpSettings_subnetMask_set(settings, "255.255.255.0");
        N.IKiv_IpSettings_gateway_set(settings, "10.0.0.1");
        N.IKiv_IpSettings_address_set(IntPtr.Zero, "ignored");
        Check.Equal("'kiv-7' 65535 True '10.0.0.7' '255.255.255.0' '10.0.0.1'", string.Format("'{0}' {1} {2} '{3}' '{4}' '{5}'",
            N.IKiv_IpSettings_name_get(settings), N.IKiv_IpSettings_port_get(settings), N.IKiv_IpSettings_dhcp_get(settings),
            N.IKiv_IpSettings_address_get(settings), N.IKiv_IpSettings_subnetMask_get(settings),
            N.IKiv_IpSettings_gateway_get(settings)), "every field set");

        IntPtr info = N.new_IDeviceScanner_KivInfo();
        Check.Equal(255u, N.IDeviceScanner_KivInfo_firmwareType_get(info), "a new record names no program type");
        Check.Equal(0u, N.IDeviceScanner_KivInfo_deviceType_get(info), "device type 0");
        Check.Equal("", N.IDeviceScanner_KivInfo_deviceTypeAsString_get(info), "empty texts");
        N.IDeviceScanner_KivInfo_wrongSubnet_set(info, true);
        Check.Equal(true, N.IDeviceScanner_KivInfo_wrongSubnet_get(info), "a flag field");
        N.IDeviceScanner_KivInfo_firmwareType_set(info, 0x1234);
        Check.Equal(0x34u, N.IDeviceScanner_KivInfo_firmwareType_get(info), "the low byte, zero-extended");
        Check.Equal("", N.IDeviceScanner_KivInfo_firmwareTypeAsString_get(info), "the name is not changed with it");
        N.IDeviceScanner_KivInfo_hostname_set(info, "kiv-sim");
        N.IDeviceScanner_KivInfo_hostname_set(IntPtr.Zero, "ignored");
        Check.Equal("kiv-sim", N.IDeviceScanner_KivInfo_hostname_get(info), "a text field");
        IntPtr infos = N.new_KivInfoVector__SWIG_0();
        N.KivInfoVector_Add(infos, info);
        N.delete_IDeviceScanner_KivInfo(info);
        Check.Equal("kiv-sim", N.IDeviceScanner_KivInfo_hostname_get(N.KivInfoVector_getitem(infos, 0)), "copies are deep");
        N.delete_KivInfoVector(infos);
        N.delete_IDeviceScanner_KivInfo(IntPtr.Zero);
        N.delete_IKiv_IpSettings(IntPtr.Zero);
        N.delete_IKiv_IpSettings(settings);
    }

    // The four pair results that used to cross without accessors, as an unconnected
    // session returns them: readable and freed like the other pairs.
    [Case]
    public static void SessionPairResultsAreReadAndFreed() {
        IntPtr kiv = N.IKiv_create();
        IntPtr bytes = KivModule.Call(() => N.IKiv_readParameters__SWIG_3(kiv));
        Check.True(N.Result_isError(N.PairResultByteVector_first_get(bytes)), "readParameters is refused");
        Check.Equal(0u, N.ByteVector_size(N.PairResultByteVector_second_get(bytes)), "with no bytes");
        Check.Raises<ArgumentOutOfRangeException>(() => KivModule.Call(() => N.ByteVector_getitem(
            N.PairResultByteVector_second_get(bytes), 0)), "a byte past the end");
        N.delete_PairResultByteVector(bytes);

        IntPtr name = KivModule.Call(() => N.IKiv_objectName__SWIG_1(kiv, 3));
        Check.True(N.Result_isError(N.PairResultString_first_get(name)), "objectName is refused");
        Check.Equal("", N.PairResultString_second_get(name), "with an empty name");
        N.PairResultString_second_set(name, "Pump 3");
        Check.Equal("Pump 3", N.PairResultString_second_get(name), "the name can be set");
        N.delete_PairResultString(name);

        IntPtr counters = KivModule.Call(() => N.IKiv_counterValues__SWIG_1(kiv));
        Check.True(N.Result_isError(N.PairResultCounterMap_first_get(counters)), "counterValues is refused");
        IntPtr map = N.PairResultCounterMap_second_get(counters);
        Check.Equal(0u, N.CounterMap_size(map), "with no counters");
        Check.Equal(false, N.CounterMap_ContainsKey(map, 1), "counter 1 absent");
        Check.Raises<IndexOutOfRangeException>(() => KivModule.Call(() => N.CounterMap_getitem(map, 1)), "an absent counter");
        N.delete_PairResultCounterMap(counters);

        IntPtr ip = KivModule.Call(() => N.IKiv_ipSettings__SWIG_1(kiv, 1));
        Check.True(N.Result_isError(N.PairResultIpSettings_first_get(ip)), "ipSettings is refused");
        IntPtr settings = N.new_IKiv_IpSettings();
        N.IKiv_IpSettings_gateway_set(settings, "10.0.0.1");
        N.PairResultIpSettings_second_set(ip, settings);
        N.delete_IKiv_IpSettings(settings);
        Check.Equal("10.0.0.1", N.IKiv_IpSettings_gateway_get(N.PairResultIpSettings_second_get(ip)), "a copy kept");
        IntPtr code = N.new_Result__SWIG_2(7);
        N.PairResultIpSettings_first_set(ip, code);
        N.delete_Result(code);
        Check.Equal(7, N.Result_code(N.PairResultIpSettings_first_get(ip)), "the first can be set");
        N.delete_PairResultIpSettings(ip);
        foreach (Action<IntPtr> delete in new Action<IntPtr>[] { N.delete_PairResultByteVector, N.delete_PairResultString,
                                                                 N.delete_PairResultCounterMap, N.delete_PairResultIpSettings })
            delete(IntPtr.Zero);
        N.delete_IKiv(kiv);
    }
}

}  // namespace KivUtilities.Host
