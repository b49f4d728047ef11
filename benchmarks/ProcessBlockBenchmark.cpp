// processBlock cost per sample frame, next to a plain copy of the same buffers.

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

    enum Scenario : int64_t { neutral, busyGate, pitchShift, timeStretch, grainCloud, everything };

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
            if (scenario == busyGate || scenario == everything)
            {
                pattern.steps.set (i, (float) ((i * 7) % 3) * 0.5f);
                pattern.widthSteps.set (i, (float) (i % 4) * 0.5f);
                pattern.panSteps.set (i, (i % 2) ? 0.7f : -0.7f);
            }
            if (scenario == pitchShift || scenario == everything)
                pattern.pitchSteps.set (i, 7.0f);
            if (scenario == timeStretch || scenario == everything)
                pattern.timeSteps.set (i, 1.0f);
            if (scenario == grainCloud || scenario == everything)
                pattern.grainSteps.set (i, 1.0f);
        }
        return pattern;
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

        storeEverywhere (processor, patternFor (scenario));
        setParameter (processor, ParameterIds::sidechainEnabled, scenario == everything ? 1.0f : 0.0f);
        setParameter (processor, ParameterIds::stepSequencerEnabled, scenario == busyGate || scenario == everything ? 1.0f : 0.0f);
        setParameter (processor, ParameterIds::stepTimeDivision, 1.0f);
        setParameter (processor, ParameterIds::swing, 0.6f);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.3f * (float) std::sin (0.05 * i + ch));

        // Fill the engines' rings before measuring.
        for (int warm = 0; warm < (int) (sampleRate * 4.0) / blockSize; ++warm)
        {
            processor.processBlock (buffer, midi);
            transport.seconds += blockSize / sampleRate;
        }

        for (auto _ : state)
        {
            processor.processBlock (buffer, midi);
            transport.seconds += blockSize / sampleRate;
            benchmark::ClobberMemory();
        }

        const auto frames = (double) state.iterations() * blockSize;
        state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["core_share"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void copyBaseline (benchmark::State& state)
    {
        const auto blockSize = (int) state.range (0);
        juce::AudioBuffer<float> source (2, blockSize), destination (2, blockSize);
        source.clear();
        for (auto _ : state)
        {
            for (int ch = 0; ch < 2; ++ch)
                destination.copyFrom (ch, 0, source, ch, 0, blockSize);
            benchmark::DoNotOptimize (destination.getWritePointer (0));
            benchmark::ClobberMemory();
        }
        state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize * 1.0e-9,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK (copyBaseline)->Arg (32)->Arg (128)->Arg (512);
BENCHMARK (processBlockBenchmark)
    ->ArgNames ({ "scenario", "block", "rate" })
    ->ArgsProduct ({ { neutral, busyGate, pitchShift, timeStretch, grainCloud, everything }, { 32, 128, 512 }, { 48000 } });

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
