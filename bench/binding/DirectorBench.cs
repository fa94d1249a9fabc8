// Calls per second of a raw-data director callback from a native thread into C#, beside a
// bare reverse P/Invoke of the same signature in the same run. Both reach the same C#
// method; the director adds the library's listener call and its callback test.
//   LD_LIBRARY_PATH=<library dir>:<this dir> mono kiv_binding_director_bench.exe [calls]
using System;
using System.Runtime.InteropServices;
using KivUtilities.Native;
using N = KivUtilities.Native.KivNative;

public static class DirectorBench {
    [UnmanagedFunctionPointer(CallingConvention.StdCall)]
    delegate void RawDataCallback(long timestamp, float value);

    [DllImport("kiv_bench_native_thread")]
    static extern double kivBenchDirectorCalls(IntPtr listener, long calls);
    [DllImport("kiv_bench_native_thread")]
    static extern double kivBenchBareCalls(IntPtr function, long calls);

    static double sum;
    static void OnRawData(long timestamp, float value) { sum += value; }

    public static int Main(string[] args) {
        KivModule.Init();
        long calls = args.Length > 0 ? long.Parse(args[0]) : 2000000;
        RawDataCallback callback = OnRawData;
        IntPtr function = Marshal.GetFunctionPointerForDelegate(callback);
        IntPtr director = N.new_IRawDataListener();
        N.IRawDataListener_director_connect(director, function);
        kivBenchBareCalls(function, calls / 10);  // warm-up: both paths attach and JIT
        kivBenchDirectorCalls(director, calls / 10);
        double bare = 0, viaDirector = 0;
        const int rounds = 7;
        var bareRates = new double[rounds];
        var directorRates = new double[rounds];
        for (int r = 0; r < rounds; ++r) {
            bareRates[r] = calls / kivBenchBareCalls(function, calls);
            directorRates[r] = calls / kivBenchDirectorCalls(director, calls);
        }
        Array.Sort(bareRates);
        Array.Sort(directorRates);
        bare = bareRates[rounds / 2];
        viaDirector = directorRates[rounds / 2];
        Console.WriteLine("calls per round:          {0}", calls);
        Console.WriteLine("bare reverse P/Invoke:    {0,12:F0} calls/s (median of {1})", bare, rounds);
        Console.WriteLine("IRawDataListener director:{0,12:F0} calls/s (median of {1})", viaDirector, rounds);
        Console.WriteLine("director / bare:          {0:F3} (goal >= 0.5)", viaDirector / bare);
        N.delete_IRawDataListener(director);
        GC.KeepAlive(callback);
        return sum >= 0 ? 0 : 1;
    }
}
