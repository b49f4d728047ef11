// processBlock cost per stereo sample frame for the plug-in's typical patches,
// next to a plain copy of the same buffers measured in the same run, so the
// figures read as ratios that hold on a noisy machine.

#include "DisplayRasteriserFigures.h"
#include "InProcessTargets.h"
#include "ProcessingScenarios.h"

#include "Engine/GrainEngine.h"
#include "Platform/DataFolder.h"
#include "Processor/TrellumAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    using namespace ProcessingScenarios;

    constexpr int channels = 2;

    void setCounters (benchmark::State& state, int blockSize, double sampleRate)
    {
        const auto frames = (double) state.iterations() * blockSize;
        state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["core_share"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    // The timed call alone, so that an instruction count can leave out the warm-up:
    // valgrind --tool=callgrind --toggle-collect='*timedProcessBlock*' ...
    [[gnu::noinline]] void timedProcessBlock (TrellumAudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        processor.processBlock (buffer, midi);
    }

    void processBlockBenchmark (benchmark::State& state)
    {
        const auto scenario = (Scenario) state.range (0);
        const auto blockSize = (int) state.range (1);
        const auto sampleRate = (double) state.range (2);

        Platform::setRoamingFolderOverride (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("trellum-bench"));
        TrellumAudioProcessor processor;
        Transport transport;
        processor.setPlayHead (&transport);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        setUp (processor, scenario);

        SourceSignal source (sampleRate, channels, scenario);
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;

        // Host-side work between blocks is kept out of the timing.
        HostActions host (processor, scenario, sampleRate);

        // Fill the engines' rings and engage every lane before measuring.
        for (int warm = 0; warm < (int) (sampleRate * 4.0) / blockSize; ++warm)
        {
            source.fill (buffer);
            processor.processBlock (buffer, midi);
            transport.advance (blockSize, sampleRate);
            host.afterBlock (blockSize);
        }

        for (auto _ : state)
        {
            source.fill (buffer);
            timedProcessBlock (processor, buffer, midi);
            transport.advance (blockSize, sampleRate);
            benchmark::ClobberMemory();

            if (host.any())
            {
                state.PauseTiming();
                host.afterBlock (blockSize);
                state.ResumeTiming();
            }
        }

        setCounters (state, blockSize, sampleRate);
    }

    void renderGrainBlock (GrainEngine& engine, juce::AudioBuffer<float>& buffer, const GrainParams& params) noexcept
    {
        const auto blockSize = buffer.getNumSamples();
        for (int done = 0; done < blockSize; done += GrainEngine::maxChunk)
        {
            const auto count = juce::jmin (GrainEngine::maxChunk, blockSize - done);
            auto* left = buffer.getWritePointer (0) + done;
            auto* right = buffer.getWritePointer (1) + done;
            engine.processChunk (left, right, left, right, count, params);
        }
    }

    [[gnu::noinline]] void timedGrainBlock (GrainEngine& engine, juce::AudioBuffer<float>& buffer, const GrainParams& params) noexcept
    {
        renderGrainBlock (engine, buffer, params);
    }

    // The grain engine alone with every one of its 64 voices sounding.
    void grainVoicesBenchmark (benchmark::State& state)
    {
        const auto blockSize = (int) state.range (0);
        const auto sampleRate = (double) state.range (1);

        GrainEngine engine;
        engine.prepare (sampleRate, channels);
        GrainParams params;
        params.amount = 1.0f;
        params.density = 4000.0f;
        params.grainMs = 400.0f;

        SourceSignal source (sampleRate, channels, 0.5f);
        juce::AudioBuffer<float> buffer (channels, blockSize);

        for (int warm = 0; warm < (int) sampleRate / blockSize; ++warm)
        {
            source.fill (buffer);
            renderGrainBlock (engine, buffer, params);
        }
        // Every benchmark reports the same counters (the table reads them as CSV
        // columns), so a short voice count shows as an error instead.
        if (engine.getActiveCount() < GrainEngine::maxVoices)
            state.SkipWithError ("the grain engine did not reach 64 voices");

        for (auto _ : state)
        {
            source.fill (buffer);
            timedGrainBlock (engine, buffer, params);
            benchmark::ClobberMemory();
        }

        setCounters (state, blockSize, sampleRate);
    }

    void copyBaseline (benchmark::State& state)
    {
        const auto blockSize = (int) state.range (0);
        SourceSignal source (48000.0, channels, 0.5f);
        juce::AudioBuffer<float> buffer (channels, blockSize);
        for (auto _ : state)
        {
            source.fill (buffer);
            benchmark::DoNotOptimize (buffer.getWritePointer (0));
            benchmark::ClobberMemory();
        }
        setCounters (state, blockSize, 48000.0);
    }

    const std::vector<int64_t> blockSizes { 32, 64, 128, 512, 2048 };
    const std::vector<int64_t> sampleRates { 44100, 48000, 96000 };

    // A fixed iteration count (for instruction counts, which then cover the same
    // blocks before and after a change), else google-benchmark's own choice.
    void registerBenchmarks (int64_t iterations)
    {
        const auto fixed = [iterations] (benchmark::internal::Benchmark* b)
        {
            if (iterations > 0)
                b->Iterations (iterations);
        };

        fixed (benchmark::RegisterBenchmark ("copyBaseline", copyBaseline)->ArgName ("block")->ArgsProduct ({ blockSizes }));
        fixed (benchmark::RegisterBenchmark ("processBlockBenchmark", processBlockBenchmark)
                   ->ArgNames ({ "scenario", "block", "rate" })
                   ->ArgsProduct ({ { neutral, factoryPreset, pitchUp7, timeFull, grainFull, everything, liveRandom }, blockSizes, sampleRates }));
        fixed (benchmark::RegisterBenchmark ("grainVoicesBenchmark", grainVoicesBenchmark)
                   ->ArgNames ({ "block", "rate" })
                   ->ArgsProduct ({ blockSizes, sampleRates }));
    }

    // Takes --iterations=N out of the arguments; 0 when absent.
    int64_t takeIterations (int& argc, char** argv)
    {
        int64_t iterations = 0;
        int kept = 1;
        for (int i = 1; i < argc; ++i)
        {
            const juce::String arg (argv[i]);
            if (arg.startsWith ("--iterations="))
                iterations = arg.fromFirstOccurrenceOf ("=", false, false).getLargeIntValue();
            else
                argv[kept++] = argv[i];
        }
        argc = kept;
        return iterations;
    }
}

// --targets[=ROUNDS] measures the in-process performance targets instead of the
// table; --rasteriser[=ROUNDS] the stereo display's rasteriser alone; --write-state=SCENARIO:FILE writes a scenario's plug-in state.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg.startsWith ("--rasteriser"))
        {
            reportDisplayRasteriser (arg.containsChar ('=') ? arg.fromFirstOccurrenceOf ("=", false, false).getIntValue() : 15);
            return 0;
        }
        if (arg.startsWith ("--targets"))
            return runInProcessTargets (arg.containsChar ('=') ? arg.fromFirstOccurrenceOf ("=", false, false).getIntValue() : 15);
        if (arg.startsWith ("--write-state="))
        {
            const auto scenarioAndFile = arg.fromFirstOccurrenceOf ("=", false, false);
            return writeScenarioState (scenarioAndFile.upToFirstOccurrenceOf (":", false, false),
                                       juce::File::getCurrentWorkingDirectory().getChildFile (scenarioAndFile.fromFirstOccurrenceOf (":", false, false)));
        }
    }

    registerBenchmarks (takeIterations (argc, argv));
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
