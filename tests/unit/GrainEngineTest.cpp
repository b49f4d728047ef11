/*
 * Feeds GrainEngine steady tones and checks the samples that come back, along with the write
 * count, active count and voice data it exposes. Audio goes in two ways: runChunks hands
 * processChunk explicit GrainParams, while renderLane takes its grain values from a LaneSnapshot
 * wrapped in a PlayerState. Most tests prepare an engine, warm it with enough tone for grains to
 * sound, then process a second buffer that continues the first and compare it with its input.
 * Engines are local to their test, so no state passes from one test to the next.
 */
#include "Engine/GrainEngine.h"
#include "Engine/StepSequencer.h"
#include "Patterns/LaneSnapshot.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double sampleRate = 48000.0;
// 0.1 s × 48000 Hz. It is a literal, so it has to change together with sampleRate.
constexpr int samplesPer100Ms = 4800;

struct Stereo
{
    std::vector<float> left;
    std::vector<float> right;

    explicit Stereo (int n) : left ((size_t) n, 0.0f), right ((size_t) n, 0.0f) {}
    // Only the left channel is asked, so both vectors must stay equally long.
    int size() const { return (int) left.size(); }
};

// A stereo signal that never crosses zero, so any change of the dry gain shows.
Stereo tone (int n, int64_t start = 0)
{
    Stereo s (n);
    for (int i = 0; i < n; ++i)
    {
        // start counts samples, so tone (n, 48000) carries on in phase after tone (48000). Time is
        // always measured at 48 kHz, even in tests that prepare the engine at another rate.
        const double t = (double) (start + i) / sampleRate;
        s.left[(size_t) i] = (float) (0.3 + 0.2 * std::sin (twoPi * 220.0 * t));
        // The right channel has its own frequency, so swapped or mixed-up channels would change
        // the results. Both channels stay between 0.1 and 0.5.
        s.right[(size_t) i] = (float) (0.3 + 0.2 * std::sin (twoPi * 331.0 * t));
    }
    return s;
}

// Runs a whole signal through processChunk in 32-sample chunks, in place.
void runChunks (GrainEngine& engine, Stereo& s, const GrainParams& params, int from = 0, int to = -1)
{
    // A negative end means the whole signal.
    const int end = to < 0 ? s.size() : to;
    for (int i = from; i < end; i += GrainEngine::maxChunk)
    {
        // The last chunk may be shorter: 100 samples go in as 32, 32, 32 and 4. Input and output
        // are the same memory, so the engine must have read a sample before it overwrites it.
        const int n = std::min (GrainEngine::maxChunk, end - i);
        engine.processChunk (s.left.data() + i, s.right.data() + i, s.left.data() + i, s.right.data() + i, n, params);
    }
}

// Everything but amount and mix keeps the GrainParams defaults. Several expected numbers, such as
// the 140 ms grain lengths and the hashes, depend on those defaults.
GrainParams withAmount (float amount, float mix = 1.0f)
{
    GrainParams p;
    p.amount = amount;
    p.mix = mix;
    return p;
}

// Comparing bytes is stricter than ==, since 0.0 and -0.0 count as different, while identical NaNs
// count as equal.
bool sameBits (const float* a, const float* b, int n)
{
    return std::memcmp (a, b, sizeof (float) * (size_t) n) == 0;
}

// Returns the index of the first sample whose bits differ, or -1 if there is none. The loop is
// bounded by a, so b must be at least as long.
int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return (int) i;
    return -1;
}

// cycleLength is in samples and phase is a fraction of that cycle. A null snapshot gives a step
// count of 0.
PlayerState playing (const LaneSnapshot* snapshot, float phase, float cycleLength)
{
    return { snapshot, phase, cycleLength, snapshot != nullptr ? snapshot->stepCount : 0 };
}

// With two steps, each cell covers half of the cycle at swing 0.5. Cells past the second keep
// their defaults.
LaneSnapshot twoCellSnapshot (float first, float second)
{
    LaneSnapshot s;
    s.stepCount = 2;
    s.grain[0] = first;
    s.grain[1] = second;
    return s;
}
} // namespace

