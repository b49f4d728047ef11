/*
 * Renders known signals through a GateWidthPanEngine driven by a StepSequencer and checks the
 * result against worked-out gains, the untouched input or a second engine. Rig owns one of each at
 * the same sample rate; a test loads a pattern into a player, re-phases that player for each
 * block, and the engine then processes the audio in place. Gain, width and pan carry over between
 * blocks inside the engine, so tests that need settled values at sample 0 call snapToPlayer first.
 */
#include "Engine/GateWidthPanEngine.h"
#include "Engine/StepSequencer.h"

#include "AllocationCounter.h"

#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int rampLength = 48; // 1 ms at 48 kHz

    // 175.78125 BPM in 4/4 makes a bar of exactly 65,536 samples at 48 kHz, so
    // block starts and cell boundaries are exact in single precision.
    constexpr double exactBpm = 175.78125;
    constexpr int exactBar = 65536;

    struct Rig
    {
        std::unique_ptr<StepSequencer> sequencer = std::make_unique<StepSequencer>();
        GateWidthPanEngine engine;

        explicit Rig (double bpm, float swing = 0.5f)
        {
            sequencer->setSampleRate (rate);
            sequencer->setTempo (bpm);
            sequencer->setCycleBeats (4.0);
            sequencer->setSwing (swing);
            engine.prepare (rate);
        }

        // The commit follows at once, so the new pattern applies from the next block, even when a
        // test swaps patterns halfway through a run.
        void load (int player, const LaneSnapshot& snapshot)
        {
            sequencer->assignSnapshot (player, snapshot);
            sequencer->commitMailboxes();
        }

        // Renders like the audio callback while playing: the player is
        // re-phased from the transport position at the start of every block.
        void render (juce::AudioBuffer<float>& buffer, int blockSize, double bpm, double startSeconds = 0.0)
        {
            for (int done = 0; done < buffer.getNumSamples(); done += blockSize)
            {
                const int length = std::min (blockSize, buffer.getNumSamples() - done);
                // The view points into the caller's samples, so the output lands in buffer itself.
                // The last block takes what is left: 12,000 samples in blocks of 441 end with one
                // of 93.
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), done, length);
                sequencer->rephase (0, startSeconds + done / rate, bpm);
                engine.process (view, *sequencer, 0);
            }
        }
    };

    // Steps beyond the list keep the snapshot's defaults, gate 1, width 1 and pan 0, so an empty
    // list gives a neutral pattern.
    LaneSnapshot gateSnapshot (std::initializer_list<float> gates, int steps = 16)
    {
        LaneSnapshot snapshot;
        snapshot.stepCount = steps;
        int i = 0;

        for (float gate : gates)
            snapshot.gate[i++] = gate;

        return snapshot;
    }

    void expectIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << " sample " << i;
    }
}

TEST (GateWidthPanEngine, GateStepsRampOverExactlyOneMillisecond)
{
    Rig rig (exactBpm);
    const float levels[] = { 1.0f, 0.0f, 0.5f, 0.25f, 1.0f };
    rig.load (0, gateSnapshot ({ 1.0f, 0.0f, 0.5f, 0.25f, 1.0f }));

    // 4,096 samples a cell is eight blocks of 512, so here every gate change falls on a block
    // start.
    const int cell = exactBar / 16;
    auto buffer = Signals::constantBuffer (2, cell * 5, 1.0f);
    rig.render (buffer, 512, exactBpm);

    for (int k = 0; k < 5; ++k)
    {
        const float previous = k == 0 ? 1.0f : levels[k - 1];

        for (int j = 0; j < cell; ++j)
        {
            // The first sample of a ramp still has the old level. From 1 down to 0, j = 12 gives 1
            // - 12 / 48 = 0.75, and from j = 48 on the target holds.
            const float expected = previous + (levels[k] - previous) * (float) std::min (j, rampLength) / rampLength;
            const int index = k * cell + j;
            ASSERT_NEAR (buffer.getSample (0, index), expected, 1.0e-6f) << "cell " << k << " sample " << j;
            ASSERT_EQ (buffer.getSample (1, index), buffer.getSample (0, index));
        }
    }

    // The target is reached on the 49th sample after the change, not before.
    EXPECT_GT (buffer.getSample (0, cell + rampLength - 1), 0.0f);
    EXPECT_EQ (buffer.getSample (0, cell + rampLength), 0.0f);
}

