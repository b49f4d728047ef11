#include "ProcessorFixture.h"

#include "Patterns/PatternLanes.h"
#include "Processor/Parameters.h"

#include <cmath>
#include <vector>

// Every lane's value changes on the sample of its cell's boundary, and every
// sequencer step on its own sample, whatever sizes the host splits its blocks
// into and wherever the tempo puts the cell boundaries between samples: the
// edges inside a bar and those on its bar line (where the pattern wraps)
// alike, within one sample. Each render plays 2.5 bars from position 0 at
// 48 kHz and finds where the output starts to differ from the input after a
// stretch where it equalled it (every lane passes the input bit for bit
// while it rests).
namespace
{
    constexpr int cellsPerBar = 16;
    constexpr double bars = 2.5;
    // Edges before this are left out: the pitch, time and grain engines first
    // record 80 ms of input, and the transport's start snaps the gate.
    constexpr int firstCounted = 4800;
    // An edge is where the output starts to differ from the input for at least
    // `lasting` samples after at least `quietBefore` samples that equalled it;
    // a lane's value that has started to move keeps the output off the input,
    // while a grain release tail only touches it now and then.
    constexpr int quietBefore = 2400;
    constexpr int lasting = 16;
    constexpr int rampSamples = 48;

    enum class Lane { gate, width, pan, pitch, time, grain, sequencer };

    const char* nameOf (Lane lane)
    {
        switch (lane)
        {
            case Lane::gate: return "gate";
            case Lane::width: return "width";
            case Lane::pan: return "pan";
            case Lane::pitch: return "pitch";
            case Lane::time: return "time";
            case Lane::grain: return "grain";
            case Lane::sequencer: return "sequencer";
        }
        return "";
    }

    // Block sizes; 0 stands for a host that splits its blocks at automation
    // points and loop ends, cycling through irregular sizes.
    constexpr int hostLike = 0;
    const int hostLikeSizes[] = { 512, 17, 495, 1, 511, 256, 3, 253, 100, 412, 64, 448, 5, 2 };
    const int blockSizes[] = { 1, 2, 3, 7, 8, 13, 31, 32, 33, 63, 64, 65, 127, 256, 480, 512, hostLike };
    // 120 BPM puts every sixteenth on a sample; the others put them between
    // samples, 119.6746 a bar line 5 samples after the end of a 512-sample
    // block, 119.9963 bar lines 6 and 3 samples after the ends of 256-sample ones.
    const double tempos[] = { 120.0, 133.7, 119.6746, 119.9963, 97.13 };

    std::string blockName (int size)
    {
        return size == hostLike ? std::string ("host-like") : std::to_string (size);
    }

    struct Render
    {
        std::vector<float> inLeft, inRight, outLeft, outRight;

        bool differs (size_t i) const
        {
            return outLeft[i] != inLeft[i] || outRight[i] != inRight[i];
        }
    };
}

