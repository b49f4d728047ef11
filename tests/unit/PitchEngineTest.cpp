/*
 * Drives PitchEngine with generated sines and noise and checks what comes back: exact samples,
 * estimated frequency, the largest jump between neighbouring samples, or the latency and ring
 * figures. Most of the shifting tests go through render, which feeds one engine block by block and
 * carries the clock phase between blocks; the others call process directly where they need a fixed
 * phase, odd block sizes or bad arguments. An engine keeps its recording and fade state between
 * calls, so prepare comes first and successive renders on one engine continue from each other.
 */
#include "Engine/PitchEngine.h"
#include "Patterns/LaneSnapshot.h"

#include "AllocationCounter.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Cells past the end of the list keep whatever LaneSnapshot gives them by default, and stepCount
// tells the engine how many are in use. Nothing checks the list against the size of the pitch
// array, so it must fit; the longest list used here has 16 cells.
LaneSnapshot pitchPattern (std::initializer_list<float> cells)
{
    LaneSnapshot s;
    s.stepCount = (int) cells.size();
    int i = 0;

    for (float v : cells)
        s.pitch[i++] = v;

    return s;
}

// A cycle is one bar of four beats. At 120 BPM that is 4 * 60 / 120 = 2 s, or 96,000 samples.
double cycleSamples (double bpm) { return 4.0 * 60.0 / bpm * sampleRate; }

// Renders `seconds` of a sine (channel 0 of the result) through the engine in
// blocks, the clock running, the tempo given per block by `tempoAt` (seconds -> BPM).
std::vector<float> render (PitchEngine& engine, const LaneSnapshot* pattern, double seconds, double frequency,
                           const std::function<double (double)>& tempoAt, juce::int64 startSample = 0)
{
    const auto total = (int) (seconds * sampleRate);
    std::vector<float> out ((size_t) total);
    juce::AudioBuffer<float> buffer (2, blockSize);
    double phase = 0.0;

    for (int done = 0; done < total; done += blockSize)
    {
        // The last block is shorter when the total is no multiple of 512: 0.5 s is 24,000 samples,
        // which is 46 full blocks and one of 448.
        const int n = std::min (blockSize, total - done);
        // This buffer only refers to the channels of the outer one, so a short last block needs no
        // storage of its own and the engine sees exactly n samples.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
        // startSample moves the sine only. The phase and the time given to tempoAt start from zero
        // on every call, even when the engine carries on from an earlier render.
        Signals::fillSine (block, frequency, sampleRate, startSample + done, 0.5f);
        const double bpm = tempoAt (done / sampleRate);
        const double cycle = cycleSamples (bpm);
        engine.process (block, pattern, (float) phase, (float) cycle, pattern != nullptr ? pattern->stepCount : 0,
                        0.5f, 1.0f, bpm, 4, 4, true, nullptr);
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + n, out.begin() + done);
        // The phase advances by the cycle length this block was given, so a tempo change alters
        // the speed of the clock without making it jump. The fmod keeps it below 1 at the end of a
        // cycle.
        phase = std::fmod (phase + n / cycle, 1.0);
    }

    return out;
}

// The window must lie inside the rendered signal, as the pointer and length are passed on
// unchecked. Callers start it late enough to leave out the unshifted start: 0.5 to 2.0 s reads
// samples 24,000 up to 96,000.
double frequencyOf (const std::vector<float>& s, double fromSeconds, double toSeconds)
{
    const auto from = (int) (fromSeconds * sampleRate);
    const auto to = (int) (toSeconds * sampleRate);
    return Signals::estimateFrequency (s.data() + from, to - from, sampleRate);
}

float largestStep (const std::vector<float>& s, double fromSeconds)
{
    float largest = 0.0f;

    // Starting one sample into the window keeps i - 1 valid when fromSeconds is 0. A click shows
    // up as a step far larger than the sine itself can make.
    for (auto i = (size_t) (fromSeconds * sampleRate) + 1; i < s.size(); ++i)
        largest = std::max (largest, std::abs (s[i] - s[i - 1]));

    return largest;
}