TEST (GateWidthPanEngine, StepLevelsAtOneHundredTwentyBpmAndMix)
{
    struct Case { float mix; float gateLevel; };
    // Mix blends the gate towards 1, as 1 - mix * (1 - gate): a closed gate at mix 0.25 leaves
    // 0.75.
    const Case cases[] = { { 1.0f, 0.0f }, { 0.25f, 0.75f }, { 0.5f, 0.5f } };

    for (const auto& c : cases)
    {
        Rig rig (120.0);
        rig.engine.setMix (c.mix);
        rig.load (0, gateSnapshot ({ 1.0f, 0.0f }));

        // 96,000-sample bar: 6,000 samples per cell.
        auto buffer = Signals::constantBuffer (2, 12000, 1.0f);
        // 441 does not divide 6,000, so the gate closes 267 samples into the fourteenth block and
        // the engine must find the edge inside it.
        rig.render (buffer, 441, 120.0);

        EXPECT_FLOAT_EQ (buffer.getSample (0, 3000), 1.0f) << c.mix;
        EXPECT_NEAR (buffer.getSample (0, 6000 + 100), c.gateLevel, 1.0e-6f) << c.mix;
        EXPECT_NEAR (buffer.getSample (1, 11999), c.gateLevel, 1.0e-6f) << c.mix;
        EXPECT_FLOAT_EQ (rig.engine.getGain(), c.gateLevel);
    }
}

TEST (GateWidthPanEngine, NeutralOrUnmixedLanesAreBitExact)
{
    LaneSnapshot busy;
    busy.stepCount = 16;

    // Cycles of 3, 5 and 4 steps keep the three lanes from moving together: step 4 has gate 0.5,
    // width 2 and pan -1.
    for (int i = 0; i < LaneSnapshot::maxSteps; ++i)
    {
        busy.gate[i] = (float) (i % 3) * 0.5f;
        busy.width[i] = (float) (i % 5) * 0.5f;
        busy.pan[i] = (float) (i % 4) * 0.5f - 1.0f;
    }

    struct Case { const char* name; LaneSnapshot snapshot; float mix; float swing; int channels; };
    const Case cases[] = {
        { "neutral, mix 1", LaneSnapshot(), 1.0f, 0.5f, 2 },
        { "neutral, mix 1, swung", LaneSnapshot(), 1.0f, 1.0f, 2 },
        { "neutral, mix 1, mono", LaneSnapshot(), 1.0f, 0.0f, 1 },
        { "busy, mix 0", busy, 0.0f, 0.5f, 2 },
        { "busy, mix 0, swung", busy, 0.0f, 0.8f, 2 },
        { "busy, mix 0, four channels", busy, 0.0f, 0.5f, 4 },
        { "busy, mix 0, mono", busy, 0.0f, 0.5f, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (120.0, c.swing);
        rig.engine.setMix (c.mix);
        rig.load (0, c.snapshot);

        const auto input = Signals::noiseBuffer (c.channels, 30000, 42);
        auto output = input;
        rig.render (output, 512, 120.0);
        expectIdentical (output, input);
    }
}

TEST (GateWidthPanEngine, WidthAndPanShapeTheImage)
{
    // The expected gains are the cosine and sine of (pan + 1) * pi / 4, divided by the larger so
    // that the louder side stays at 1. Pan 0.5 gives the angle 3 * pi / 8, so left is cos / sin =
    // 0.4142 and right is 1.
    EXPECT_FLOAT_EQ (equalPowerPan (-1.0f, 2).left, 1.0f);
    EXPECT_FLOAT_EQ (equalPowerPan (-1.0f, 2).right, 0.0f);
    EXPECT_EQ (equalPowerPan (0.0f, 2).left, 1.0f);
    EXPECT_EQ (equalPowerPan (0.0f, 2).right, 1.0f);
    EXPECT_NEAR (equalPowerPan (0.5f, 2).left, 1.0 / std::tan (3.0 * juce::MathConstants<double>::pi / 8.0), 1.0e-4);
    EXPECT_FLOAT_EQ (equalPowerPan (0.5f, 2).right, 1.0f);
    EXPECT_FLOAT_EQ (equalPowerPan (1.0f, 2).left, 0.0f);
    EXPECT_FLOAT_EQ (equalPowerPan (-7.0f, 2).right, 0.0f);
    EXPECT_FLOAT_EQ (equalPowerPan (1.0f, 1).left, 1.0f);

    struct Case { const char* name; float width; float pan; float inLeft; float inRight; float outLeft; float outRight; };
    // Width scales the side signal, (left - right) / 2. At width 2 the input 1, 0 has mid 0.5 and
    // side 1, which makes 1.5 and -0.5; scaling by 2 / 3 brings the peak back to 1 and gives 1 and
    // -1 / 3.
    const Case cases[] = {
        { "width 2 keeps the one-sided peak", 2.0f, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f / 3.0f },
        { "width 0 collapses to mid", 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f },
        { "hard left silences right", 1.0f, -1.0f, 0.5f, 0.5f, 0.5f, 0.0f },
        { "half right", 1.0f, 0.5f, 0.5f, 0.5f, 0.5f * 0.41421356f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (120.0);
        LaneSnapshot snapshot;
        for (int i = 0; i < LaneSnapshot::maxSteps; ++i)
        {
            snapshot.width[i] = c.width;
            snapshot.pan[i] = c.pan;
        }
        rig.load (0, snapshot);
        // Without the snap, width and pan would still be at 1 and 0 at sample 0, where the first
        // checks look.
        rig.engine.snapToPlayer (*rig.sequencer, 0, 2);

        juce::AudioBuffer<float> buffer (2, 256);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), c.inLeft, 256);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (1), c.inRight, 256);
        rig.render (buffer, 256, 120.0);

        EXPECT_NEAR (buffer.getSample (0, 0), c.outLeft, 1.0e-4f);
        EXPECT_NEAR (buffer.getSample (1, 0), c.outRight, 1.0e-4f);
        EXPECT_NEAR (buffer.getSample (0, 255), c.outLeft, 1.0e-4f);
        EXPECT_NEAR (buffer.getSample (1, 255), c.outRight, 1.0e-4f);
    }

    // A mono buffer ignores width and pan but keeps the gate.
    Rig mono (120.0);
    LaneSnapshot snapshot;
    for (int i = 0; i < LaneSnapshot::maxSteps; ++i)
    {
        snapshot.gate[i] = 0.5f;
        snapshot.width[i] = 0.0f;
        snapshot.pan[i] = 1.0f;
    }
    mono.load (0, snapshot);
    mono.engine.snapToPlayer (*mono.sequencer, 0, 1);
    auto buffer = Signals::constantBuffer (1, 128, 0.8f);
    mono.render (buffer, 128, 120.0);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 127), 0.4f);
    // Width and pan read back as neutral, not as the 0 and 1 loaded above: on one channel the
    // engine does not take them over.
    EXPECT_FLOAT_EQ (mono.engine.getPan(), 0.0f);
    EXPECT_FLOAT_EQ (mono.engine.getWidth(), 1.0f);
}