class StepEdgeTiming : public ProcessorFixture, public ::testing::WithParamInterface<Lane>
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        makeNeutral();
        setParameter (ParameterIds::limiterEnabled, 0.0f);

        const Lane lane = GetParam();
        if (lane == Lane::sequencer)
        {
            // Steps of one beat; even steps play a silent pattern, odd ones a flat one.
            VolumePattern silent (cellsPerBar, "Silent");
            silent.steps.fill (0.0f);
            setSlotPattern (1, silent);
            for (int step = 0; step < ParameterIds::numStepPatterns; ++step)
                setParameter (ParameterIds::stepPattern[step], Parameters::normalisedFromSlot (step % 2 == 0 ? 1 : 0));
            setParameter (ParameterIds::stepTimeDivision, 2.0f / 3.0f);
            setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
            return;
        }

        // Gate, width and pan act on every fourth cell, the bar line's among them;
        // pitch, time and grain on cells 0 and 8, so that they release in between.
        VolumePattern pattern (cellsPerBar, "Edges");
        for (int cell = 0; cell < cellsPerBar; ++cell)
        {
            const bool everyFourth = cell % 4 == 0;
            const bool everyEighth = cell % 8 == 0;
            switch (lane)
            {
                case Lane::gate: pattern.steps.set (cell, everyFourth ? 0.0f : 1.0f); break;
                case Lane::width: pattern.widthSteps.set (cell, everyFourth ? 0.0f : 1.0f); break;
                case Lane::pan: pattern.panSteps.set (cell, everyFourth ? -1.0f : 0.0f); break;
                case Lane::pitch: pattern.pitchSteps.set (cell, everyEighth ? 12.0f : 0.0f); break;
                case Lane::time: pattern.timeSteps.set (cell, everyEighth ? 0.75f : 0.5f); break;
                case Lane::grain: pattern.grainSteps.set (cell, everyEighth ? 1.0f : 0.0f); break;
                case Lane::sequencer: break;
            }
        }
        setSlotPattern (0, pattern);
    }

    // The samples on which the lane's value starts to change: the first sample
    // of each acting cell or step. The gate, width and pan ramps (and the
    // sequencer's gate) leave that sample at the old value and move on the next.
    std::vector<double> expectedEdges (double bpm, int numSamples) const
    {
        const Lane lane = GetParam();
        const double barSeconds = 240.0 / bpm;
        const bool ramped = lane == Lane::gate || lane == Lane::width || lane == Lane::pan || lane == Lane::sequencer;
        const double spacing = lane == Lane::sequencer ? 2.0 * 60.0 / bpm
                               : barSeconds / cellsPerBar * (lane == Lane::pitch || lane == Lane::time || lane == Lane::grain ? 8 : 4);

        std::vector<double> edges;
        for (int k = 0;; ++k)
        {
            const double sample = std::ceil (k * spacing * sampleRate) + (ramped ? 1 : 0);
            if (sample > numSamples - lasting)
                break;
            if (sample >= firstCounted)
                edges.push_back (sample);
        }
        return edges;
    }

    Render renderAt (double bpm, int blockSize)
    {
        playHead.bpm = bpm;
        const int numSamples = (int) (bars * 240.0 / bpm * sampleRate);
        Render r;
        for (auto* v : { &r.inLeft, &r.inRight, &r.outLeft, &r.outRight })
            v->resize ((size_t) numSamples);

        // Never near zero, so no sample reads as silence; different on each side.
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / sampleRate;
            r.inLeft[(size_t) i] = (float) (0.5 + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t));
            r.inRight[(size_t) i] = (float) (0.3 + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * t));
        }

        juce::AudioBuffer<float> buffer (2, maxBlock);
        for (int start = 0, block = 0; start < numSamples; ++block)
        {
            const int size = blockSize == hostLike ? hostLikeSizes[(size_t) block % std::size (hostLikeSizes)] : blockSize;
            const int n = std::min (size, numSamples - start);
            buffer.setSize (2, n, false, false, true);
            buffer.copyFrom (0, 0, r.inLeft.data() + start, n);
            buffer.copyFrom (1, 0, r.inRight.data() + start, n);
            processOneBlock (buffer);
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, r.outLeft.begin() + start);
            std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + n, r.outRight.begin() + start);
            start += n;
        }
        return r;
    }

    static std::vector<int> detectedEdges (const Render& r)
    {
        std::vector<int> edges;
        int equalRun = 0;
        for (size_t i = 0; i < r.outLeft.size(); ++i)
        {
            if (! r.differs (i))
            {
                ++equalRun;
                continue;
            }
            bool lasts = i + lasting <= r.outLeft.size();
            for (size_t j = i; lasts && j < i + lasting; ++j)
                lasts = r.differs (j);
            if (equalRun >= quietBefore && lasts && (int) i >= firstCounted - 1)
                edges.push_back ((int) i);
            equalRun = 0;
        }
        return edges;
    }
};

TEST_P (StepEdgeTiming, EveryEdgeLandsOnItsOwnSampleAtEveryBlockSizeAndTempo)
{
    const Lane lane = GetParam();
    const bool rampToSilence = lane == Lane::gate || lane == Lane::sequencer;

    for (const double bpm : tempos)
        for (const int blockSize : blockSizes)
        {
            // A fresh processor for each render.
            TearDown();
            SetUp();
            const auto r = renderAt (bpm, blockSize);
            const auto expected = expectedEdges (bpm, (int) r.outLeft.size());
            const auto found = detectedEdges (r);
            const std::string where = std::string (nameOf (lane)) + " at " + juce::String (bpm, 4).toStdString()
                                      + " BPM, blocks of " + blockName (blockSize);

            const auto list = [] (const auto& samples)
            {
                std::string text;
                for (const auto sample : samples)
                    text += " " + std::to_string ((long long) sample);
                return text;
            };
            ASSERT_EQ (found.size(), expected.size()) << where << ": found" << list (found) << ", expected" << list (expected);
            for (size_t e = 0; e < expected.size(); ++e)
            {
                EXPECT_NEAR (found[e], expected[e], 1.0) << where << ", edge " << e;

                // The level ramps to silence over exactly 1 ms from the edge on,
                // however many blocks the ramp crosses.
                if (rampToSilence)
                {
                    size_t silentAt = (size_t) found[e];
                    while (silentAt < r.outLeft.size() && (r.outLeft[silentAt] != 0.0f || r.outRight[silentAt] != 0.0f))
                        ++silentAt;
                    EXPECT_EQ ((int) silentAt - found[e], rampSamples - 1) << where << ", ramp of edge " << e;
                }
            }
        }
}

