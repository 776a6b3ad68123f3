#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
 #include <x86intrin.h>
 #define TYVESSA_BENCH_TICKS 1
#else
 #define TYVESSA_BENCH_TICKS 0
#endif

// A tiny registry of named benchmark cases. Each case measures what it
// needs and prints its own figures; nothing here asserts about time.
namespace tyvbench
{
struct Case
{
    std::string name;
    std::function<void()> run;
};

std::vector<Case>& registry();

struct Register
{
    Register (std::string name, std::function<void()> run) { registry().push_back ({ std::move (name), std::move (run) }); }
};

inline double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// CPU time of the calling thread in seconds. Beside the wall clock it leaves
// out the time other processes take the core away, which on a busy machine
// is most of the worst block.
inline double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// The processor's time-stamp counter, finer than the thread's clock for a
// short stage; where there is none, 0 (hasTicks says which).
constexpr bool hasTicks = TYVESSA_BENCH_TICKS != 0;

inline unsigned long long ticks() noexcept
{
#if TYVESSA_BENCH_TICKS
    return __rdtsc();
#else
    return 0;
#endif
}

// How many fresh runs a case takes: BENCH_REPEATS, at least 1, 3 unless set.
inline int repeats()
{
    const char* text = std::getenv ("BENCH_REPEATS");
    return std::max (1, text != nullptr ? std::atoi (text) : 3);
}

// The blocks whose instructions callgrind counts (run it with
// --collect-atstart=no), from BENCH_CALLGRIND_BLOCKS="first last".
struct CallgrindBlocks
{
    int first = -1, last = -2;

    CallgrindBlocks()
    {
        if (const char* text = std::getenv ("BENCH_CALLGRIND_BLOCKS"))
            if (std::sscanf (text, "%d %d", &first, &last) < 2)
                last = first;
    }

    bool has (int b) const noexcept { return b >= first && b <= last; }
};

// Prints one figure as "case  label  value unit".
inline void report (const std::string& caseName, const char* label, double value, const char* unit)
{
    std::printf ("%-40s %-32s %14.3f %s\n", caseName.c_str(), label, value, unit);
}
} // namespace tyvbench

#define TYV_BENCH_CONCAT2(a, b) a##b
#define TYV_BENCH_CONCAT(a, b) TYV_BENCH_CONCAT2 (a, b)
#define TYV_BENCH(name) \
    static void TYV_BENCH_CONCAT (benchFn, __LINE__)(); \
    static tyvbench::Register TYV_BENCH_CONCAT (benchReg, __LINE__) (name, TYV_BENCH_CONCAT (benchFn, __LINE__)); \
    static void TYV_BENCH_CONCAT (benchFn, __LINE__)()
