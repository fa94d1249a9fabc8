// A small runner: every public static method marked [Case] in the assembly is one test.
// Prints each failure and then "N passed, N failed"; exits non-zero on a failure.
// "--case=TEXT" runs only the cases whose name contains TEXT; the other arguments are the
// cases' own (Runner.Arguments), such as the simulated device's address.
using System;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using KivUtilities.Native;

namespace KivUtilities.Host {

[AttributeUsage(AttributeTargets.Method)]
public class CaseAttribute : Attribute {}

public class CheckFailed : Exception {
    public CheckFailed(string message) : base(message) {}
}

public static class Check {
    // A returned Result as "0x<code> '<text>'", freed; fails the case when none came.
    public static string Take(IntPtr result) {
        True(result != IntPtr.Zero, "a Result is returned");
        string text = string.Format("0x{0:X8} '{1}'", KivNative.Result_code(result), KivNative.Result_text(result));
        KivNative.delete_Result(result);
        return text;
    }

    public static void Equal<T>(T expected, T actual, string what) {
        if (!Equals(expected, actual))
            throw new CheckFailed(what + ": expected <" + expected + "> but was <" + actual + ">");
    }
    public static void True(bool condition, string what) {
        if (!condition) throw new CheckFailed(what);
    }
    // Runs the call and returns the exception of type E it raised; fails when it raised none.
    public static E Raises<E>(Action call, string what) where E : Exception {
        try {
            call();
        } catch (E e) {
            return e;
        } catch (Exception e) {
            throw new CheckFailed(what + ": expected " + typeof(E).Name + " but got " + e.GetType().Name + ": " +
                                  e.Message);
        }
        throw new CheckFailed(what + ": expected " + typeof(E).Name + ", nothing was raised");
    }
}

public static class Runner {
    public static string[] Arguments = new string[0];

    // The library keeps a wide-string callback but never calls it; the module of a host
    // that registers one anyway must still work.
    [DllImport(KivNative.Library)]
    static extern void SWIGRegisterWStringCallback_KIVUtilities(IntPtr callback);

    public static int Main(string[] args) {
        KivModule.Init();
        SWIGRegisterWStringCallback_KIVUtilities(new IntPtr(0x1234));
        const string caseOption = "--case=";
        string filter = args.Where(a => a.StartsWith(caseOption)).Select(a => a.Substring(caseOption.Length))
                            .LastOrDefault();
        Arguments = args.Where(a => !a.StartsWith(caseOption)).ToArray();
        var cases = Assembly.GetExecutingAssembly().GetTypes()
                        .SelectMany(t => t.GetMethods(BindingFlags.Public | BindingFlags.Static))
                        .Where(m => m.GetCustomAttribute<CaseAttribute>() != null)
                        .OrderBy(m => m.DeclaringType.Name + "." + m.Name)
                        .ToList();
        int passed = 0, failed = 0;
        foreach (MethodInfo m in cases) {
            string name = m.DeclaringType.Name + "." + m.Name;
            if (filter != null && !name.Contains(filter)) continue;
            try {
                m.Invoke(null, null);
                ++passed;
                Console.WriteLine("[ OK ] " + name);
            } catch (TargetInvocationException e) {
                ++failed;
                Console.WriteLine("[FAIL] " + name + ": " + e.InnerException);
            }
        }
        Console.WriteLine(passed + " passed, " + failed + " failed");
        return failed == 0 ? 0 : 1;
    }
}

}  // namespace KivUtilities.Host
