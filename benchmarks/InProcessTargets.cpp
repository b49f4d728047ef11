/*
 * Builds ready-to-run setups of the processor, the grain engine and a bare buffer copy, times
 * them, and prints the figures through TargetReport. Each setup offers a block() that processes
 * one whole buffer, so the two timing templates can drive any of them and return one value per
 * round. runInProcessTargets then reduces those values to a median or a minimum. Both public
 * functions point the roaming folder at a temporary directory before they construct a processor,
 * and that order must stay.
 */
#include "InProcessTargets.h"

#include "DisplayRasteriserFigures.h"

#include "ProcessingScenarios.h"
#include "TargetReport.h"

#include "Engine/GrainEngine.h"
#include "Platform/DataFolder.h"

#include <memory>

namespace
{
    using namespace ProcessingScenarios;

    constexpr int channels = 2;
    constexpr double roundSeconds = 0.02;

    // A processor in a scenario's patch at one rate and block size, played for
    // four seconds so that every lane is engaged, then driven block by block
    // as the benchmarks drive it: the source copied in, processBlock, the host's
    // actions between blocks.
    struct Rig
    {
        // The order matters: the processor is prepared before the scenario is applied, and host
        // must exist before the first block(), which dereferences it. At 48 kHz the four seconds
        // come to 192000 / 512 = 375 warm-up blocks, or 6000 blocks of 32 samples.
        Rig (Scenario scenario, int blockSize, double sampleRate)
            : rate (sampleRate), source (sampleRate, channels, scenario), buffer (channels, blockSize)
        {
            processor.setPlayHead (&transport);
            processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);
            setUp (processor, scenario);
            host = std::make_unique<HostActions> (processor, scenario, sampleRate);
            for (int warm = 0; warm < (int) (sampleRate * 4.0) / blockSize; ++warm)
                block();
        }

        // Members are destroyed in reverse order, so transport goes before processor. Clearing the
        // play head first keeps the processor from holding a pointer to a dead object.
        ~Rig() { processor.setPlayHead (nullptr); }

        // Everything here falls inside the timed call, including the source copy and the host's
        // actions. The buffer is refilled each time because processBlock works in place, and the
        // transport moves on only afterwards, so each block sees the position at its own start.
        void block()
        {
            source.fill (buffer);
            processor.processBlock (buffer, midi);
            transport.advance (buffer.getNumSamples(), rate);
            host->afterBlock (buffer.getNumSamples());
        }

        double rate;
        TrellumAudioProcessor processor;
        Transport transport;
        SourceSignal source;
        // Held by pointer because it can be built only after setUp has run in the constructor's
        // body.
        std::unique_ptr<HostActions> host;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
    };

    // The copy alone: the same source copied into the same buffer.
    struct CopyRig
    {
        explicit CopyRig (int blockSize) : source (48000.0, channels, 0.5f), buffer (channels, blockSize) {}

        void block() { source.fill (buffer); }

        SourceSignal source;
        juce::AudioBuffer<float> buffer;
    };

    // The grain engine alone with all 64 voices sounding, as the grain benchmark runs it.
    struct GrainRig
    {
        GrainRig (int blockSize, double sampleRate) : source (sampleRate, channels, 0.5f), buffer (channels, blockSize)
        {
            engine.prepare (sampleRate, channels);
            params.amount = 1.0f;
            params.density = 4000.0f;
            params.grainMs = 400.0f;
            // One second of audio: 48000 / 128 = 375 blocks. The parameters stay fixed from here
            // on, so the timed blocks run under the same settings as the warm-up.
            for (int warm = 0; warm < (int) sampleRate / blockSize; ++warm)
                block();
        }

        void block()
        {
            source.fill (buffer);
            // The engine takes at most maxChunk frames per call, so the buffer is walked in pieces
            // and the last one may be shorter. A limit of 50, for instance, would split 128 frames
            // into 50, 50 and 28.
            for (int done = 0; done < buffer.getNumSamples(); done += GrainEngine::maxChunk)
            {
                auto* left = buffer.getWritePointer (0) + done;
                auto* right = buffer.getWritePointer (1) + done;
                engine.processChunk (left, right, left, right, juce::jmin (GrainEngine::maxChunk, buffer.getNumSamples() - done), params);
            }
        }

        GrainEngine engine;
        GrainParams params;
        SourceSignal source;
        juce::AudioBuffer<float> buffer;
    };

    // Gives A's cost per frame over B's, one ratio per round. Both are timed in the same paired
    // call, so a change in machine speed between rounds largely cancels out. blockA and blockB
    // must equal the rigs' buffer sizes, or the division by frames is wrong.
    template <typename A, typename B>
    std::vector<double> pairedRatios (A& a, int blockA, B& b, int blockB, int rounds)
    {
        std::vector<double> ratios;
        for (int r = 0; r < rounds; ++r)
        {
            const auto costs = TargetReport::pairedSecondsPerCall ([&] { a.block(); }, [&] { b.block(); }, roundSeconds);
            // With A at 3.2 µs per 32-sample block and B at 25.6 µs per 512, the costs are 0.1 and
            // 0.05 µs per frame, a ratio of 2.
            ratios.push_back ((costs.a / blockA) / (costs.b / blockB));
            TargetReport::pauseBetweenRounds();
        }
        return ratios;
    }

    // Expresses CPU time per block as a percentage of the time that block lasts when played. At 48
    // kHz, 128 samples last about 2.67 ms, so a call of 13.3 µs is 0.5 % of a core.
    template <typename R>
    std::vector<double> coreShares (R& rig, int blockSize, double sampleRate, int rounds)
    {
        std::vector<double> shares;
        for (int r = 0; r < rounds; ++r)
        {
            shares.push_back (TargetReport::secondsPerCall ([&] { rig.block(); }, roundSeconds) * sampleRate / blockSize * 100.0);
            TargetReport::pauseBetweenRounds();
        }
        return shares;
    }

    // The best round is the lowest ratio, which a slow B can produce as well as a quick A.
    std::string pairedRoundsNote (const std::vector<double>& ratios)
    {
        return "median of " + TargetReport::spreadRounds ((int) ratios.size(), "paired rounds") + TargetReport::turnsNote + ", thread CPU time; best round "
               + juce::String (TargetReport::minimum (ratios), 2).toStdString();
    }

    // Matches the exact, case-sensitive name or the plain decimal index. Characters are replaced
    // one for one, so "A, B" must be given as "A__B" with two underscores. On failure the scenario
    // argument is left untouched.
    bool scenarioNamed (const juce::String& name, Scenario& scenario)
    {
        for (int s = 0; s < numScenarios; ++s)
            if (name == juce::String (nameOf ((Scenario) s)).replaceCharacters (" ,.+", "____") || name == juce::String (s))
            {
                scenario = (Scenario) s;
                return true;
            }
        return false;
    }
}

