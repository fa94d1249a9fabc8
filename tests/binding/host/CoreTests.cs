// ICore and the listener directors, as a .NET host reaches them.
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Threading;
using KivUtilities.Native;
using N = KivUtilities.Native.KivNative;

namespace KivUtilities.Host {

public static class CoreTests {
    [UnmanagedFunctionPointer(CallingConvention.StdCall)]
    public delegate void TraceCallback(uint level, string text);
    [UnmanagedFunctionPointer(CallingConvention.StdCall)]
    public delegate void TesmarCallback(long timestamp, float s1, float s2, float s3, float s4, uint in1, uint in2);
    [UnmanagedFunctionPointer(CallingConvention.StdCall)]
    public delegate void ErrorCallback(IntPtr result);
    [UnmanagedFunctionPointer(CallingConvention.StdCall)]
    public delegate void SpectrumCallback(float first, float second, IntPtr lines);
    [UnmanagedFunctionPointer(CallingConvention.StdCall)]
    public delegate void WaitCallback();

    static IntPtr Core() {
        IntPtr result = N.new_Result__SWIG_0();
        IntPtr core = KivModule.Call(() => N.ICore_instance__SWIG_0(result));
        Check.True(core != IntPtr.Zero, "the core is reached");
        Check.Equal(0, N.Result_code(result), "ICore_instance leaves code 0");
        N.delete_Result(result);
        Check.Equal(core, N.ICore_instance__SWIG_1(), "the same core every time");
        return core;
    }

    [Case]
    public static void VersionTexts() {
        IntPtr core = Core();
        Check.Equal(0x00080000u, N.ICore_apiVersion(core), "apiVersion");
        Check.Equal(0x00010400u, N.ICore_libraryVersion(core), "libraryVersion");
        Check.Equal(16162u, N.ICore_libraryBuildNr(core), "libraryBuildNr");
        Check.Equal("1.04.00.16162", N.ICore_libraryVersionAsString__SWIG_1(core), "with the build number by default");
        Check.Equal("1.04.00.16162", N.ICore_libraryVersionAsString__SWIG_0(core, true), "with true");
        Check.Equal("1.04.00", N.ICore_libraryVersionAsString__SWIG_0(core, false), "with false");
        Check.Equal("8.0", N.ICore_apiVersionAsString(core), "apiVersionAsString");
        Check.Equal("2", N.ICore_notificationCodeToString(core, 2), "a code without a name");
    }

    [Case]
    public static void BroadcastListsAreNewOnEveryCall() {
        IntPtr core = Core();
        IntPtr first = N.ICore_subnetBroadcastAddresses(core);
        IntPtr second = N.ICore_subnetBroadcastAddresses(core);
        Check.True(first != second, "two lists");
        uint size = N.StringVector_size(second);
        N.delete_StringVector(first);
        Check.Equal(size, N.StringVector_size(second), "deleting one leaves the other");
        N.delete_StringVector(second);
    }

    [Case]
    public static void TraceListenerReceivesLinesOnTheRegisteringThread() {
        IntPtr core = Core();
        var lines = new List<string>();
        var threads = new List<int>();
        TraceCallback callback = (level, text) => KivModule.Guard(() => {
            lines.Add(level + " " + text);
            threads.Add(Thread.CurrentThread.ManagedThreadId);
        });
        IntPtr listener = N.new_ITraceListener();
        N.ITraceListener_director_connect(listener, Marshal.GetFunctionPointerForDelegate(callback));
        N.ICore_setTraceLevel(core, 2);
        KivModule.Call(() => N.ICore_setTraceListener(core, listener));
        Check.True(lines.Exists(l => l.StartsWith("2 Library info:  Compiled as ")), "the library-info line arrived");
        Check.True(threads.TrueForAll(t => t == Thread.CurrentThread.ManagedThreadId), "on the registering thread");
        int before = lines.Count;
        KivModule.Call(() => N.ITraceListener_trace(listener, 1, ""));
        Check.Equal("1 ", lines[before], "an empty line crosses as an empty text");
        KivModule.Call(() => N.ICore_setTraceListener(core, IntPtr.Zero));
        N.delete_ITraceListener(listener);
        GC.KeepAlive(callback);
    }

    [Case]
    public static void TesmarListenerReceivesItsArgumentsInOrder() {
        var got = new List<string>();
        TesmarCallback callback = (t, s1, s2, s3, s4, in1, in2) => KivModule.Guard(() =>
            got.Add(string.Join(" ", t, s1, s2, s3, s4, in1 & 0xFF, in2 & 0xFF)));
        IntPtr listener = N.new_IRawDataTesmarListener();
        N.IRawDataTesmarListener_director_connect(listener, Marshal.GetFunctionPointerForDelegate(callback));
        KivModule.Call(() => N.IRawDataTesmarListener_onRawData(listener, 0x0123456789ABCDEFL, 1.5f, -2.5f, 3.25f, 4f, 7, 255));
        Check.Equal(1, got.Count, "one call");
        Check.Equal(0x0123456789ABCDEFL + " 1.5 -2.5 3.25 4 7 255", got[0], "timestamp, four sensors, two inputs");
        N.delete_IRawDataTesmarListener(listener);
        GC.KeepAlive(callback);
    }

