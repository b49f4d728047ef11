#include "Engine/GrainEngine.h"
#include "Engine/PitchEngine.h"
#include "Engine/RestingLanes.h"
#include "Engine/StepSequencer.h"
#include "Engine/TimeEngine.h"
#include "Patterns/LaneSnapshot.h"

#include "Signals.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    constexpr double bpm = 123.0;
    constexpr int maxBlock = 480;

    // The step sequencer and the three look-back engines, driven as the audio
    // callback drives them for one player. The shortcut chain asks RestingLanes
    // first; the full chain always runs every engine's own process.
    struct Chain
    {
        std::unique_ptr<StepSequencer> sequencer = std::make_unique<StepSequencer>();
        PitchEngine pitch;
        TimeEngine time;
        GrainEngine grain;
        bool shortcut = false;
        int shortcutBlocks = 0;

        void prepare (double rate, int channels)
        {
            sequencer->setSampleRate (rate);
            sequencer->setTempo (bpm);
            sequencer->setCycleBeats (4.0);
            sequencer->setSwing (0.58f);
            pitch.prepare (rate, maxBlock, channels);
            time.prepare (rate, maxBlock, channels);
            grain.prepare (rate, channels < 2 ? 1 : 2);
        }

        void load (const LaneSnapshot& snapshot)
        {
            sequencer->assignSnapshot (0, snapshot);
            sequencer->commitMailboxes();
        }

        void reset()
        {
            pitch.reset();
            time.reset();
            grain.reset();
        }

        bool render (juce::AudioBuffer<float>& buffer, double position, bool advance, bool silent)
        {
            sequencer->rephase (0, position, bpm);
            PlayerState state;
            const bool valid = sequencer->getPlayerState (0, state);
            const auto swing = sequencer->getSwing();
            const LaneSnapshot* snapshot = valid ? state.snapshot : nullptr;

            if (shortcut && valid && RestingLanes::rest (state, pitch, time, grain))
            {
                ++shortcutBlocks;
                return RestingLanes::record (pitch, time, grain, buffer, bpm, 4, 4, &silent);
            }

            pitch.process (buffer, snapshot, state.phase, state.cycleLength, state.cellCount, swing, 0.9f, bpm, 4, 4,
                           advance, &silent, state.summary);
            UpstreamRecording upstream { pitch.getRecording(), pitch.leftLastBlockUntouched() };
            time.process (buffer, snapshot, state.phase, state.cycleLength, state.cellCount, swing, 0.9f, bpm, 4, 4,
                          advance, &silent, &upstream, state.summary);
            upstream.blockAsRecorded = upstream.blockAsRecorded && time.leftLastBlockUntouched();
            return grain.renderLane (buffer.getWritePointer (0), buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr,
                                     buffer.getNumSamples(), valid ? state : PlayerState {}, swing, 0.9f, advance, &upstream)
                   && upstream.blockAsRecorded;
        }
    };

    LaneSnapshot neutralSnapshot()
    {
        LaneSnapshot snapshot;
        snapshot.stepCount = 8;
        return snapshot;
    }

    LaneSnapshot engagedSnapshot (int lane)
    {
        auto snapshot = neutralSnapshot();
        for (int cell = 1; cell < 8; cell += 2)
        {
            if (lane == 0)
                snapshot.pitch[cell] = 7.0f;
            else if (lane == 1)
                snapshot.time[cell] = 0.2f;
            else
                snapshot.grain[cell] = 0.7f;
        }
        return snapshot;
    }
}

// A patch whose pitch, time and grain lanes rest takes a shortcut that only
// records. It must leave the same samples and the same engine state as every
// engine's own process, through engagement and release of each lane (fades
// still in flight when the lane rests again), silence, a stopped clock with
// grains fading out, loops and seeks of the transport, odd block sizes and
// sample-rate changes.
TEST (RestingLanes, ShortcutMatchesEveryEngineProcessing)
{
    const int blockSizes[] = { 128, 1, 37, 480, 5, 256, 97, 2, 64, 333 };
    // At 8 kHz the rings wrap within the run.
    const double rates[] = { 48000.0, 44100.0, 8000.0, 96000.0 };

    for (const int channels : { 2, 1 })
    {
        Chain shortcut, full;
        shortcut.shortcut = true;
        int engagedBlocks = 0;
        std::mt19937 rng (11);
        juce::AudioBuffer<float> a (channels, maxBlock), b (channels, maxBlock);

        for (const double rate : rates)
        {
            shortcut.prepare (rate, channels);
            full.prepare (rate, channels);
            double position = 3.0;

            for (int round = 0; round < 900; ++round)
            {
                const int phase = round % 150;

                // Each lane engages in turn and rests again while it still fades.
                if (phase == 0 || phase == 40 || phase == 100)
                {
                    shortcut.load (neutralSnapshot());
                    full.load (neutralSnapshot());
                }
                else if (phase == 20 || phase == 60 || phase == 120)
                {
                    const auto engaged = engagedSnapshot ((round / 150) % 3);
                    shortcut.load (engaged);
                    full.load (engaged);
                }

                // Loops jump back without a reset; a seek resets the engines.
                if (round % 97 == 50)
                    position = 3.0;
                if (round % 211 == 105)
                {
                    position += 20.0;
                    shortcut.reset();
                    full.reset();
                }

                // The clock stops for a while; grains fade out when it does.
                const bool advance = phase < 80 || phase >= 95;
                if (phase == 80)
                {
                    shortcut.grain.requestFadeOut();
                    full.grain.requestFadeOut();
                }

                const int length = blockSizes[round % 10];
                a.setSize (channels, length, false, false, true);
                b.setSize (channels, length, false, false, true);
                const bool silent = phase >= 130 && phase < 140;
                if (silent)
                    a.clear();
                else
                    Signals::fillNoise (a, rng);
                b.makeCopyOf (a, true);

                const bool untouchedA = shortcut.render (a, position, advance, silent);
                const bool untouchedB = full.render (b, position, advance, silent);
                if (advance)
                    position += length / rate;

                ASSERT_EQ (untouchedA, untouchedB) << "round " << round;
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < length; ++i)
                        ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "round " << round << " channel " << ch << " sample " << i;

                ASSERT_EQ (shortcut.pitch.getLatency(), full.pitch.getLatency()) << "round " << round;
                ASSERT_EQ (shortcut.pitch.getRecording().end, full.pitch.getRecording().end) << "round " << round;
                ASSERT_EQ (shortcut.pitch.leftLastBlockUntouched(), full.pitch.leftLastBlockUntouched()) << "round " << round;
                ASSERT_EQ (shortcut.time.getLatency(), full.time.getLatency()) << "round " << round;
                ASSERT_EQ (shortcut.time.isReady(), full.time.isReady()) << "round " << round;
                ASSERT_EQ (shortcut.time.leftLastBlockUntouched(), full.time.leftLastBlockUntouched()) << "round " << round;
                ASSERT_EQ (shortcut.grain.getWriteCount(), full.grain.getWriteCount()) << "round " << round;
                ASSERT_EQ (shortcut.grain.getActiveCount(), full.grain.getActiveCount()) << "round " << round;
                ASSERT_EQ (shortcut.grain.isIdle(), full.grain.isIdle()) << "round " << round;

                if (! untouchedB)
                    ++engagedBlocks;
            }
        }

        // Both paths were taken, each many times.
        EXPECT_GT (shortcut.shortcutBlocks, 500) << channels << " channels";
        EXPECT_GT (engagedBlocks, 500) << channels << " channels";
    }
}
