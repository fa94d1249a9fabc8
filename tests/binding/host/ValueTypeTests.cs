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
        };
        foreach (NullRow row in rows) {
            var e = Check.Raises<ArgumentNullException>(() => Module.Call(row.Call), row.What);
            Check.Equal(row.Message, Module.LibraryMessage(e), row.What);
            Check.Equal(null, Module.LibraryParamName(e), row.What + " parameter name");
            Check.True(row.Unchanged(), row.What + ": the library object changed");
        }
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
        Check.Raises<ArgumentNullException>(Module.ThrowPending, "raised");
        IntPtr v = Floats(1);
        Check.Equal(0.0f, N.FloatVector_getitem(v, 9), "a float result");
        Check.Raises<ArgumentOutOfRangeException>(Module.ThrowPending, "raised");
        Check.Equal(false, N.StringVector_Contains(N.new_StringVector__SWIG_0(), null), "a bool result");
        Check.Raises<ArgumentNullException>(Module.ThrowPending, "raised");
        N.delete_FloatVector(v);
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
        IntPtr empty = Module.Call(() => N.FloatVector_GetRange(v, 3, 0));
        Check.True(empty != IntPtr.Zero, "index = size, count 0 gives a new vector");
        Check.Equal(0u, N.FloatVector_size(empty), "and it is empty");
        N.delete_FloatVector(empty);

        var range = Check.Raises<ArgumentException>(() => Module.Call(() => N.FloatVector_GetRange(v, 4, 0)),
                                                     "one past the end");
        Check.Equal("invalid range", Module.LibraryMessage(range), "its message");
        Check.Equal("", Module.LibraryParamName(range), "and an empty parameter name");
        var index = Check.Raises<ArgumentOutOfRangeException>(() => Module.Call(() => N.FloatVector_GetRange(v, -1, 1)),
                                                                 "negative index");
        Check.Equal("index", Module.LibraryParamName(index), "negative index names the index");
        Check.Equal(null, Module.LibraryMessage(index), "with no message");
        var count = Check.Raises<ArgumentOutOfRangeException>(() => Module.Call(() => N.FloatVector_GetRange(v, 0, -1)),
                                                                 "negative count");
        Check.Equal("count", Module.LibraryParamName(count), "negative count names the count");
        Check.Raises<ArgumentException>(() => Module.Call(() => N.FloatVector_RemoveRange(v, 1, 3)), "count past the end");
        Check.Raises<ArgumentOutOfRangeException>(() => Module.Call(() => N.FloatVector_Reverse__SWIG_1(v, -1, 0)),
                                                     "reverse with a negative index");

        Module.Call(() => N.FloatVector_Insert(v, 3, 4));
        Check.Equal("1,2,3,4", Text(Items(v)), "Insert at index = size appends");
        var insert = Check.Raises<ArgumentOutOfRangeException>(() => Module.Call(() => N.FloatVector_Insert(v, 5, 9)),
                                                                  "Insert past the end");
        Check.Equal("index", Module.LibraryParamName(insert), "Insert names the index");
        Check.Raises<ArgumentOutOfRangeException>(() => Module.Call(() => N.FloatVector_getitem(v, 4)), "getitem at size");
        Check.Raises<ArgumentOutOfRangeException>(() => Module.Call(() => N.FloatVector_RemoveAt(v, -1)),
                                                     "RemoveAt -1");
        IntPtr two = Floats(8, 9);
        Module.Call(() => N.FloatVector_SetRange(v, 2, two));
        Check.Equal("1,2,8,9", Text(Items(v)), "SetRange up to the end");
        Check.Raises<ArgumentOutOfRangeException>(() => Module.Call(() => N.FloatVector_SetRange(v, 3, two)),
                                                     "SetRange past the end");
        var repeat = Check.Raises<ArgumentOutOfRangeException>(() => Module.Call(() => N.FloatVector_Repeat(1, -1)),
                                                                  "Repeat -1");
        Check.Equal("count", Module.LibraryParamName(repeat), "Repeat names the count");
        var capacity = Check.Raises<ArgumentOutOfRangeException>(
            () => Module.Call(() => N.new_FloatVector__SWIG_2(-1)), "capacity -1");
        Check.Equal("capacity", Module.LibraryParamName(capacity), "capacity names the capacity");
        Module.Call(() => N.FloatVector_Reverse__SWIG_1(v, 1, 2));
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
}

}  // namespace KivUtilities.Host