TEST (GrainEngineTest, UnpreparedEngineCopiesInputToOutput)
{
    GrainEngine engine;
    const Stereo in = tone (32);
    // A separate, zeroed output makes the engine really write the copy; in place, a call that did
    // nothing would pass as well.
    Stereo out (32);

    engine.processChunk (in.left.data(), in.right.data(), out.left.data(), out.right.data(), 32, withAmount (1.0f));

    EXPECT_TRUE (sameBits (in.left.data(), out.left.data(), 32));
    EXPECT_TRUE (sameBits (in.right.data(), out.right.data(), 32));
    EXPECT_FALSE (engine.isIdle());
}

// Grain value 0 everywhere: every block size, stereo or mono, leaves the audio
// bit for bit as it was (no latency) while the ring keeps recording.
TEST (GrainEngineTest, NeutralLanePassesAudioBitExactAndKeepsRecording)
{
    const LaneSnapshot neutral;

    for (const bool stereo : { true, false })
    {
        // The sizes sit around the 32-sample chunk: 1 and 31 fall short of it, 33 leaves one
        // sample over, 480 is exactly 15 chunks and 1000 is 31 chunks plus 8 samples.
        for (const int blockSize : { 1, 31, 32, 33, 480, 1000 })
        {
            SCOPED_TRACE (testing::Message() << "stereo " << stereo << ", block " << blockSize);
            GrainEngine engine;
            engine.prepare (sampleRate, stereo ? 2 : 1);

            // Must exceed the 3840 samples (80 ms) that have to be recorded before a grain may
            // start, or the last check of this test would fail.
            const int total = 6000;
            const Stereo in = tone (total);
            Stereo buffer = in;

            for (int i = 0; i < total; i += blockSize)
            {
                const int n = std::min (blockSize, total - i);
                // The phase can stay at 0.3 for every block because all cells hold the same value.
                engine.renderLane (buffer.left.data() + i, stereo ? buffer.right.data() + i : nullptr, n,
                                   playing (&neutral, 0.3f, 96000.0f), 0.5f, 1.0f, true);
            }

            EXPECT_EQ (firstDifference (in.left, buffer.left), -1);
            EXPECT_EQ (firstDifference (in.right, buffer.right), -1);
            EXPECT_EQ (engine.getWriteCount(), (uint64_t) total);

            // 125 ms are recorded, so a grain starts at once when the lane rises.
            Stereo chunk = tone (32, total);
            runChunks (engine, chunk, withAmount (1.0f));
            EXPECT_EQ (engine.getActiveCount(), 1);
        }
    }
}

// Until 80 ms are recorded after a reset nothing changes, whatever the amount;
// the chunk that completes the 80 ms is the first to mix.
TEST (GrainEngineTest, FirstEightyMillisecondsPassUnchanged)
{
    GrainEngine engine;
    engine.prepare (sampleRate, 2);

    // The second round shows that reset discards the recorded audio. If it were kept, the output
    // would differ long before sample 3840.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round == 0 ? "after prepare" : "after reset");
        const Stereo in = tone (8000);
        Stereo out = in;
        runChunks (engine, out, withAmount (1.0f));

        // 0.08 × 48000 = 3840, which is 120 whole chunks. The 121st chunk is the first one
        // altered, and from its very first sample.
        EXPECT_EQ (firstDifference (in.left, out.left), 3840);
        EXPECT_EQ (firstDifference (in.right, out.right), 3840);
        engine.reset();
    }
}