    [Case]
    public static void ErrorAndSpectrumDirectorsLendTheirArguments() {
        string seen = null;
        ErrorCallback onError = r => KivModule.Guard(() => seen = N.Result_code(r) + " " + N.Result_text(r));
        IntPtr errors = N.new_IErrorListener();
        N.IErrorListener_director_connect(errors, Marshal.GetFunctionPointerForDelegate(onError));
        IntPtr result = N.new_Result__SWIG_1(42, "lost");
        KivModule.Call(() => N.IErrorListener_error(errors, result));
        Check.Equal("42 lost", seen, "the error listener reads the library's Result during the call");
        N.delete_Result(result);
        N.delete_IErrorListener(errors);

        SpectrumCallback onSpectrum = (a, b, lines) => KivModule.Guard(() =>
            seen = a + " " + b + " " + N.FloatVector_size(lines) + " " + N.FloatVector_getitem(lines, 1));
        IntPtr spectrum = N.new_ISpectrumListener();
        N.ISpectrumListener_director_connect(spectrum, Marshal.GetFunctionPointerForDelegate(onSpectrum));
        IntPtr lines2 = N.new_FloatVector__SWIG_0();
        N.FloatVector_Add(lines2, 5);
        N.FloatVector_Add(lines2, 6);
        KivModule.Call(() => N.ISpectrumListener_onSpectrum(spectrum, 1, 2, lines2));
        Check.Equal("1 2 2 6", seen, "the spectrum listener reads the lines during the call");
        N.delete_FloatVector(lines2);
        N.delete_ISpectrumListener(spectrum);
        GC.KeepAlive(onError);
        GC.KeepAlive(onSpectrum);
    }

    [Case]
    public static void ThrowingDirectorDoesNotEndTheHost() {
        IntPtr core = Core();
        TraceCallback throwing = (level, text) => KivModule.Guard(() => { throw new InvalidTimeZoneException("from C#"); });
        IntPtr listener = N.new_ITraceListener();
        N.ITraceListener_director_connect(listener, Marshal.GetFunctionPointerForDelegate(throwing));
        N.ICore_setTraceLevel(core, 2);
        var e = Check.Raises<InvalidTimeZoneException>(() => KivModule.Call(() => N.ICore_setTraceListener(core, listener)),
                                                       "the listener's exception reaches the host after the call");
        Check.Equal("from C#", e.Message, "as it was thrown");
        KivModule.Call(() => N.ICore_setTraceListener(core, IntPtr.Zero));
        Check.Equal("8.0", N.ICore_apiVersionAsString(core), "the library still answers");
        N.delete_ITraceListener(listener);
        GC.KeepAlive(throwing);
    }

    [Case]
    public static void UnconnectedDirectorsDoNotEndTheHost() {
        IntPtr waiter = N.new_IWaiter();
        var e = Check.Raises<InvalidOperationException>(() => KivModule.Call(() => N.IWaiter_wait(waiter)),
                                                        "an unconnected waiter");
        Check.Equal("Attempt to invoke pure virtual method kivUtilities::IWaiter::wait", e.Message, "its message");
        int waits = 0;
        WaitCallback wait = () => ++waits;
        N.IWaiter_director_connect(waiter, Marshal.GetFunctionPointerForDelegate(wait));
        KivModule.Call(() => N.IWaiter_wait(waiter));
        Check.Equal(1, waits, "connected, the host is called");
        N.IWaiter_director_connect(waiter, IntPtr.Zero);
        Check.Raises<InvalidOperationException>(() => KivModule.Call(() => N.IWaiter_wait(waiter)),
                                                "connecting null makes the next call raise again");
        N.delete_IWaiter(waiter);

        IntPtr errors = N.new_IErrorListener();
        IntPtr result = N.new_Result__SWIG_0();
        var error = Check.Raises<InvalidOperationException>(() => KivModule.Call(() => N.IErrorListener_error(errors, result)),
                                                            "an unconnected error listener");
        Check.Equal("Attempt to invoke pure virtual method kivUtilities::IErrorListener::error", error.Message,
                    "its message");
        N.delete_Result(result);
        N.delete_IErrorListener(errors);
        N.delete_IWaiter(IntPtr.Zero);
        GC.KeepAlive(wait);
    }
}

}  // namespace KivUtilities.Host
