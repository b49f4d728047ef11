// processBlock cost per stereo sample frame for the plug-in's typical patches,
// next to a plain copy of the same buffers measured in the same run, so the
// figures read as ratios that hold on a noisy machine.

#include "Engine/GrainEngine.h"
#include "Platform/DataFolder.h"
#include "Processor/Parameters.h"
#include "Processor/TrellumAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    class Transport : public juce::AudioPlayHead
    {
    public:
        double bpm = 120.0, seconds = 0.0;

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setTimeSignature (TimeSignature { 4, 4 });
            info.setIsPlaying (true);
            info.setPpqPosition (seconds * bpm / 60.0);
            return info;
        }
    };

    enum Scenario : int64_t { neutral, factoryPreset, pitchUp7, timeFull, grainFull, everything, liveRandom };

    constexpr int channels = 2;

    // One second of a two-tone signal with some noise, read block by block in a
    // loop. `peak` lets the everything-on patch drive the limiter.
    class SourceSignal
    {
    public:
        SourceSignal (double sampleRate, float peak) : samples (channels, (int) sampleRate)
        {
            juce::Random random (1);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < samples.getNumSamples(); ++i)
                {
                    const auto t = i / sampleRate;
                    const auto tone = 0.6 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t + ch)
                                      + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 1375.0 * t);
                    samples.setSample (ch, i, peak * (float) (tone + 0.1 * (random.nextFloat() * 2.0f - 1.0f)));
                }
        }

        // Copies the next block into `buffer`: the same work as the baseline.
        void fill (juce::AudioBuffer<float>& buffer) noexcept
        {
            const auto n = buffer.getNumSamples();
            if (position + n > samples.getNumSamples())
                position = 0;
            for (int ch = 0; ch < channels; ++ch)
                buffer.copyFrom (ch, 0, samples, ch, position, n);
            position += n;
        }

    private:
        juce::AudioBuffer<float> samples;
        int position = 0;
    };

    void setParameter (TrellumAudioProcessor& p, const char* id, float value)
    {
        p.getParameterState().getParameter (id)->setValueNotifyingHost (value);
    }

    void storeEverywhere (TrellumAudioProcessor& p, const VolumePattern& pattern)
    {
        for (int slot = 0; slot < 32; ++slot)
        {
            p.getPatternLibrary().setPattern (slot, pattern);
            p.getSlotBank().replacePattern (slot, p.getPatternLibrary().getPattern (slot));
        }
        p.applyStepPatternParameters();
    }

    VolumePattern patternFor (Scenario scenario)
    {
        VolumePattern pattern (16, "Bench");
        for (int i = 0; i < 16; ++i)
        {
            if (scenario == everything || scenario == liveRandom)
            {
                pattern.steps.set (i, (float) ((i * 7) % 3) * 0.5f);
                pattern.widthSteps.set (i, (float) (i % 4) * 0.5f);
                pattern.panSteps.set (i, (i % 2) ? 0.7f : -0.7f);
            }
            if (scenario == pitchUp7 || scenario == everything)
                pattern.pitchSteps.set (i, 7.0f);
            if (scenario == timeFull || scenario == everything)
                pattern.timeSteps.set (i, 1.0f);
            if (scenario == grainFull || scenario == everything)
                pattern.grainSteps.set (i, 1.0f);
        }
        if (scenario == liveRandom)
        {
            pattern.liveRandom.enabled = { true, true, true, true, true, true };
            pattern.liveRandom.intervalBars = 1;
            pattern.liveRandom.seed = 1;
            pattern.liveRandom.sanitise (pattern.length);
        }
        return pattern;
    }

    void setUp (TrellumAudioProcessor& processor, Scenario scenario)
    {
        if (scenario == factoryPreset)
        {
            // The first factory phrase: a preset written for the sequencer.
            for (const auto& info : processor.getPresetManager().getAllPresets())
                if (info.source == PresetSource::factory && info.tags.sequencer && processor.loadPreset (info))
                    break;
        }
        else
        {
            storeEverywhere (processor, patternFor (scenario));
        }

        const bool sequenced = scenario == factoryPreset || scenario == everything || scenario == liveRandom;
        setParameter (processor, ParameterIds::stepSequencerEnabled, sequenced ? 1.0f : 0.0f);
        setParameter (processor, ParameterIds::sidechainEnabled, scenario == everything ? 1.0f : 0.0f);
        if (scenario != factoryPreset)
        {
            setParameter (processor, ParameterIds::stepTimeDivision, 1.0f);
            setParameter (processor, ParameterIds::swing, 0.6f);
        }
    }

    void setCounters (benchmark::State& state, int blockSize, double sampleRate)
    {
        const auto frames = (double) state.iterations() * blockSize;
        state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["core_share"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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

        SourceSignal source (sampleRate, scenario == everything ? 1.6f : 0.5f);
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;

        // Host-side work between blocks, kept out of the timing: the bypass
        // toggled four times a second (its crossfade runs after each toggle)
        // and the live-random poll every 100 ms, as its timer would.
        const auto blocksPer = [&] (double seconds) { return juce::jmax (1, (int) (seconds * sampleRate / blockSize)); };
        const auto bypassPeriod = blocksPer (0.25), pollPeriod = blocksPer (0.1);
        auto auxiliary = [&, bypassOn = false, block = 0] () mutable
        {
            ++block;
            if (scenario == everything && block % bypassPeriod == 0)
            {
                bypassOn = ! bypassOn;
                processor.getParameterState().getParameter (ParameterIds::globalBypass)->setValue (bypassOn ? 1.0f : 0.0f);
            }
            if (scenario == liveRandom && block % pollPeriod == 0)
                processor.pollLiveRandom();
        };
        const bool hasAuxiliary = scenario == everything || scenario == liveRandom;

        // Fill the engines' rings and engage every lane before measuring.
        for (int warm = 0; warm < (int) (sampleRate * 4.0) / blockSize; ++warm)
        {
            source.fill (buffer);
            processor.processBlock (buffer, midi);
            transport.seconds += blockSize / sampleRate;
            auxiliary();
        }

        for (auto _ : state)
        {
            source.fill (buffer);
            processor.processBlock (buffer, midi);
            transport.seconds += blockSize / sampleRate;
            benchmark::ClobberMemory();

            if (hasAuxiliary)
            {
                state.PauseTiming();
                auxiliary();
                state.ResumeTiming();
            }
        }

        setCounters (state, blockSize, sampleRate);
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

        SourceSignal source (sampleRate, 0.5f);
        juce::AudioBuffer<float> buffer (channels, blockSize);

        auto render = [&]
        {
            source.fill (buffer);
            for (int done = 0; done < blockSize; done += GrainEngine::maxChunk)
            {
                const auto count = juce::jmin (GrainEngine::maxChunk, blockSize - done);
                auto* left = buffer.getWritePointer (0) + done;
                auto* right = buffer.getWritePointer (1) + done;
                engine.processChunk (left, right, left, right, count, params);
            }
        };

        for (int warm = 0; warm < (int) sampleRate / blockSize; ++warm)
            render();
        // Every benchmark reports the same counters (the table reads them as CSV
        // columns), so a short voice count shows as an error instead.
        if (engine.getActiveCount() < GrainEngine::maxVoices)
            state.SkipWithError ("the grain engine did not reach 64 voices");

        for (auto _ : state)
        {
            render();
            benchmark::ClobberMemory();
        }

        setCounters (state, blockSize, sampleRate);
    }

    void copyBaseline (benchmark::State& state)
    {
        const auto blockSize = (int) state.range (0);
        SourceSignal source (48000.0, 0.5f);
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
}

BENCHMARK (copyBaseline)->ArgName ("block")->ArgsProduct ({ blockSizes });
BENCHMARK (processBlockBenchmark)
    ->ArgNames ({ "scenario", "block", "rate" })
    ->ArgsProduct ({ { neutral, factoryPreset, pitchUp7, timeFull, grainFull, everything, liveRandom }, blockSizes, sampleRates });
BENCHMARK (grainVoicesBenchmark)->ArgNames ({ "block", "rate" })->ArgsProduct ({ blockSizes, sampleRates });

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