// The dry gain of the equal-power mix, measured by changing only the newest
// input (which no grain reads yet) in one copy of a settled engine.
TEST (GrainEngineTest, EqualPowerMixSetsDryGain)
{
    struct Case { float amount; float mix; float dryGain; };
    // The expected gain is cos (amount × mix × pi / 2). For amount 0.5 and mix 1 that is cos (pi /
    // 4), about 0.707; swapping the two values gives the same gain, because only their product
    // counts.
    const Case cases[] = {
        { 1.0f, 1.0f, 0.0f },
        { 0.5f, 1.0f, (float) std::cos (twoPi / 8.0) },
        { 1.0f, 0.5f, (float) std::cos (twoPi / 8.0) },
        { 0.25f, 1.0f, (float) std::cos (twoPi / 16.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "amount " << c.amount << ", mix " << c.mix);
        GrainEngine a;
        a.prepare (sampleRate, 2);
        Stereo warm = tone (48000);
        runChunks (a, warm, withAmount (c.amount, c.mix));

        // The copy must duplicate the recorded audio and the random state. Both engines then play
        // the same grains, and the wet part cancels when their outputs are subtracted.
        GrainEngine b = a;
        Stereo inA = tone (32, 48000);
        Stereo inB = inA;
        // The two sides are shifted in opposite directions, so leakage from one channel into the
        // other would spoil the measured gain.
        for (auto& x : inB.left)
            x += 0.25f;
        for (auto& x : inB.right)
            x -= 0.25f;

        runChunks (a, inA, withAmount (c.amount, c.mix));
        runChunks (b, inB, withAmount (c.amount, c.mix));

        for (size_t k = 0; k < 32; ++k)
        {
            // With the same wet signal in both, (dry × (x + 0.25) + wet) − (dry × x + wet) leaves
            // 0.25 × dry, so dividing by 0.25 gives the gain. The tolerance covers float rounding.
            EXPECT_NEAR ((inB.left[k] - inA.left[k]) / 0.25f, c.dryGain, 2.0e-6);
            EXPECT_NEAR ((inA.right[k] - inB.right[k]) / 0.25f, c.dryGain, 2.0e-6);

            // At full amount the dry signal must vanish completely, not just to within the
            // tolerance, so the outputs have to be equal.
            if (c.dryGain == 0.0f)
            {
                EXPECT_EQ (inB.left[k], inA.left[k]);
                EXPECT_EQ (inB.right[k], inA.right[k]);
            }
        }
        // Without sounding grains the cancelling of the wet part would not have been put to the
        // test.
        EXPECT_GT (a.getActiveCount(), 0);
    }
}

TEST (GrainEngineTest, NeverMoreThanSixtyFourVoices)
{
    GrainEngine engine;
    engine.prepare (sampleRate, 2);

    // Long grains at a high density ask for far more voices than exist, which keeps the pool under
    // pressure for the whole run.
    GrainParams dense = withAmount (1.0f);
    dense.density = 5000.0f;
    dense.grainMs = 400.0f;

    Stereo s = tone (96000);
    int most = 0;
    int chunksAtCap = 0;
    for (int i = 0; i < s.size(); i += 32)
    {
        runChunks (engine, s, dense, i, i + 32);
        ASSERT_LE (engine.getActiveCount(), GrainEngine::maxVoices);
        most = std::max (most, engine.getActiveCount());

        // Counting the flags over all slots checks that the reported count agrees with the voices
        // themselves after every chunk.
        int counted = 0;
        for (int v = 0; v < GrainEngine::maxVoices; ++v)
            counted += engine.getVoice (v).active ? 1 : 0;
        ASSERT_EQ (counted, engine.getActiveCount());

        chunksAtCap += engine.getActiveCount() >= GrainEngine::maxVoices - 3 ? 1 : 0;
    }

    // The limit has to be reached, otherwise the check against exceeding it would prove nothing.
    EXPECT_EQ (most, GrainEngine::maxVoices);
    // Refused spawns stay due, so the pool refills as soon as grains end.
    EXPECT_GT (chunksAtCap, (96000 - 20000) / 32);
}

// Transposed grains start far enough back that the read head, running faster
// than the write head, never overtakes the newest input.
TEST (GrainEngineTest, TransposedGrainsNeverOvertakeTheInput)
{
    struct Case { float pitch; float grainMs; int expectedLength; };
    // Pitch is in semitones, so 12 reads at rate 2 and 24 at rate 4. A length of 140 ms is 6720
    // output samples; in the capped case 9000 output samples read 36000 recorded ones.
    const Case cases[] = {
        { 12.0f, 140.0f, 6720 },
        { 7.0f, 140.0f, 6720 },
        { 24.0f, 4000.0f, 9000 }, // capped at maxGrainLength / rate
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "pitch " << c.pitch);
        GrainEngine engine;
        engine.prepare (sampleRate, 2);

        GrainParams p = withAmount (1.0f);
        p.pitch = c.pitch;
        p.grainMs = c.grainMs;
        // With no delay and no jitter, only the engine's own margin keeps a grain behind the
        // input, so this is the tightest case.
        p.delayMs = 0.0f;
        p.delayJitterMs = 0.0f;

        Stereo s = tone (48000 * 3);
        int64_t closest = std::numeric_limits<int64_t>::max();
        bool lengthChecked = false;
        for (int i = 0; i < s.size(); i += 32)
        {
            runChunks (engine, s, p, i, i + 32);
            for (int v = 0; v < GrainEngine::maxVoices; ++v)
            {
                const auto& g = engine.getVoice (v);
                if (! g.active)
                    continue;
                // Positions count modulo 2^32: early grains start before sample 0.
                const auto behind = (int64_t) (int32_t) ((uint32_t) engine.getWriteCount() - (uint32_t) (g.readPosition >> 32));
                closest = std::min (closest, behind);
                if (! lengthChecked)
                {
                    // windowStep is the window's advance per output sample, so its reciprocal is
                    // the grain length; rounding removes the error of the division. Checking one
                    // grain is enough, as pitch and length stay fixed.
                    EXPECT_EQ ((int) std::lround (1.0 / g.windowStep), c.expectedLength);
                    EXPECT_LE (c.expectedLength * (double) g.rate, engine.getMaxGrainLength() + 1.0);
                    lengthChecked = true;
                }
            }
        }

        // Whole chunks are recorded before grains render, so a grain's last chunk
        // reads up to 32 samples closer than the 40-sample margin, never past it.
        EXPECT_TRUE (lengthChecked);
        EXPECT_GE (closest, 40 - 32);
        // The upper bound shows that grains do not start needlessly far back. A rate-4 head gains
        // 3 samples on the input per output sample, or 96 in a chunk, and positions are seen only
        // between chunks, so the closest one seen may be up to 8 + 96 = 104.
        EXPECT_LE (closest, 40 - 32 + 32 * 3);
        EXPECT_TRUE (std::isfinite (s.left.back()));
    }
}

