/*
 * Puts a processor into one of several fixed patches and supplies what a host would: a transport,
 * an input signal and the work between blocks. A caller runs setUp() once, then for each block
 * fills the buffer, processes it, advances the transport and calls afterBlock(). Random seeds are
 * fixed and time is counted in samples rather than read from a clock, so a repeated run with the
 * same rate and block sizes gets the same input and the same actions at the same blocks.
 */
#include "ProcessingScenarios.h"

#include "Processor/Parameters.h"

#include <cmath>

namespace ProcessingScenarios
{
    namespace
    {
        // The value is normalised, from 0 to 1, not in the parameter's own units.
        void setParameter (TrellumAudioProcessor& p, const char* id, float value)
        {
            p.getParameterState().getParameter (id)->setValueNotifyingHost (value);
        }

        // Fills all 32 slots alike, so the choice of active slot does not change what plays.
        void storeEverywhere (TrellumAudioProcessor& p, const VolumePattern& pattern)
        {
            for (int slot = 0; slot < 32; ++slot)
            {
                p.getPatternLibrary().setPattern (slot, pattern);
                // The bank is given the library's entry, so the library has to be written first.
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
                    // The three lanes repeat at different lengths: steps run 0, 0.5, 1, widths run
                    // 0, 0.5, 1, 1.5, and pans alternate between -0.7 and 0.7. The combination
                    // therefore recurs only after 12 steps.
                    pattern.steps.set (i, (float) ((i * 7) % 3) * 0.5f);
                    pattern.widthSteps.set (i, (float) (i % 4) * 0.5f);
                    pattern.panSteps.set (i, (i % 2) ? 0.7f : -0.7f);
                }
                // The single-effect scenarios each fill one of these three lanes, and the
                // everything-on patch fills them all. The neutral scenario leaves the pattern as
                // constructed.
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
                // Comes last, since it works on the values just set together with the pattern's
                // length.
                pattern.liveRandom.sanitise (pattern.length);
            }
            return pattern;
        }

        // Truncates to whole samples but never returns less than 1, so a period always moves
        // forward. A quarter of a second at 48000 Hz gives 12000.
        juce::int64 samplesIn (double seconds, double sampleRate) noexcept
        {
            return juce::jmax ((juce::int64) 1, (juce::int64) (seconds * sampleRate));
        }
    }

    const char* nameOf (Scenario scenario) noexcept
    {
        switch (scenario)
        {
            case neutral: return "neutral";
            case factoryPreset: return "factory preset, sequencer on";
            case pitchUp7: return "pitch +7";
            case timeFull: return "time 1.0";
            case grainFull: return "grain amount 1";
            case everything: return "everything on";
            case liveRandom: return "live random every bar";
            // Listed instead of a default case, so a compiler can warn when a new scenario has no
            // name. The count and values outside the enum end up with the empty string.
            case numScenarios: break;
        }
        return "";
    }

    void setUp (TrellumAudioProcessor& processor, Scenario scenario)
    {
        // The conditions are tested left to right, so only factory presets tagged for the
        // sequencer are loaded, and one that fails to load makes the search move on to the next.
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

        // Set after the patterns or preset are in place, so these switches win over whatever a
        // loaded preset brought. The factory preset keeps its own step division and swing.
        const bool sequenced = scenario == factoryPreset || scenario == everything || scenario == liveRandom;
        setParameter (processor, ParameterIds::stepSequencerEnabled, sequenced ? 1.0f : 0.0f);
        setParameter (processor, ParameterIds::sidechainEnabled, scenario == everything ? 1.0f : 0.0f);
        if (scenario != factoryPreset)
        {
            setParameter (processor, ParameterIds::stepTimeDivision, 1.0f);
            setParameter (processor, ParameterIds::swing, 0.6f);
        }
    }

    juce::Optional<juce::AudioPlayHead::PositionInfo> Transport::getPosition() const
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { numerator, denominator });
        info.setIsPlaying (playing);
        // Quarter notes since the start: 1.5 seconds at 120 BPM is 1.5 * 120 / 60 = 3. The whole
        // elapsed time is converted at the current tempo, so changing bpm midway makes the
        // position jump.
        info.setPpqPosition (seconds * bpm / 60.0);
        return info;
    }

    void Transport::advance (int numSamples, double sampleRate) noexcept
    {
        if (playing)
            seconds += numSamples / sampleRate;
    }

    SourceSignal::SourceSignal (double sampleRate, int channels, float peak)
        : samples (channels, (int) sampleRate)
    {
        // A fixed seed gives the same noise on each run. The generator runs on from one channel to
        // the next, so their noise differs.
        juce::Random random (1);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples.getNumSamples(); ++i)
            {
                const auto t = i / sampleRate;
                // The channel number shifts the first tone's phase in radians, so the channels are
                // not identical. The weights 0.6, 0.3 and 0.1 add up to 1, which keeps the signal
                // within peak.
                const auto tone = 0.6 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t + ch)
                                  + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 1375.0 * t);
                samples.setSample (ch, i, peak * (float) (tone + 0.1 * (random.nextFloat() * 2.0f - 1.0f)));
            }
    }

    SourceSignal::SourceSignal (double sampleRate, int channels, Scenario scenario)
        : SourceSignal (sampleRate, channels, scenario == everything ? 1.6f : 0.5f)
    {
    }

    void SourceSignal::fill (juce::AudioBuffer<float>& buffer) noexcept
    {
        const auto n = buffer.getNumSamples();
        // A block that no longer fits restarts the loop instead of being split. At 48000 Hz with
        // blocks of 512, 93 blocks reach 47616, and the last 384 samples are skipped. A block must
        // not be longer than the stored second.
        if (position + n > samples.getNumSamples())
            position = 0;
        // Channels of the buffer beyond those of the source are left untouched.
        for (int ch = 0; ch < juce::jmin (buffer.getNumChannels(), samples.getNumChannels()); ++ch)
            buffer.copyFrom (ch, 0, samples, ch, position, n);
        position += n;
    }

    // Members are initialised in the order of their declaration, so the first due times are
    // computed before the periods exist and must not be derived from them. Both actions first fall
    // due after one full period.
    HostActions::HostActions (TrellumAudioProcessor& p, Scenario scenario, double sampleRate) noexcept
        : processor (p),
          toggleBypass (scenario == everything),
          pollLiveRandom (scenario == liveRandom),
          nextToggle (samplesIn (0.25, sampleRate)),
          nextPoll (samplesIn (0.1, sampleRate)),
          togglePeriod (samplesIn (0.25, sampleRate)),
          pollPeriod (samplesIn (0.1, sampleRate))
    {
    }

    void HostActions::afterBlock (int numSamples)
    {
        elapsed += numSamples;
        if (toggleBypass && elapsed >= nextToggle)
        {
            // Counted from the due time, not from elapsed, so rounding up to block ends does not
            // accumulate. At 48000 Hz with blocks of 512, the toggle due at 12000 runs at 12288,
            // and the one due at 24000 runs at 24064. A call makes at most one toggle.
            nextToggle += togglePeriod;
            bypassOn = ! bypassOn;
            // This is the call a host makes to change a value; setValueNotifyingHost() is for
            // changes that the plug-in reports to the host.
            processor.getParameterState().getParameter (ParameterIds::globalBypass)->setValue (bypassOn ? 1.0f : 0.0f);
        }
        if (pollLiveRandom && elapsed >= nextPoll)
        {
            nextPoll += pollPeriod;
            processor.pollLiveRandom();
        }
    }
}
