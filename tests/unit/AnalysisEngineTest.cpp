/*
 * Feeds the analysis engine known blocks and reads them back on the same thread, to check its
 * channels, clamping, ring, resets, publication and allocations. Tests that look at the samples
 * prepare at 1000 Hz, where each block is published, so a read can follow a feed at once. A reader
 * keeps the change count it last saw between reads, which is how a repeated read comes back empty.
 */
#include "Engine/AnalysisEngine.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace
{
    // Keeps what must outlive a single read. Both buffers hold a whole ring, the most a read
    // returns, so any larger wanted count still fits.
    struct Reader
    {
        std::vector<float> left = std::vector<float> (AnalysisEngine::ringSize);
        std::vector<float> right = std::vector<float> (AnalysisEngine::ringSize);
        int lastSeen = -1;

        int read (AnalysisEngine& engine, int wanted)
        {
            return engine.readLatest (left.data(), right.data(), wanted, lastSeen);
        }
    };

    // Channel 1 holds the ramp negated, so that swapped channels show up. Two samples from 0.1 in
    // steps of 0.1 give 0.1, 0.2 on the left and -0.1, -0.2 on the right; a step of 0 gives a
    // constant block.
    juce::AudioBuffer<float> rampBuffer (int channels, int samples, float start, float step)
    {
        juce::AudioBuffer<float> buffer (channels, samples);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, (start + step * (float) i) * (c == 1 ? -1.0f : 1.0f));

        return buffer;
    }

    std::unique_ptr<AnalysisEngine> makeEngine (double rate)
    {
        auto engine = std::make_unique<AnalysisEngine>();
        engine->prepare (rate);
        return engine;
    }
}

TEST (AnalysisEngine, MonoInputFillsBothRings)
{
    auto engine = makeEngine (1000.0); // publishes every block
    const auto input = rampBuffer (1, 64, -0.5f, 0.01f);
    engine->feed (input);

    Reader reader;
    // Asks for 512 and gets 64, as a read returns no more than was captured.
    ASSERT_EQ (reader.read (*engine, 512), 64);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (reader.left[(size_t) i], input.getSample (0, i));
        EXPECT_EQ (reader.right[(size_t) i], input.getSample (0, i));
    }
}

TEST (AnalysisEngine, StereoSamplesAreClampedOldestFirst)
{
    auto engine = makeEngine (1000.0);
    juce::AudioBuffer<float> input (2, 8);
    const float left[] = { 0.5f, 1.5f, -3.0f, 0.25f, std::numeric_limits<float>::quiet_NaN(), 1.0f, -1.0f, 0.0f };
    for (int i = 0; i < 8; ++i)
    {
        input.setSample (0, i, left[i]);
        input.setSample (1, i, -left[i]);
    }
    engine->feed (input);

    Reader reader;
    ASSERT_EQ (reader.read (*engine, 8), 8);
    // 1.5 and -3 are limited to 1 and -1, and NaN becomes 0. The right channel is fed the negated
    // values, so each channel meets both limits.
    const float expected[] = { 0.5f, 1.0f, -1.0f, 0.25f, 0.0f, 1.0f, -1.0f, 0.0f };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (reader.left[(size_t) i], expected[i]) << i;
        EXPECT_EQ (reader.right[(size_t) i], -expected[i]) << i;
    }

    // Only the newest samples come back, in order, when fewer are wanted.
    ASSERT_EQ (engine->readLatest (reader.left.data(), reader.right.data(), 4, reader.lastSeen = -1), 4);
    // The last four inputs were NaN, 1, -1 and 0. The call above put lastSeen back to -1, because
    // the same capture would otherwise count as already read.
    EXPECT_EQ (reader.left[0], 0.0f);
    EXPECT_EQ (reader.left[3], 0.0f);
    EXPECT_EQ (reader.left[1], 1.0f);
}

TEST (AnalysisEngine, RingWrapsAndReadsFollowTheWriteIndex)
{
    auto engine = makeEngine (1000.0);
    Reader reader;

    // block / 256 is exact in a float and stays below 1 for all 200 blocks, so neither rounding
    // nor clamping hides which block a sample came from.
    for (int block = 0; block < 200; ++block) // 12,800 samples: the ring wrapped
        engine->feed (rampBuffer (2, 64, (float) block / 256.0f, 0.0f));

    ASSERT_EQ (reader.read (*engine, 100000), AnalysisEngine::ringSize);
    EXPECT_EQ (reader.left.back(), 199.0f / 256.0f);
    EXPECT_EQ (reader.left[(size_t) AnalysisEngine::ringSize - 65], 198.0f / 256.0f);
    // The ring holds 128 blocks of 64 samples, so of blocks 0 to 199 the oldest still there is 72.
    EXPECT_EQ (reader.left.front(), (float) (200 - 128) / 256.0f);
    EXPECT_EQ (reader.right.front(), -(float) (200 - 128) / 256.0f);

    // Every sample, across the ring's end: published in two spans.
    for (int i = 0; i < AnalysisEngine::ringSize; ++i)
        ASSERT_EQ (reader.left[(size_t) i], (float) ((12800 - AnalysisEngine::ringSize + i) / 64) / 256.0f) << i;
}