TEST (GrainEngineTest, RingAndGrainLengthFollowTheSampleRate)
{
    struct Case { double rate; int ringSize; int grainLength; };
    // Ring sizes are powers of two: 2^19 samples hold about 10.9 s at 48 kHz, and 96 kHz takes
    // 2^20 for the same time. Grain lengths are 140 ms at each rate, for example 0.14 × 44100 =
    // 6174.
    const Case cases[] = {
        { 44100.0, 524288, 6174 },
        { 48000.0, 524288, 6720 },
        { 96000.0, 1048576, 13440 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        GrainEngine engine;
        engine.prepare (c.rate, 2);
        EXPECT_EQ (engine.getRingSize(), c.ringSize);

        Stereo s = tone (20000);
        // Stops at the first grain, so voice 0 still holds it and its serial is 1. The 20000
        // samples suffice even at 96 kHz, where 80 ms take 7680.
        for (int i = 0; i < s.size() && engine.getActiveCount() == 0; i += 32)
            runChunks (engine, s, withAmount (1.0f), i, i + 32);

        const auto& g = engine.getVoice (0);
        EXPECT_EQ (g.serial, 1u);
        EXPECT_EQ ((int) std::lround (1.0 / g.windowStep), c.grainLength);
    }
}

// The fixed seed makes the output reproducible; the hash pins it.
TEST (GrainEngineTest, FixedSeedGivesGoldenOutput)
{
    struct Case { float pitch; int32_t window; float spread; uint64_t hash; };
    const Case cases[] = {
        { 0.0f, 0, 0.65f, 0x3dc64c5013e6e9e3ull },
        { 7.0f, 1, 1.0f, 0x4182eda8ca6564ccull },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "pitch " << c.pitch);
        GrainEngine engine;
        engine.prepare (sampleRate, 2);

        // Below full amount, dry and wet both reach the output, so the hash covers the mix as well
        // as the grains.
        GrainParams p = withAmount (0.8f);
        p.pitch = c.pitch;
        p.window = c.window;
        p.spread = c.spread;

        Stereo s = tone (96000);
        runChunks (engine, s, p);

        // FNV-1a over the output quantised to 2^-20, interleaved.
        uint64_t hash = 0xcbf29ce484222325ull;
        for (int i = 0; i < s.size(); ++i)
        {
            for (const float x : { s.left[(size_t) i], s.right[(size_t) i] })
            {
                // Rounding to steps of about one millionth hides most tiny floating-point
                // differences; 0.3, for instance, becomes 314573. The cast through int32_t keeps
                // negative samples well defined as two's complement bits.
                auto q = (uint32_t) (int32_t) std::lrint ((double) x * 1048576.0);
                // Bytes are taken by shifting, lowest first, so the hash does not depend on the
                // machine's byte order.
                for (int byte = 0; byte < 4; ++byte)
                {
                    hash ^= (q >> (8 * byte)) & 0xffu;
                    hash *= 0x100000001b3ull;
                }
            }
        }
        // On failure the computed hash is printed in the form used in the table, ready to replace
        // the old one after an intended change of sound.
        EXPECT_EQ (hash, c.hash) << std::hex << "0x" << hash;
    }
}

