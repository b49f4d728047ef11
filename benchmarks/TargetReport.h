#pragma once

// What the benchmark programs print for scripts/run-benchmarks.sh: one line per
// performance target (measured value, limit, met or not) and one per figure
// that is only reported, tab-separated, and the CPU clock they measure with.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace TargetReport
{
    // CPU time of the calling thread in seconds: time the thread was not
    // scheduled, which a busy machine adds to wall-clock figures, is left out.
    inline double threadSeconds() noexcept
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    // Runs `step` until at least `minimum` seconds of CPU time have passed;
    // returns the CPU seconds per call. The clock is read between growing
    // batches of calls: reading it can take microseconds (a system call in a
    // virtual machine), which must not weigh on calls that take nanoseconds.
    inline double secondsPerCall (const std::function<void()>& step, double minimum)
    {
        const auto start = threadSeconds();
        long calls = 0;
        long batch = 16;
        double elapsed = 0.0;
        do
        {
            for (long i = 0; i < batch; ++i)
                step();
            calls += batch;
            elapsed = threadSeconds() - start;
            if (elapsed < minimum / 20.0)
                batch *= 2;
        } while (elapsed < minimum);
        return elapsed / (double) calls;
    }

    struct PairedCosts
    {
        double a = 0.0, b = 0.0;
    };

    constexpr double turnSeconds = 0.001;
    // How pairedSecondsPerCall measures, for the notes.
    inline const std::string turnsNote = " (each in turns of " + std::to_string ((int) (turnSeconds * 1000.0)) + " ms)";

    // The CPU seconds per call of two steps measured in turns of about a
    // millisecond each, until each has run for `minimum` seconds: a change in
    // the machine's speed, which can come and go within one long round, then
    // weighs on both alike.
    inline PairedCosts pairedSecondsPerCall (const std::function<void()>& a, const std::function<void()>& b, double minimum)
    {
        const auto batchFor = [] (const std::function<void()>& step)
        { return std::max (1L, (long) (turnSeconds / std::max (secondsPerCall (step, turnSeconds), 1.0e-12))); };
        const auto batchA = batchFor (a), batchB = batchFor (b);

        double secondsA = 0.0, secondsB = 0.0;
        long callsA = 0, callsB = 0;
        const auto turn = [] (const std::function<void()>& step, long batch, double& seconds, long& calls)
        {
            const auto start = threadSeconds();
            for (long i = 0; i < batch; ++i)
                step();
            seconds += threadSeconds() - start;
            calls += batch;
        };
        while (secondsA < minimum || secondsB < minimum)
        {
            turn (a, batchA, secondsA, callsA);
            turn (b, batchB, secondsB, callsB);
        }
        return { secondsA / (double) callsA, secondsB / (double) callsB };
    }

    // On a shared virtual machine one CPU at a time can run compute-bound
    // code at half speed for a few seconds (other work on the same physical
    // core), and the slow CPU moves. Rounds taken back to back all fall in
    // one such spell or none; with a pause between them, 15 rounds spread
    // over about ten seconds, and their median and best are the code's.
    constexpr int roundPauseMs = 600;

    inline void pauseBetweenRounds()
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (roundPauseMs));
    }

    // "15 rounds 0.6 s apart", for the notes on how a figure was measured.
    inline std::string spreadRounds (int rounds, const std::string& what)
    {
        char pause[16];
        std::snprintf (pause, sizeof (pause), "%.1f", roundPauseMs / 1000.0);
        return std::to_string (rounds) + " " + what + " " + pause + " s apart";
    }

    inline double median (std::vector<double> values)
    {
        if (values.empty())
            return 0.0;
        std::sort (values.begin(), values.end());
        const auto middle = values.size() / 2;
        return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
    }

    inline double minimum (const std::vector<double>& values)
    {
        return values.empty() ? 0.0 : *std::min_element (values.begin(), values.end());
    }

    // A target: `value` compared with `limit` (met when value <= limit).
    inline void target (const std::string& name, double value, double limit, const std::string& unit, const std::string& how)
    {
        std::printf ("TARGET\t%s\t%.3f\t%.3f\t%s\t%s\t%s\n", name.c_str(), value, limit, unit.c_str(),
                     value <= limit ? "met" : "not met", how.c_str());
        std::fflush (stdout);
    }

    // A figure with no limit.
    inline void report (const std::string& name, double value, const std::string& unit, const std::string& how)
    {
        std::printf ("REPORT\t%s\t%.3f\t%s\t%s\n", name.c_str(), value, unit.c_str(), how.c_str());
        std::fflush (stdout);
    }
}