TEST (AnalysisEngine, ReaderSeesOnlyNewCaptures)
{
    auto engine = makeEngine (1000.0);
    Reader reader;

    EXPECT_EQ (reader.read (*engine, 512), 0); // nothing captured yet

    engine->feed (rampBuffer (2, 2, 0.1f, 0.1f));
    EXPECT_EQ (reader.read (*engine, 512), 0); // fewer than four samples

    engine->feed (rampBuffer (2, 64, 0.1f, 0.0f));
    // The two samples that were too few to read were kept: 2 + 64 = 66.
    EXPECT_EQ (reader.read (*engine, 512), 66);
    EXPECT_EQ (reader.read (*engine, 512), 0); // nothing new since

    engine->feed (rampBuffer (2, 64, 0.2f, 0.0f));
    // Reading does not use samples up, so the 66 from before come back with the 64 new ones.
    EXPECT_EQ (reader.read (*engine, 512), 130);

    // A reset sets the change count back below the remembered value.
    engine->reset();
    EXPECT_EQ (engine->getChangeCount(), 0);
    EXPECT_EQ (reader.read (*engine, 512), 0);
    engine->feed (rampBuffer (2, 64, 0.3f, 0.0f));
    EXPECT_EQ (reader.read (*engine, 512), 64);
    EXPECT_EQ (reader.left[0], 0.3f);
}

TEST (AnalysisEngine, TransportResetEmptiesTheCaptureAtTheNextBlock)
{
    auto engine = makeEngine (1000.0);
    Reader reader;

    for (int block = 0; block < 200; ++block)
        engine->feed (rampBuffer (2, 64, 0.5f, 0.0f));

    engine->requestReset();
    engine->feed (rampBuffer (2, 64, 0.25f, 0.0f));

    // The 200 blocks had filled the ring, so without the reset this read would return 2048 samples
    // and not just the 64 fed after the request.
    ASSERT_EQ (reader.read (*engine, 2048), 64);
    EXPECT_EQ (reader.left[0], 0.25f);
}

TEST (AnalysisEngine, PublicationCadence)
{
    struct Case { int blockSize; int blocks; int expectedPublications; };
    // The counts include block 0: with every eighth of 32 blocks published, those are blocks 0, 8,
    // 16 and 24, so four.
    const Case cases[] = {
        { 512, 16, 8 },   // 93 blocks a second: every second block
        { 64, 32, 4 },    // 750 blocks a second: every eighth block
        { 4096, 12, 12 }, // fewer than 60 blocks a second: every block
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.blockSize);
        auto engine = makeEngine (48000.0);
        const auto block = rampBuffer (2, c.blockSize, 0.1f, 0.0f);
        int publications = 0;
        std::vector<int> publishedAt;

        for (int i = 0; i < c.blocks; ++i)
        {
            const int before = engine->getPublishedIndex();
            engine->feed (block);

            // A moved index stands for one publication. At most 4096 samples are published at
            // once, less than a full turn of the ring, so the index cannot land where it was.
            if (engine->getPublishedIndex() != before)
            {
                ++publications;
                publishedAt.push_back (i);
            }
        }

        EXPECT_EQ (publications, c.expectedPublications);
        ASSERT_FALSE (publishedAt.empty());
        // The first block after prepare() is published at once, not after a full interval.
        EXPECT_EQ (publishedAt.front(), 0);
    }
}

TEST (AnalysisEngine, SwitchRateAndWindow)
{
    auto engine = makeEngine (48000.0);
    EXPECT_TRUE (engine->isStereoCaptureEnabled());

    engine->setStereoCaptureEnabled (false);
    const int before = engine->getChangeCount();
    engine->feed (rampBuffer (2, 512, 0.1f, 0.0f));
    // With capture switched off, a block leaves the change count alone and nothing can be read.
    EXPECT_EQ (engine->getChangeCount(), before);
    Reader reader;
    EXPECT_EQ (reader.read (*engine, 512), 0);

    // Rates of 0 and 500000 are refused and the last accepted rate stays.
    engine->prepare (0.0);
    engine->prepare (500000.0);
    EXPECT_EQ (engine->getSampleRate(), 48000.0);
    engine->prepare (96000.0);
    EXPECT_EQ (engine->getSampleRate(), 96000.0);

    juce::AudioBuffer<float> empty (2, 0);
    engine->setStereoCaptureEnabled (true);
    engine->feed (empty);
    // An empty block is no change, even with capture on again.
    EXPECT_EQ (engine->getChangeCount(), 0);

    struct Case { double rate; int window; };
    // 3600 samples at 48 kHz are 75 ms. The same time would be 300 samples at 4 kHz and 14400 at
    // 192 kHz, but the window is held between 512 and 8192; a rate of 0 or NaN gives 2048.
    const Case cases[] = { { 48000.0, 3600 }, { 4000.0, 512 }, { 192000.0, 8192 }, { 0.0, 2048 },
                           { std::numeric_limits<double>::quiet_NaN(), 2048 } };
    for (const auto& c : cases)
        EXPECT_EQ (AnalysisEngine::displayWindow (c.rate), c.window) << c.rate;
}

TEST (AnalysisEngine, FeedingDoesNotAllocate)
{
    auto engine = makeEngine (48000.0);
    const auto block = rampBuffer (2, 512, 0.1f, 0.001f);
    // Left pending so that the first armed feed() carries out the reset and its cost is counted
    // too.
    engine->requestReset();

    AllocationCounter::arm();
    // 20 blocks of 512 make 10240 samples, more than the ring holds, so the wrap is covered as
    // well.
    for (int i = 0; i < 20; ++i)
        engine->feed (block);
    EXPECT_EQ (AllocationCounter::disarm(), 0u);
}