// Grains at the input's own speed, bit for bit: dense enough for every voice,
// each window, chunks of every size, and at 8 kHz (a 65,536-sample ring) long
// enough for grains to read across the ring's end again and again.
TEST (GrainEngineTest, UnitSpeedGrainsAreBitExact)
{
    struct Case { double rate; int32_t window; float grainMs; int samples; uint64_t hash; };
    const Case cases[] = {
        { 48000.0, 0, 400.0f, 96000, 0x101bb210e26ccd1cull },
        { 48000.0, 1, 23.0f, 96000, 0x5033d1be73863879ull },
        { 8000.0, 2, 140.0f, 300000, 0xf3ad06be35daef96ull },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, window " << c.window);
        GrainEngine engine;
        engine.prepare (c.rate, 2);

        GrainParams p = withAmount (1.0f);
        p.window = c.window;
        p.grainMs = c.grainMs;
        p.density = 4000.0f;

        Stereo s = tone (c.samples);
        int mostVoices = 0;
        // Chunk sizes run 1, 2, up to 32 and then start again at 1. The order in the step matters:
        // i must advance by the size just used before n changes.
        for (int i = 0, n = 1; i < s.size(); i += n, n = n % GrainEngine::maxChunk + 1)
        {
            runChunks (engine, s, p, i, std::min (i + n, s.size()));
            mostVoices = std::max (mostVoices, engine.getActiveCount());
        }

        uint64_t hash = 0xcbf29ce484222325ull;
        for (int i = 0; i < s.size(); ++i)
        {
            for (const float x : { s.left[(size_t) i], s.right[(size_t) i] })
            {
                // The raw bits are hashed here without rounding, so a change in the last bit of a
                // single sample fails the test.
                uint32_t bits;
                std::memcpy (&bits, &x, sizeof bits);
                for (int byte = 0; byte < 4; ++byte)
                {
                    hash ^= (bits >> (8 * byte)) & 0xffu;
                    hash *= 0x100000001b3ull;
                }
            }
        }
        // All voices must have sounded at once, or the hash would not cover the full pool.
        EXPECT_EQ (mostVoices, GrainEngine::maxVoices);
        EXPECT_EQ (hash, c.hash) << std::hex << "0x" << hash;
    }
}