TEST (GateWidthPanEngine, HeldClockHoldsTheCellSteadily)
{
    // The held position lies 10 samples before the open cell 0 ends: a block
    // that advanced through it and was re-phased every block would chop.
    Rig rig (exactBpm);
    rig.load (0, gateSnapshot ({ 1.0f, 0.0f }));
    const double heldSeconds = (exactBar / 16 - 10) / rate;

    for (int block = 0; block < 6; ++block)
    {
        auto buffer = Signals::constantBuffer (2, 512, 1.0f);
        rig.sequencer->rephase (0, heldSeconds, exactBpm);
        const float heldPhase = rig.sequencer->getPhase (0);
        // false leaves the phase where rephase put it. A 512-sample block that advanced would
        // cross the cell edge after 10 samples and start to close the gate.
        rig.engine.process (buffer, *rig.sequencer, 0, false);

        EXPECT_EQ (rig.sequencer->getPhase (0), heldPhase);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (0, i), 1.0f) << "block " << block << " sample " << i;
    }

    // A closed cell at the held position stays closed, after one ramp down.
    Rig closed (exactBpm);
    closed.load (0, gateSnapshot ({ 0.0f, 1.0f }));
    for (int block = 0; block < 6; ++block)
    {
        auto buffer = Signals::constantBuffer (2, 512, 1.0f);
        closed.sequencer->rephase (0, heldSeconds, exactBpm);
        closed.engine.process (buffer, *closed.sequencer, 0, false);

        // A new engine starts at gain 1, so block 0 spends 48 samples ramping down. Later blocks
        // must be silent from sample 0, which shows that the gain carried over and no ramp began
        // again.
        const int from = block == 0 ? rampLength : 0;
        for (int i = from; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (0, i), 0.0f) << "block " << block << " sample " << i;
    }
}