INSTANTIATE_TEST_SUITE_P (Lanes, StepEdgeTiming,
                          ::testing::Values (Lane::gate, Lane::width, Lane::pan, Lane::pitch, Lane::time, Lane::grain, Lane::sequencer),
                          [] (const ::testing::TestParamInfo<Lane>& lane) { return std::string (nameOf (lane.param)); });

// A host that feeds one sample per block: a sine's zero crossing then makes a
// whole block read as silence, and silence empties the pitch and time
// engines' recordings. The lanes must still sound as they do in longer blocks.
class SingleSampleBlocks : public ProcessorFixture
{
protected:
    // The frequency of channel 0 over the last half second of two seconds of
    // a 440 Hz sine, rendered in blocks of one sample.
    double renderedFrequency (int preparedBlockSize)
    {
        processor->prepareToPlay (sampleRate, preparedBlockSize);
        const int numSamples = (int) (2.0 * sampleRate);
        std::vector<float> sine ((size_t) numSamples);
        for (int i = 0; i < numSamples; ++i)
            sine[(size_t) i] = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / sampleRate));

        const auto out = render (sine, 1);
        const int from = numSamples - (int) (0.5 * sampleRate);
        int rises = 0;
        for (int i = from + 1; i < numSamples; ++i)
            rises += out[(size_t) i - 1] < 0.0f && out[(size_t) i] >= 0.0f ? 1 : 0;
        return rises / 0.5;
    }
};

TEST_F (SingleSampleBlocks, PitchAndTimeLanesSoundAsInLongerBlocks)
{
    struct Case { const char* lane; float value; double frequency; };
    const Case cases[] = { { "pitch", 12.0f, 880.0 }, { "time", 0.75f, 440.0 * std::sqrt (2.0) } };

    for (const auto& c : cases)
        for (const int prepared : { 1, 512 })
        {
            TearDown();
            SetUp();
            makeNeutral();
            VolumePattern pattern (16, "Lane");
            (juce::String (c.lane) == "pitch" ? pattern.pitchSteps : pattern.timeSteps).fill (c.value);
            setSlotPattern (0, pattern);

            EXPECT_NEAR (renderedFrequency (prepared), c.frequency, c.frequency * 0.05)
                << c.lane << " " << c.value << ", prepared for blocks of " << prepared;
        }
}

// A live-random variation starts on its bar line's own sample, also when the
// bar line falls inside a block.
class LiveRandomOnTheBarLine : public ProcessorFixture
{
};

TEST_F (LiveRandomOnTheBarLine, TheFirstVariationStartsOnTheBarLinesSample)
{
    constexpr float input = 0.5f;

    for (const double bpm : { 120.0, 133.7 })
        for (const int blockSize : { 7, 33, 480, 512, hostLike })
        {
            TearDown();
            SetUp();
            makeNeutral();
            playHead.bpm = bpm;

            // Stored at full level; every variation draws silence.
            VolumePattern pattern (cellsPerBar, "Live");
            pattern.liveRandom.enabled[PatternLanes::volume] = true;
            pattern.liveRandom.min[PatternLanes::volume] = 0.0f;
            pattern.liveRandom.max[PatternLanes::volume] = 0.0f;
            pattern.liveRandom.intervalBars = 1;
            pattern.liveRandom.seed = 1;
            setSlotPattern (0, pattern);

            const double barSamples = 240.0 / bpm * sampleRate;
            const int numSamples = (int) (1.5 * barSamples);
            std::vector<float> out;
            juce::AudioBuffer<float> buffer (2, maxBlock);
            for (int block = 0; (int) out.size() < numSamples; ++block)
            {
                const int size = blockSize == hostLike ? hostLikeSizes[(size_t) block % std::size (hostLikeSizes)] : blockSize;
                buffer.setSize (2, std::min (size, numSamples - (int) out.size()), false, false, true);
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), input, buffer.getNumSamples());
                processOneBlock (buffer);
                processor->pollLiveRandom();
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
            }

            size_t edge = 0;
            while (edge < out.size() && out[edge] == input)
                ++edge;
            // The gate's ramp leaves the first sample of the bar at the old level.
            EXPECT_NEAR ((double) edge, std::ceil (barSamples) + 1.0, 1.0) << bpm << " BPM, blocks of " << blockName (blockSize);
        }
}