// After a transport stop with silent input the tail fades and is gone within
// 100 ms; silence alone takes 32 chunks longer; live input cancels the fade.
TEST (GrainEngineTest, TailEndsAfterTransportStop)
{
    struct Case { const char* name; bool stop; bool silentAfter; int goneBy; };
    const Case cases[] = {
        { "stop, silent input", true, true, samplesPer100Ms },
        { "silent input only", false, true, samplesPer100Ms + 32 * 32 },
        { "stop, live input", true, false, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GrainEngine engine;
        engine.prepare (sampleRate, 2);
        Stereo warm = tone (96000);
        runChunks (engine, warm, withAmount (1.0f));
        ASSERT_GT (engine.getActiveCount(), 0);

        if (c.stop)
            engine.requestFadeOut();

        // The live tone starts at sample 96000, where the warm-up ended, so the engine sees one
        // unbroken signal.
        Stereo after = c.silentAfter ? Stereo (samplesPer100Ms * 3) : tone (samplesPer100Ms * 3, 96000);
        runChunks (engine, after, withAmount (1.0f));

        if (c.goneBy < 0)
        {
            EXPECT_GT (engine.getActiveCount(), 0);
            continue;
        }

        EXPECT_EQ (engine.getActiveCount(), 0);

        // The input is silent here, so the dry path adds nothing and any non-zero sample comes
        // from the tail.
        int lastSound = -1;
        for (int i = 0; i < after.size(); ++i)
            if (after.left[(size_t) i] != 0.0f || after.right[(size_t) i] != 0.0f)
                lastSound = i;

        EXPECT_LT (lastSound, c.goneBy);
        // A fade, not a cut: the tail still sounds 40 ms in.
        EXPECT_GT (lastSound, 1920);
    }
}

// The lane switches per 32-sample chunk at the cell boundary of the swung phase.
TEST (GrainEngineTest, LaneFollowsTheSwungCellOfEachChunk)
{
    struct Case { float swing; bool advance; int firstWet; };
    // The boundary lies at (1 + swing) / 3 of the 9600-sample cycle: a half gives 4800, two thirds
    // 6400 and one third 3200. All three are multiples of 32, so the switch falls exactly on a
    // chunk start. Without advance the phase stays in the first cell, whose value is 0.
    const Case cases[] = {
        { 0.5f, true, 4800 },
        { 1.0f, true, 6400 },
        { 0.0f, true, 3200 },
        { 0.5f, false, -1 },
    };

    const LaneSnapshot neutral;
    const LaneSnapshot secondCellOn = twoCellSnapshot (0.0f, 1.0f);

    for (const bool stereo : { true, false })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "stereo " << stereo << ", swing " << c.swing << ", advance " << c.advance);
            GrainEngine engine;
            engine.prepare (sampleRate, stereo ? 2 : 1);

            // 4800 samples are more than the 3840 needed, so the first wet sample is set by the
            // lane and not by missing history.
            Stereo warm = tone (4800);
            engine.renderLane (warm.left.data(), stereo ? warm.right.data() : nullptr, warm.size(),
                               playing (&neutral, 0.0f, 9600.0f), 0.5f, 1.0f, true);

            const Stereo in = tone (9600, 4800);
            Stereo out = in;
            // The whole cycle goes in with one call, so the engine has to move the phase on from
            // chunk to chunk by itself.
            engine.renderLane (out.left.data(), stereo ? out.right.data() : nullptr, out.size(),
                               playing (&secondCellOn, 0.0f, 9600.0f), c.swing, 1.0f, c.advance);

            EXPECT_EQ (firstDifference (in.left, out.left), c.firstWet);
        }
    }
}