// Returns 0 whatever the figures are. The inner scopes release each group's rigs before the next
// group is built.
int runInProcessTargets (int rounds)
{
    Platform::setRoamingFolderOverride (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("trellum-bench"));

    {
        Rig neutral512 (neutral, 512, 48000.0);
        CopyRig copy512 (512);
        const auto ratios = pairedRatios (neutral512, 512, copy512, 512, rounds);
        // Figures, not targets: the neutral patch is measured against the
        // do-nothing VST3 through the boundary instead (HostBenchmark).
        TargetReport::report ("neutral patch in process, 512-sample blocks, times a copy of the same buffers",
                              TargetReport::median (ratios), "x", pairedRoundsNote (ratios));

        Rig neutral32 (neutral, 32, 48000.0);
        const auto perFrame = pairedRatios (neutral32, 32, neutral512, 512, rounds);
        TargetReport::report ("neutral patch in process, cost per frame at 32-sample blocks over 512",
                              TargetReport::median (perFrame), "x", pairedRoundsNote (perFrame));

        // The same ratio for the copy alone: what any work proportional to the
        // block pays at 32 samples on this machine.
        CopyRig copy32 (32);
        const auto copyPerFrame = pairedRatios (copy32, 32, copy512, 512, rounds);
        TargetReport::report ("memory copy of the buffers alone, cost per frame at 32-sample blocks over 512",
                              TargetReport::median (copyPerFrame), "x", pairedRoundsNote (copyPerFrame));
    }

    {
        Rig everythingOn (everything, 128, 48000.0);
        const auto shares = coreShares (everythingOn, 128, 48000.0, rounds);
        // Other load on the machine tends to add time, so the fastest round is held against the
        // limit and the median goes into the note.
        TargetReport::target ("everything on, 48 kHz, 128-sample blocks, % of one core", TargetReport::minimum (shares), 0.5, "%",
                              "best of " + TargetReport::spreadRounds (rounds, "rounds") + ", thread CPU time; median "
                              + juce::String (TargetReport::median (shares), 3).toStdString());
    }

    {
        GrainRig grain (128, 48000.0);
        const auto shares = coreShares (grain, 128, 48000.0, rounds);
        TargetReport::target ("grain engine with 64 voices, 48 kHz, 128-sample blocks, % of one core", TargetReport::minimum (shares),
                              1.5, "%", "best of " + TargetReport::spreadRounds (rounds, "rounds") + ", thread CPU time; median "
                              + juce::String (TargetReport::median (shares), 3).toStdString());
    }

    reportDisplayRasteriser (rounds);
    return 0;
}

// Returns 0 when the file is written, 1 when writing fails and 2 for an unknown scenario; the
// benchmark's main passes this on as its exit status.
int writeScenarioState (const juce::String& scenarioName, const juce::File& file)
{
    // Has no value until scenarioNamed succeeds, so it must not be read before that check.
    Scenario scenario;
    if (! scenarioNamed (scenarioName, scenario))
    {
        std::fprintf (stderr, "unknown scenario %s\n", scenarioName.toRawUTF8());
        return 2;
    }

    Platform::setRoamingFolderOverride (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("trellum-bench"));
    TrellumAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    // No block is processed after this, so the saved state holds the scenario as set up, without
    // any host actions.
    setUp (processor, scenario);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return file.replaceWithData (state.getData(), state.getSize()) ? 0 : 1;
}