TEST (GateWidthPanEngine, SplitBlockRampsAcrossTheSeam)
{
    Rig rig (120.0);
    LaneSnapshot silent;
    for (int i = 0; i < LaneSnapshot::maxSteps; ++i)
        silent.gate[i] = 0.0f;
    rig.load (0, LaneSnapshot());
    rig.load (1, silent);

    auto buffer = Signals::constantBuffer (2, 512, 1.0f);
    // A plain blend would leave a gain of 0.00005, and the exact zero checks below would fail.
    rig.engine.setMix (0.99995f); // counts as 1 in the split form
    rig.engine.beginSplit();
    rig.sequencer->rephase (0, 0.0, 120.0);
    rig.engine.processSplitSegment (buffer, 0, 100, *rig.sequencer, 0);
    // Player 1 takes over at sample 100 of the bar, so it is phased there. Player 0's gain of 1
    // carries across the seam, and the ramp runs from sample 100 to 148.
    rig.sequencer->rephase (1, 100.0 / rate, 120.0);
    rig.engine.processSplitSegment (buffer, 100, 412, *rig.sequencer, 1);
    rig.engine.endSplit();

    EXPECT_EQ (buffer.getSample (0, 99), 1.0f);
    for (int j = 0; j <= rampLength; ++j)
        ASSERT_NEAR (buffer.getSample (1, 100 + j), 1.0f - (float) j / rampLength, 1.0e-6f) << j;
    EXPECT_EQ (buffer.getSample (0, 511), 0.0f);
    EXPECT_EQ (rig.engine.getGain(), 0.0f);

    // Player 1's phase moved on by its segment.
    EXPECT_NEAR (rig.sequencer->getPhase (1), 512.0 / 96000.0, 1.0e-7);
}

TEST (GateWidthPanEngine, SnapPrepareAndSettersClamp)
{
    Rig rig (120.0);
    rig.engine.setMix (0.25f);
    rig.load (0, gateSnapshot ({ 0.0f }));
    // The snap uses the step at the player's present phase, step 0 here, with the mix applied:
    // gate 0 at mix 0.25 gives 0.75.
    rig.engine.snapToPlayer (*rig.sequencer, 0, 2);
    EXPECT_FLOAT_EQ (rig.engine.getGain(), 0.75f);

    // After the snap the first block has no ramp.
    auto buffer = Signals::constantBuffer (2, 64, 1.0f);
    rig.render (buffer, 64, 120.0);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.75f);

    // Values out of range come back as the nearest end; a NaN mix, which has none, becomes 1.
    rig.engine.setGain (3.0f);
    rig.engine.setPan (-2.0f);
    rig.engine.setWidth (5.0f);
    EXPECT_EQ (rig.engine.getGain(), 1.0f);
    EXPECT_EQ (rig.engine.getPan(), -1.0f);
    EXPECT_EQ (rig.engine.getWidth(), 2.0f);
    rig.engine.setMix (std::nanf (""));
    EXPECT_EQ (rig.engine.getMix(), 1.0f);

    rig.engine.prepare (0.0);
    rig.engine.prepare (-48000.0);
    rig.engine.prepare (std::numeric_limits<double>::infinity());
    EXPECT_EQ (rig.engine.getSampleRate(), rate);
    EXPECT_EQ (rig.engine.getGain(), 1.0f); // unchanged by the ignored calls
    // An accepted rate resets pan and width from -1 and 2 to neutral. The ramp time stays 1 ms,
    // which at 96 kHz is 96 samples instead of 48.
    rig.engine.prepare (768000.0);
    EXPECT_EQ (rig.engine.getSampleRate(), 768000.0);
    rig.engine.prepare (96000.0);
    EXPECT_EQ (rig.engine.getSampleRate(), 96000.0);
    EXPECT_EQ (rig.engine.getGain(), 1.0f);
    EXPECT_EQ (rig.engine.getPan(), 0.0f);
    EXPECT_EQ (rig.engine.getWidth(), 1.0f);
    EXPECT_DOUBLE_EQ (rig.engine.getRampTime(), 0.001);

    // Empty buffers are left alone.
    juce::AudioBuffer<float> empty (2, 0);
    rig.engine.process (empty, *rig.sequencer, 0);
}