// The largest sample-to-sample step of a sine of amplitude 0.5 at `frequency`.
float ownStep (double frequency) { return (float) (0.5 * 2.0 * juce::MathConstants<double>::pi * frequency / sampleRate); }

double fixedTempo (double) { return 120.0; }
} // namespace

TEST (PitchEngine, NeutralLanesPassAudioBitExactWithoutLatency)
{
    const LaneSnapshot zeros = pitchPattern ({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    const LaneSnapshot roundsToZero = pitchPattern ({ 0.4f, -0.49f, 0.0f, 0.2f });

    // Four ways to ask for no shift: cells of zero, cells that round to zero, no pattern at all,
    // and a step count of zero.
    struct Case { const char* name; const LaneSnapshot* pattern; int steps; };
    const Case cases[] = { { "all zero", &zeros, 16 }, { "rounds to zero", &roundsToZero, 4 },
                           { "no snapshot", nullptr, 16 }, { "no steps", &zeros, 0 } };

    std::mt19937 rng (7);

    for (const auto& c : cases)
    {
        PitchEngine engine;
        engine.prepare (sampleRate, blockSize, 2);

        // The sizes run through one engine in turn, so state left by a block would show in the
        // next. 4,096 is well above the 512 samples given to prepare, and a single sample is the
        // smallest block that holds audio.
        for (int n : { 512, 1, 333, 4096, 512 })
        {
            juce::AudioBuffer<float> buffer (2, n);
            Signals::fillNoise (buffer, rng);

            // process works in place, so the input has to be copied before the call to have
            // something to compare with.
            juce::AudioBuffer<float> input (buffer);
            engine.process (buffer, c.pattern, 0.3f, 96000.0f, c.steps, 0.7f, 1.0f, 120.0, 4, 4, true, nullptr);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << c.name;

            EXPECT_EQ (engine.getLatency(), 0) << c.name;
        }
    }
}

// The later engines and the bypass history read the input from the pitch
// engine's recording: every block must land in it in order, right up to and
// across the ring's end, whatever the block sizes.
TEST (PitchEngine, RecordingHoldsEveryBlockAcrossTheRingEnd)
{
    PitchEngine engine;
    engine.prepare (8000.0, 480, 2);
    const auto recording = engine.getRecording();
    const int capacity = recording.ring->getNumSamples();
    const int sizes[] = { 480, 1, 37, 479, 256, 2, 97 };
    std::mt19937 rng (5);
    int recorded = 0;

    // Going round three times makes the write position pass the end repeatedly. One pass through
    // the seven sizes adds 1,352 samples, so the blocks usually meet the end at different offsets.
    for (int round = 0; recorded < 3 * capacity; ++round)
    {
        const int n = sizes[round % 7];
        juce::AudioBuffer<float> buffer (2, n);
        Signals::fillNoise (buffer, rng);
        const juce::AudioBuffer<float> input (buffer);
        engine.process (buffer, nullptr, 0.0f, 0.0f, 0, 0.5f, 1.0f, 120.0, 4, 4, true, nullptr);
        recorded += n;

        // The write position moves with every block and is fetched again here, while the ring
        // pointer taken before the loop is used throughout and must stay valid.
        const int end = engine.getRecording().end;
        ASSERT_EQ (end, recorded % capacity);
        // The block just written ends at end, so its first sample lies n before it. Adding the
        // capacity keeps the index from going negative after a wrap: with a capacity of 1,000, end
        // 20 and n 37, the first sample is at 983 and the eighteenth at 0.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (recording.ring->getSample (ch, (end - n + i + capacity) % capacity), input.getSample (ch, i))
                    << "round " << round << " channel " << ch << " sample " << i;
    }
}

TEST (PitchEngine, ShiftsA440HzSineBySemitones)
{
    struct Case { float semitones; double expectedHz; };
    // 7.0 and 7.4 expect the same pitch because cells are rounded to whole semitones. Unrounded,
    // 7.4 would give about 674.7 Hz, outside the 1 % allowed around 659.255 Hz.
    const Case cases[] = { { 12.0f, 880.0 }, { -12.0f, 220.0 }, { 7.0f, 659.255 }, { 7.4f, 659.255 }, { -5.0f, 329.628 } };

    for (const auto& c : cases)
    {
        PitchEngine engine;
        engine.prepare (sampleRate, blockSize, 2);
        const LaneSnapshot pattern = pitchPattern ({ c.semitones });
        const auto out = render (engine, &pattern, 2.0, 440.0, fixedTempo);

        EXPECT_NEAR (frequencyOf (out, 0.5, 2.0), c.expectedHz, c.expectedHz * 0.01) << c.semitones << " semitones";
        EXPECT_EQ (engine.getLatency(), 1728) << c.semitones << " semitones";
    }
}

TEST (PitchEngine, WaitsForTheRecordingBeforeEngaging)
{
    PitchEngine engine;
    engine.prepare (sampleRate, blockSize, 2);
    const LaneSnapshot pattern = pitchPattern ({ 12.0f });

    // minFill at 48 kHz is 80 ms (3,840 samples): until then the input passes unchanged.
    const auto out = render (engine, &pattern, 0.5, 440.0, fixedTempo);
    // The reference starts at sample 0 with the same amplitude as render, so the comparison can be
    // exact. A head that engaged even one block early would break it.
    juce::AudioBuffer<float> reference (1, 3840);
    Signals::fillSine (reference, 440.0, sampleRate, 0, 0.5f);

    for (int i = 0; i < 3840; ++i)
        ASSERT_EQ (out[(size_t) i], reference.getSample (0, i)) << i;

    EXPECT_NEAR (frequencyOf (out, 0.2, 0.5), 880.0, 9.0);
}

TEST (PitchEngine, RatioTableFollowsEqualTemperament)
{
    PitchEngine engine;
    engine.prepare (sampleRate, blockSize, 1);

    for (float s : { -12.0f, -7.0f, -1.0f, 0.0f, 1.0f, 5.0f, 7.0f, 12.0f })
        EXPECT_NEAR (engine.ratioForSemitones (s), std::pow (2.0, s / 12.0), 2.0e-4) << s;

    // The octave up must be exact, and 30 semitones gives the same ratio because requests above
    // the range are held at +12. A NaN falls back to the ratio of an unshifted cell.
    EXPECT_DOUBLE_EQ (engine.ratioForSemitones (12.0f), 2.0);
    EXPECT_DOUBLE_EQ (engine.ratioForSemitones (30.0f), 2.0);
    EXPECT_NEAR (engine.ratioForSemitones (-12.0f), 0.5, 1.0e-7);
    EXPECT_NEAR (engine.ratioForSemitones (std::nanf ("")), 1.0, 2.0e-4);
}

TEST (PitchEngine, RingAndLatencyFigures)
{
    // The ring holds two bars, a bar being numerator * 4 / denominator beats. 3/4 at 120 BPM lasts
    // 1.5 s, so two bars at 44.1 kHz are 132,300 samples. 1/16 at 400 BPM lasts 0.0375 s and is
    // raised to 0.05 s, giving 4,800 samples at 48 kHz. The same bar at 32 kHz would give 3,200,
    // below the smallest ring.
    struct Case { double rate; double bpm; int numerator; int denominator; int expectedRing; int expectedLatency; };
    const int allocated48k = 384000 + blockSize + 4;
    // The latencies at the three higher rates equal 36 ms cut to whole samples: 1,728 at 48 kHz,
    // 1,152 at 32 kHz and 1,587 at 44.1 kHz. At 8 kHz that would be 288, and 512 is expected
    // instead.
    const Case cases[] = {
        { 48000.0, 120.0, 4, 4, 192000, 1728 },      // two bars
        { 48000.0, 20.0, 4, 4, allocated48k, 1728 }, // 24 s, held to the allocated ring
        { 48000.0, 5.0, 4, 4, allocated48k, 1728 },  // tempo clamped to 20
        { 48000.0, 400.0, 4, 4, 57600, 1728 },
        { 48000.0, 400.0, 1, 16, 4800, 1728 },       // the 0.05 s floor
        { 32000.0, 400.0, 1, 16, 4096, 1152 },       // raised to 4,096
        { 44100.0, 120.0, 3, 4, 132300, 1587 },
        { 8000.0, 120.0, 4, 4, 32000, 512 },
    };

    for (const auto& c : cases)
    {
        PitchEngine engine;
        engine.prepare (c.rate, blockSize, 2);
        EXPECT_EQ (engine.getAllocatedLength(), std::max (8192, (int) std::ceil (8.0 * c.rate) + blockSize + 4));

        juce::AudioBuffer<float> buffer (2, blockSize);
        const LaneSnapshot pattern = pitchPattern ({ 12.0f });
        bool engagedOnce = false;

        // 40 blocks are 20,480 samples, about 0.43 s at 48 kHz, which is well past the fill the
        // engine waits for before it shifts and reports a latency.
        for (int b = 0; b < 40; ++b)
        {
            Signals::fillSine (buffer, 440.0, c.rate, b * blockSize);
            engine.process (buffer, &pattern, 0.0f, 1.0e6f, 1, 0.5f, 1.0f, c.bpm, c.numerator, c.denominator, true, nullptr);
            engagedOnce = engagedOnce || engine.getLatency() != 0;
        }

        EXPECT_EQ (engine.getRingLength(), c.expectedRing) << c.rate << " Hz, " << c.bpm << " BPM";
        EXPECT_TRUE (engagedOnce);
        EXPECT_EQ (engine.getLatency(), c.expectedLatency) << c.rate << " Hz";

        // A reset drops the latency at once and returns the ring to its full allocated length
        // until a later block sets it from the tempo.
        engine.reset();
        EXPECT_EQ (engine.getLatency(), 0);
        EXPECT_EQ (engine.getRingLength(), engine.getAllocatedLength());
    }
}

TEST (PitchEngine, PitchStepChangesCrossfadeWithoutClicks)
{
    // +5 and +7 alternate every 1/16 of a bar: each change re-anchors the head
    // through the 12 ms crossfade; 0 and +7 fade the wet level instead.
    for (auto pattern : { pitchPattern ({ 5.0f, 7.0f }), pitchPattern ({ 0.0f, 7.0f }), pitchPattern ({ 5.0f, 5.3f }) })
    {
        // Sixteen steps over a 96,000-sample cycle change the cell every 6,000 samples, or 125 ms.
        // The loop below repeats the first two cells through the rest; it starts at 2 so that its
        // sources are never overwritten.
        pattern.stepCount = 16;

        for (int i = 2; i < 16; ++i)
            pattern.pitch[i] = pattern.pitch[i % 2];

        PitchEngine engine;
        engine.prepare (sampleRate, blockSize, 2);
        const auto out = render (engine, &pattern, 4.0, 220.0, fixedTempo);

        // The limit is twice the steepest step of a 330 Hz sine, which is about the pitch of a +7
        // cell: 2 * 0.0216 = 0.043. The pair 5 and 5.3 rounds to one pitch and so serves as a case
        // without any change.
        EXPECT_LT (largestStep (out, 0.0), 2.0f * ownStep (220.0 * 1.5));
    }
}

TEST (PitchEngine, SilenceFadesFastAndEmptiesTheRecording)
{
    PitchEngine engine;
    engine.prepare (sampleRate, blockSize, 2);
    const LaneSnapshot pattern = pitchPattern ({ 12.0f });
    render (engine, &pattern, 0.5, 440.0, fixedTempo);
    ASSERT_GT (engine.getLatency(), 0);

    // 20 ms into the silence the output (which would replay the recorded sine) has
    // faded; after about 184 ms the engine has released and emptied its recording.
    const auto quiet = render (engine, &pattern, 0.2, 0.0, fixedTempo);
    float tail = 0.0f;

    // The first 960 samples are left out because the fade is still under way there.
    for (auto i = (size_t) (0.02 * sampleRate); i < quiet.size(); ++i)
        tail = std::max (tail, std::abs (quiet[i]));

    EXPECT_LT (tail, 1.0e-3f);
    EXPECT_EQ (engine.getLatency(), 0);

    // Sound again: it passes unchanged until 80 ms have been recorded since the
    // release (about 16 ms of it silence).
    const auto again = render (engine, &pattern, 0.5, 440.0, fixedTempo, 12345);
    // 16 ms of silence are 768 of the 3,840 samples needed, so the engine can engage after 3,072
    // samples of sound; comparing 3,000 stays just short of that. The reference must start at
    // 12345 too, or the phases would differ.
    juce::AudioBuffer<float> reference (1, 3000);
    Signals::fillSine (reference, 440.0, sampleRate, 12345, 0.5f);

    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ (again[(size_t) i], reference.getSample (0, i)) << i;

    EXPECT_NEAR (frequencyOf (again, 0.2, 0.5), 880.0, 9.0);
}

TEST (PitchEngine, TempoRampDoesNotClick)
{
    // Eight bars while the tempo glides block by block; every block changes the
    // two-bar window. A shrinking window re-anchors a lagging head through the
    // crossfade; nothing cuts the engaged level or reads stale audio.
    struct Case { float semitones; double fromBpm; double toBpm; };
    const Case cases[] = { { 12.0f, 140.0, 70.0 }, { -12.0f, 60.0, 180.0 }, { 7.0f, 90.0, 160.0 }, { -7.0f, 180.0, 20.0 } };

    for (const auto& c : cases)
    {
        PitchEngine engine;
        engine.prepare (sampleRate, blockSize, 2);
        const LaneSnapshot pattern = pitchPattern ({ c.semitones });

        // Eight bars of a linear ramp take 8 * 4 beats at the mean beat length.
        const double seconds = 32.0 * 60.0 * std::log (c.toBpm / c.fromBpm) / (c.toBpm - c.fromBpm);
        // The ratio of logarithm to difference is positive for falling tempos too, since both
        // change sign: 140 to 70 BPM gives about 19 s. The two tempos must differ, or the division
        // has no value. The min holds the final tempo if a block starts past the end.
        const auto tempoAt = [&] (double t) { return c.fromBpm + (c.toBpm - c.fromBpm) * std::min (t / seconds, 1.0); };
        const auto out = render (engine, &pattern, seconds, 440.0, tempoAt);
        const double shiftedHz = 440.0 * std::pow (2.0, c.semitones / 12.0);

        // The input passes unshifted before the engine engages, so the limit follows the higher of
        // the two frequencies. For -12 a limit taken from 220 Hz would be 0.0216, less than the
        // 0.0288 that the plain 440 Hz sine makes on its own.
        EXPECT_LT (largestStep (out, 0.0), 1.5f * ownStep (std::max (shiftedHz, 440.0))) << c.semitones;
        EXPECT_NEAR (frequencyOf (out, seconds - 1.0, seconds), shiftedHz, shiftedHz * 0.01) << c.semitones;
        EXPECT_GT (engine.getLatency(), 0);
    }
}

TEST (PitchEngine, StoppedClockHoldsTheCurrentCell)
{
    const LaneSnapshot pattern = pitchPattern ({ 12.0f, -12.0f });
    PitchEngine engine;
    engine.prepare (sampleRate, blockSize, 1);
    juce::AudioBuffer<float> buffer (1, blockSize);
    std::vector<float> out;

    // Phase 0.49 with the clock stopped stays in the +12 cell for a whole second.
    for (int b = 0; b < 94; ++b)
    {
        Signals::fillSine (buffer, 440.0, sampleRate, b * blockSize);
        // With two steps, 0.49 * 2 = 0.98 is still in the first cell. The cycle is only 1,000
        // samples, so a running clock would enter the -12 cell after 10 samples and the measured
        // pitch would not stay at 880 Hz.
        engine.process (buffer, &pattern, 0.49f, 1000.0f, 2, 0.5f, 1.0f, 120.0, 4, 4, false, nullptr);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    EXPECT_NEAR (frequencyOf (out, 0.3, 1.0), 880.0, 9.0);
}

TEST (PitchEngine, BadInputIsHarmless)
{
    const LaneSnapshot pattern = pitchPattern ({ 12.0f, std::nanf (""), 7.0f });
    juce::AudioBuffer<float> buffer (2, blockSize);

    // This engine never sees prepare; process has to return without engaging.
    PitchEngine unprepared;
    Signals::fillSine (buffer, 440.0, sampleRate, 0);
    unprepared.process (buffer, &pattern, 0.0f, 1000.0f, 3, 0.5f, 1.0f, 120.0, 4, 4, true, nullptr);
    EXPECT_EQ (unprepared.getLatency(), 0);

    // The first three rates are unusable and the last is ordinary, so the bad arguments below meet
    // an engine in both conditions. 200 rounds let a bad value that entered the state spread
    // before the run ends.
    for (double rate : { 0.0, -1.0, std::nan (""), 48000.0 })
    {
        PitchEngine engine;
        engine.prepare (rate, blockSize, 2);

        for (int b = 0; b < 200; ++b)
        {
            Signals::fillSine (buffer, 440.0, sampleRate, b * blockSize);
            engine.process (buffer, &pattern, std::nanf (""), std::nanf (""), 3, std::nanf (""), std::nanf (""),
                            std::nan (""), 0, -3, true, nullptr);
            // This call asks for 40 steps from a pattern of three, with a phase beyond 1. It works
            // on the output of the call before, as the buffer is not refilled, so a NaN let
            // through there would be carried along.
            engine.process (buffer, &pattern, 2.5f, 700.0f, 40, 2.0f, 7.0f, 1.0e9, 99, 0, true, nullptr);
            engine.process (buffer, &pattern, 0.5f, 1.0e-40f, 3, 0.9f, 1.0f, 120.0, 4, 4, true, nullptr);
            juce::AudioBuffer<float> longer (2, 10000); // longer than the smallest ring
            Signals::fillSine (longer, 440.0, sampleRate, 0);
            engine.process (longer, &pattern, 0.0f, 900.0f, 3, 0.5f, 1.0f, 120.0, 4, 4, true, nullptr);
            engine.process (longer, nullptr, 0.0f, 900.0f, 3, 0.5f, 1.0f, 120.0, 4, 4, true, nullptr);
            // A block without samples must be accepted in the middle of a run, with the state left
            // by the long blocks still in place.
            juce::AudioBuffer<float> empty (2, 0);
            engine.process (empty, &pattern, 0.0f, 700.0f, 3, 0.5f, 1.0f, 120.0, 4, 4, true, nullptr);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        }
    }
}

TEST (PitchEngine, ProcessDoesNotAllocate)
{
    PitchEngine engine;
    engine.prepare (sampleRate, blockSize, 2);
    const LaneSnapshot pattern = pitchPattern ({ 12.0f, -5.0f, 0.0f, 7.0f });
    juce::AudioBuffer<float> buffer (2, blockSize);

    // Counting starts after the engine, pattern and buffer exist, since building them may
    // allocate. fillSine runs while it is armed and so must not allocate either.
    AllocationCounter::arm();

    for (int b = 0; b < 400; ++b)
    {
        Signals::fillSine (buffer, 440.0, sampleRate, b * blockSize);
        // The phase passes through the pattern four times, 25 blocks to a cell, so shifts in both
        // directions and the neutral cell are all met. The tempo climbs from 60 to 459 BPM, which
        // changes the two-bar window as it goes; none of that may allocate.
        engine.process (buffer, &pattern, (float) std::fmod (b * 0.01, 1.0), 96000.0f, 4, 0.6f, 0.8f,
                        60.0 + b, 4, 4, true, nullptr);
    }

    EXPECT_EQ (AllocationCounter::disarm(), 0u);
}
