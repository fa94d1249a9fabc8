// The binding module of a .NET host: registers the host's callbacks with the library and
// turns what the library raises into managed exceptions. The library raises through the
// callbacks while an entry point runs; the module keeps the first exception as pending on
// the calling thread and throws it once the entry point has returned, so that no managed
// exception ever unwinds through native frames. Call every entry point through Call, and
// wrap every director callback's body in Guard.
using System;
using System.Runtime.InteropServices;

namespace KivUtilities.Native {

public static class KivModule {
    [UnmanagedFunctionPointer(CallingConvention.StdCall)]
    delegate void ExceptionCallback(string message);
    [UnmanagedFunctionPointer(CallingConvention.StdCall)]
    delegate void ArgumentCallback(string message, string paramName);
    [UnmanagedFunctionPointer(CallingConvention.StdCall)]
    delegate string StringCallback(string text);

    [DllImport(KivNative.Library)]
    static extern void SWIGRegisterExceptionCallbacks_KIVUtilities(
        ExceptionCallback application, ExceptionCallback arithmetic, ExceptionCallback divideByZero,
        ExceptionCallback indexOutOfRange, ExceptionCallback invalidCast, ExceptionCallback invalidOperation,
        ExceptionCallback io, ExceptionCallback nullReference, ExceptionCallback outOfMemory,
        ExceptionCallback overflow, ExceptionCallback system);
    [DllImport(KivNative.Library)]
    static extern void SWIGRegisterExceptionArgumentCallbacks_KIVUtilities(
        ArgumentCallback argument, ArgumentCallback argumentNull, ArgumentCallback argumentOutOfRange);
    [DllImport(KivNative.Library)]
    static extern void SWIGRegisterStringCallback_KIVUtilities(StringCallback callback);

    [ThreadStatic] static Exception pending;
    // The library holds their addresses for the life of the process.
    static readonly object[] keep;

    static ExceptionCallback Raise(Func<string, Exception> make) {
        return message => Set(make(message));
    }

    static KivModule() {
        var cbs = new ExceptionCallback[] {
            Raise(m => new ApplicationException(m)), Raise(m => new ArithmeticException(m)),
            Raise(m => new DivideByZeroException(m)), Raise(m => new IndexOutOfRangeException(m)),
            Raise(m => new InvalidCastException(m)), Raise(m => new InvalidOperationException(m)),
            Raise(m => new System.IO.IOException(m)), Raise(m => new NullReferenceException(m)),
            Raise(m => new OutOfMemoryException(m)), Raise(m => new OverflowException(m)),
            Raise(m => new SystemException(m)) };
        ArgumentCallback argument = (m, p) => Set(WithLibraryTexts(new ArgumentException(m, p), m, p));
        ArgumentCallback argumentNull = (m, p) => Set(WithLibraryTexts(new ArgumentNullException(p, m), m, p));
        ArgumentCallback argumentOutOfRange =
            (m, p) => Set(WithLibraryTexts(new ArgumentOutOfRangeException(p, m), m, p));
        StringCallback strings = text => text;
        keep = new object[] { cbs, argument, argumentNull, argumentOutOfRange, strings };
        SWIGRegisterExceptionCallbacks_KIVUtilities(cbs[0], cbs[1], cbs[2], cbs[3], cbs[4], cbs[5], cbs[6], cbs[7],
                                                   cbs[8], cbs[9], cbs[10]);
        SWIGRegisterExceptionArgumentCallbacks_KIVUtilities(argument, argumentNull, argumentOutOfRange);
        SWIGRegisterStringCallback_KIVUtilities(strings);
    }

    // Registers the callbacks; call it before the first entry point.
    public static void Init() { GC.KeepAlive(keep); }

    // The message and parameter name exactly as the library gave them (either may be null);
    // an argument exception's own Message adds the parameter name.
    static Exception WithLibraryTexts(Exception e, string message, string paramName) {
        e.Data["LibraryMessage"] = message;
        e.Data["LibraryParamName"] = paramName;
        return e;
    }
    public static string LibraryMessage(Exception e) { return (string)e.Data["LibraryMessage"]; }
    public static string LibraryParamName(Exception e) { return (string)e.Data["LibraryParamName"]; }

    // The first exception of a call is the one the host sees.
    public static void Set(Exception e) {
        if (pending == null) pending = e;
    }

    public static void ThrowPending() {
        Exception e = pending;
        pending = null;
        if (e != null) throw e;
    }

    public static T Call<T>(Func<T> entry) {
        T result = entry();
        ThrowPending();
        return result;
    }

    public static void Call(Action entry) {
        entry();
        ThrowPending();
    }

    // A director callback's body: what the host's code throws stays on this side.
    public static void Guard(Action body) {
        try {
            body();
        } catch (Exception e) {
            Set(e);
        }
    }
}

}  // namespace KivUtilities.Native