TEST (GateWidthPanEngine, RenderingDoesNotAllocate)
{
    Rig rig (120.0, 0.7f);
    LaneSnapshot snapshot;
    for (int i = 0; i < LaneSnapshot::maxSteps; ++i)
    {
        snapshot.gate[i] = (float) (i % 2);
        snapshot.width[i] = 1.5f;
        snapshot.pan[i] = 0.3f;
    }
    rig.load (0, snapshot);
    auto buffer = Signals::noiseBuffer (2, 4096, 42);

    // Rig, pattern and buffer are built before arming because building them allocates. Nothing
    // that allocates may go between arm and disarm.
    AllocationCounter::arm();
    rig.render (buffer, 512, 120.0);
    rig.engine.beginSplit();
    rig.engine.processSplitSegment (buffer, 0, 4096, *rig.sequencer, 0);
    rig.engine.endSplit();
    EXPECT_EQ (AllocationCounter::disarm(), 0u);
}

// A pattern at gate 1, width 1 and pan 0 everywhere takes a shortcut that
// leaves the block alone; one with an unreadable gate in a cell sounds the
// same but takes the full path. Both must give the same samples, values and
// phases through ramps still in flight, mixes that do not blend to exactly 1,
// swing and a held clock.
TEST (GateWidthPanEngine, UnityPatternShortcutMatchesTheFullPath)
{
    struct Case { float mix; float swing; };
    const Case cases[] = { { 1.0f, 0.5f }, { 0.3f, 0.5f }, { 0.7f, 0.62f }, { 0.0f, 0.5f } };
    // Block sizes repeat every 6 rounds, held clocks every 7 and patterns every 9, so the
    // combinations recur after 126 rounds, or 19,047 samples; a run of 40,000 goes through them
    // twice.
    const int blockSizes[] = { 256, 37, 128, 5, 1, 480 };

    LaneSnapshot moving = gateSnapshot ({ 0.25f, 1.0f, 0.5f, 0.0f });
    moving.width[1] = 1.6f;
    moving.pan[2] = -0.4f;
    LaneSnapshot unity = gateSnapshot ({});
    LaneSnapshot unityFullPath = unity;
    // At swing 0.5 step 9 starts at sample 36,864 of 40,000, so the NaN gate itself is played and
    // has to sound like 1.
    unityFullPath.gate[9] = std::numeric_limits<float>::quiet_NaN();

    for (const auto& c : cases)
    {
        Rig shortcut (exactBpm, c.swing), full (exactBpm, c.swing);
        shortcut.engine.setMix (c.mix);
        full.engine.setMix (c.mix);

        auto a = Signals::noiseBuffer (2, 40000, 7);
        auto b = Signals::noiseBuffer (2, 40000, 7);
        int done = 0;

        for (int round = 0; done < a.getNumSamples(); ++round)
        {
            // A moving pattern now and then, switched back to unity mid-ramp.
            if (round % 9 == 0)
            {
                shortcut.load (0, moving);
                full.load (0, moving);
            }
            else if (round % 9 == 2)
            {
                // Rounds 9 and 10 hold only 5 and 1 samples, so at round 11 unity returns 6
                // samples into a 48-sample ramp.
                shortcut.load (0, unity);
                full.load (0, unityFullPath);
            }

            const int length = std::min (blockSizes[round % 6], a.getNumSamples() - done);
            // Held rounds use up audio too, and the next rephase starts from done, so both rigs
            // skip the held stretch alike.
            const bool advance = round % 7 != 3;
            juce::AudioBuffer<float> viewA (a.getArrayOfWritePointers(), 2, done, length);
            juce::AudioBuffer<float> viewB (b.getArrayOfWritePointers(), 2, done, length);
            shortcut.sequencer->rephase (0, done / rate, exactBpm);
            full.sequencer->rephase (0, done / rate, exactBpm);
            shortcut.engine.process (viewA, *shortcut.sequencer, 0, advance);
            full.engine.process (viewB, *full.sequencer, 0, advance);
            done += length;

            // The carried state is compared after every block, so a difference is caught in the
            // round where it starts, even if it is not yet heard.
            ASSERT_EQ (shortcut.sequencer->getPhase (0), full.sequencer->getPhase (0)) << "round " << round;
            ASSERT_EQ (shortcut.engine.getGain(), full.engine.getGain()) << "round " << round;
            ASSERT_EQ (shortcut.engine.getWidth(), full.engine.getWidth()) << "round " << round;
            ASSERT_EQ (shortcut.engine.getPan(), full.engine.getPan()) << "round " << round;
        }

        expectIdentical (a, b);
    }
}