// A mono buffer gets the average of the engine's two outputs.
TEST (GrainEngineTest, MonoLaneIsTheAverageOfBothSides)
{
    const LaneSnapshot full = twoCellSnapshot (1.0f, 1.0f);
    GrainEngine mono;
    GrainEngine stereo;
    mono.prepare (sampleRate, 1);
    stereo.prepare (sampleRate, 2);

    Stereo m = tone (48000);
    Stereo s = m;
    // With equal input on both sides, any difference between the stereo outputs comes from the
    // grains.
    s.right = s.left;

    mono.renderLane (m.left.data(), nullptr, m.size(), playing (&full, 0.0f, 96000.0f), 0.5f, 1.0f, true);
    stereo.renderLane (s.left.data(), s.right.data(), s.size(), playing (&full, 0.0f, 96000.0f), 0.5f, 1.0f, true);

    bool grainsDiffer = false;
    for (size_t i = 0; i < m.left.size(); ++i)
    {
        ASSERT_EQ (m.left[i], 0.5f * (s.left[i] + s.right[i])) << i;
        grainsDiffer = grainsDiffer || s.left[i] != s.right[i];
    }
    // If both sides were equal, their average would match either one, and the mono check could not
    // tell averaging from taking one side.
    EXPECT_TRUE (grainsDiffer);
}

// Without a playable pattern the lane only lets sounding grains finish, and
// then passes audio through unchanged again.
TEST (GrainEngineTest, InvalidPlayerLetsGrainsFinish)
{
    const LaneSnapshot full = twoCellSnapshot (1.0f, 1.0f);

    for (const bool stereo : { true, false })
    {
        SCOPED_TRACE (stereo ? "stereo" : "mono");
        GrainEngine engine;
        engine.prepare (sampleRate, stereo ? 2 : 1);
        Stereo warm = tone (48000);
        engine.renderLane (warm.left.data(), stereo ? warm.right.data() : nullptr, warm.size(),
                           playing (&full, 0.0f, 96000.0f), 0.5f, 1.0f, true);
        ASSERT_GT (engine.getActiveCount(), 0);

        // Half a second is ample for the sounding grains to end, provided no new ones start.
        Stereo tail = tone (24000, 48000);
        engine.renderLane (tail.left.data(), stereo ? tail.right.data() : nullptr, tail.size(),
                           PlayerState {}, 0.5f, 1.0f, true);
        EXPECT_EQ (engine.getActiveCount(), 0);
        EXPECT_TRUE (engine.isIdle());

        // Starts at 48000 + 24000, so the tone is still continuous. With the engine idle, the
        // output must match the input to the bit.
        const Stereo in = tone (1000, 72000);
        Stereo out = in;
        engine.renderLane (out.left.data(), stereo ? out.right.data() : nullptr, out.size(),
                           PlayerState {}, 0.5f, 1.0f, true);
        EXPECT_EQ (firstDifference (in.left, out.left), -1);
        EXPECT_EQ (firstDifference (in.right, out.right), -1);
    }
}

TEST (GrainEngineTest, ProcessingNeverAllocates)
{
    GrainEngine engine;
    engine.prepare (sampleRate, 2);
    const LaneSnapshot full = twoCellSnapshot (1.0f, 0.5f);
    Stereo s = tone (48000);
    Stereo mono = tone (4800);

    // The buffers are built before counting starts because vectors allocate. Test macros stay
    // outside the armed stretch too, as they may allocate themselves.
    AllocationCounter::arm();
    engine.renderLane (s.left.data(), s.right.data(), s.size(), playing (&full, 0.0f, 48000.0f), 0.7f, 0.8f, true);
    engine.renderLane (mono.left.data(), nullptr, mono.size(), playing (&full, 0.0f, 48000.0f), 0.7f, 0.8f, true);
    engine.requestFadeOut();
    engine.process (s.left.data(), s.right.data(), s.left.data(), s.right.data(), s.size());
    engine.writeInput (s.left.data(), s.right.data(), s.size());
    engine.reset();
    EXPECT_EQ (AllocationCounter::disarm(), 0u);
}

