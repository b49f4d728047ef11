// The main of a fuzz target where libFuzzer is not available (GCC builds).
//
//     SomeFuzz [--replay] CORPUS...
//
// Runs every input of the corpus (folders and files), then, unless --replay is
// given, mutated copies of them until TRELLUM_FUZZ_SECONDS (default 30) have
// passed. TRELLUM_FUZZ_SEED repeats a run; TRELLUM_FUZZ_ARTIFACTS names the
// folder for reproducers (default: the current folder). A fault ends the
// process through the sanitizers or abort(); before that, the input that
// caused it is written to crash-<hash> and printed in hex. So is an input that
// runs longer than TRELLUM_FUZZ_INPUT_SECONDS (default 60), as slow-<hash>: a
// reader that never returns would otherwise show only as the test's time-out.

#include "FuzzMutator.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
 #include <sanitizer/common_interface_defs.h>
 #define TRELLUM_FUZZ_HAS_SANITIZER_API 1
#endif

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// GCC links UndefinedBehaviorSanitizer as a library of its own, which does not
// call AddressSanitizer's death callback: its faults end in abort() instead, so
// that the input is reported. UBSAN_OPTIONS can still override this.
extern "C" const char* __ubsan_default_options()
{
    return "abort_on_error=1";
}

namespace
{
    namespace fs = std::filesystem;
    using Bytes = FuzzMutator::Bytes;

    constexpr size_t maxPrintedBytes = 512;

    // The input being run, for the fault report.
    Bytes current;
    std::string currentOrigin;
    fs::path artifactFolder;
    volatile std::sig_atomic_t reported = 0;
    unsigned inputSeconds = 60;

    uint64_t fnv1a (const Bytes& bytes)
    {
        uint64_t hash = 14695981039346656037ull;
        for (auto byte : bytes)
            hash = (hash ^ byte) * 1099511628211ull;
        return hash;
    }

    void reportInput (const char* kind, const char* description)
    {
        if (reported)
            return;
        reported = 1;

        char name[40];
        std::snprintf (name, sizeof (name), "%s-%016llx", kind, (unsigned long long) fnv1a (current));
        const auto path = artifactFolder / name;

        if (auto* file = std::fopen (path.c_str(), "wb"))
        {
            std::fwrite (current.data(), 1, current.size(), file);
            std::fclose (file);
        }

        std::fprintf (stderr, "\n==fuzz== %s input (%s, %zu bytes) saved as %s\n==fuzz== hex:",
                      description, currentOrigin.c_str(), current.size(), path.c_str());
        for (size_t i = 0; i < current.size() && i < maxPrintedBytes; ++i)
            std::fprintf (stderr, "%s%02x", i % 32 == 0 ? "\n" : " ", current[i]);
        std::fprintf (stderr, "%s\n", current.size() > maxPrintedBytes ? "\n..." : "");
        std::fflush (stderr);
    }

    void reportCurrentInput()
    {
        reportInput ("crash", "faulting");
    }

    // abort() from a failed check or a JUCE assertion; the sanitizers report
    // their own faults through the death callback first.
    void onAbort (int signalNumber)
    {
        reportCurrentInput();
        std::signal (signalNumber, SIG_DFL);
        std::raise (signalNumber);
    }

    // The input's time ran out while the reader was still in it.
    void onSlowInput (int)
    {
        reportInput ("slow", "slow");
        std::abort();
    }

    void run (const Bytes& input, std::string origin)
    {
        current = input;
        currentOrigin = std::move (origin);
        // A copy of exactly the input's size, so that a read past its end is
        // caught; never a null pointer, as with libFuzzer.
        const std::unique_ptr<uint8_t[]> exact (new uint8_t[input.size()]);
        std::copy (input.begin(), input.end(), exact.get());
        alarm (inputSeconds);
        LLVMFuzzerTestOneInput (exact.get(), input.size());
        alarm (0);
    }

    Bytes readFile (const fs::path& path)
    {
        std::ifstream stream (path, std::ios::binary);
        return Bytes (std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>());
    }

    std::vector<fs::path> corpusFiles (const std::vector<std::string>& arguments)
    {
        std::vector<fs::path> files;

        for (const auto& argument : arguments)
        {
            if (fs::is_directory (argument))
            {
                for (const auto& entry : fs::recursive_directory_iterator (argument))
                    if (entry.is_regular_file())
                        files.push_back (entry.path());
            }
            else if (fs::is_regular_file (argument))
            {
                files.emplace_back (argument);
            }
            else
            {
                std::fprintf (stderr, "fuzz: no corpus at %s\n", argument.c_str());
                std::exit (2);
            }
        }

        std::sort (files.begin(), files.end());
        return files;
    }

    std::string environment (const char* name, const char* fallback)
    {
        const auto* value = std::getenv (name);
        return value != nullptr && *value != 0 ? value : fallback;
    }
}

int main (int argc, char** argv)
{
    bool replayOnly = false;
    std::vector<std::string> arguments;

    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--replay") == 0)
            replayOnly = true;
        else
            arguments.emplace_back (argv[i]);
    }

    if (arguments.empty())
    {
        std::fprintf (stderr, "usage: %s [--replay] CORPUS...\n", argv[0]);
        return 2;
    }

    artifactFolder = environment ("TRELLUM_FUZZ_ARTIFACTS", ".");
    fs::create_directories (artifactFolder);

#ifdef TRELLUM_FUZZ_HAS_SANITIZER_API
    __sanitizer_set_death_callback (reportCurrentInput);
#endif
    std::signal (SIGABRT, onAbort);
    inputSeconds = (unsigned) std::max (1, std::stoi (environment ("TRELLUM_FUZZ_INPUT_SECONDS", "60")));
    std::signal (SIGALRM, onSlowInput);

    std::vector<Bytes> seeds;
    for (const auto& path : corpusFiles (arguments))
    {
        seeds.push_back (readFile (path));
        run (seeds.back(), path.string());
    }

    std::printf ("fuzz: replayed %zu corpus inputs\n", seeds.size());
    std::fflush (stdout);

    const auto seconds = std::stod (environment ("TRELLUM_FUZZ_SECONDS", "30"));
    if (replayOnly || seconds <= 0.0)
        return 0;

    const auto seed = std::stoull (environment ("TRELLUM_FUZZ_SEED",
        std::to_string (std::chrono::steady_clock::now().time_since_epoch().count()).c_str()));
    std::printf ("fuzz: mutating for %.0f s, TRELLUM_FUZZ_SEED=%llu\n", seconds, (unsigned long long) seed);
    std::fflush (stdout);

    FuzzMutator mutator (seed, std::move (seeds));
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double> (seconds);
    uint64_t runs = 0;

    for (; std::chrono::steady_clock::now() < end; ++runs)
    {
        auto input = mutator.next();
        run (input, "mutation " + std::to_string (runs));
        mutator.offer (input);
    }

    const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    std::printf ("fuzz: %llu mutated inputs in %.1f s, no fault\n", (unsigned long long) runs, elapsed);
    return 0;
}