TEST (GrainEngineTest, BadInputIsContained)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // Non-finite settings fall back to defaults and never poison the output.
    {
        GrainEngine engine;
        engine.prepare (sampleRate, 2);
        // The values are given by position, so a change in the field order of GrainParams changes
        // what is tested here.
        GrainParams bad { 1.0f, nan, nan, nan, nan, nan, nan, nan, 99 };
        Stereo s = tone (48000);
        runChunks (engine, s, bad);
        EXPECT_TRUE (std::all_of (s.left.begin(), s.left.end(), [] (float x) { return std::isfinite (x); }));
        // Grains must still sound; going silent on bad settings would also give finite output, but
        // is not accepted.
        EXPECT_GT (engine.getActiveCount(), 0);
    }

    // Absurd densities are bounded per chunk.
    {
        GrainEngine engine;
        engine.prepare (sampleRate, 2);
        GrainParams p = withAmount (1.0f);
        // Trying every requested grain one by one would practically never end, so this also guards
        // the running time.
        p.density = 1.0e30f;
        p.pitch = 24.0f;
        p.grainMs = 60000.0f;
        Stereo s = tone (9600);
        runChunks (engine, s, p);
        EXPECT_LE (engine.getActiveCount(), GrainEngine::maxVoices);
    }

    // Nonsense sample rates still give a working, bounded engine; at 1 Hz every
    // grain is refused, and an absurd density must not spin on refusals.
    for (const double rate : { 0.0, -5.0, (double) nan, 1.0e12 })
    {
        SCOPED_TRACE (rate);
        GrainEngine engine;
        engine.prepare (rate, 2);
        EXPECT_GT (engine.getRingSize(), 0);
        EXPECT_LE (engine.getRingSize(), 1 << 24);
        GrainParams p = withAmount (1.0f);
        p.density = 1.0e30f;
        Stereo s = tone (256);
        runChunks (engine, s, p);
        EXPECT_TRUE (std::all_of (s.left.begin(), s.left.end(), [] (float x) { return std::isfinite (x); }));
    }

    // Empty or null buffers change nothing; chunks stop at 32 samples; a mono
    // block may pass no right output.
    {
        GrainEngine engine;
        engine.prepare (sampleRate, 2);
        const Stereo in = tone (64);
        Stereo out (64);
        // The tone never exceeds 0.5, so a 7 that is still there proves the sample was not
        // written.
        std::fill (out.left.begin(), out.left.end(), 7.0f);
        std::fill (out.right.begin(), out.right.end(), 7.0f);

        engine.processChunk (in.left.data(), in.right.data(), out.left.data(), out.right.data(), 0, withAmount (1.0f));
        engine.processChunk (nullptr, in.right.data(), out.left.data(), out.right.data(), 32, withAmount (1.0f));
        // Stereo input without a right output is refused, unlike the mono call further down, where
        // both right pointers are null.
        engine.processChunk (in.left.data(), in.right.data(), out.left.data(), nullptr, 32, withAmount (1.0f));
        engine.process (in.left.data(), in.right.data(), nullptr, out.right.data(), 64);
        engine.renderLane (nullptr, out.right.data(), 64, PlayerState {}, 0.5f, 1.0f, true);
        EXPECT_TRUE (std::all_of (out.left.begin(), out.left.end(), [] (float x) { return x == 7.0f; }));
        // Refused calls must not record anything either, or later grains would read audio that was
        // never played.
        EXPECT_EQ (engine.getWriteCount(), 0u);

        // Asks for 64 samples but gets one chunk of 32, so index 32 keeps its 7. With no right
        // input, the left one feeds both outputs.
        engine.processChunk (in.left.data(), nullptr, out.left.data(), out.right.data(), 64, withAmount (0.0f));
        EXPECT_TRUE (sameBits (in.left.data(), out.left.data(), 32));
        EXPECT_TRUE (sameBits (in.left.data(), out.right.data(), 32));
        EXPECT_EQ (out.left[32], 7.0f);

        Stereo monoOut (64);
        engine.process (in.left.data(), nullptr, monoOut.left.data(), nullptr, 64);
        EXPECT_TRUE (sameBits (in.left.data(), monoOut.left.data(), 64));
        // 32 from the shortened chunk plus 64 from process, which splits longer blocks itself.
        // That is far below 3840, so the audio passed unchanged.
        EXPECT_EQ (engine.getWriteCount(), 32u + 64u);
    }
}
