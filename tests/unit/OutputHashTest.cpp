// Pins the sound: every benchmark scenario, and a script that walks through the
// transport's and the engines' edge paths, rendered at several block sizes and
// hashed bit for bit. Work on the audio path must leave every hash as it is;
// a hash changes only with a deliberate change of the sound.

#include "ProcessingScenarios.h"
#include "TemporaryDataRoot.h"

#include "Engine/GrainEngine.h"
#include "Processor/Parameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
    using namespace ProcessingScenarios;

    // Sizes a host may use; "mixed" cycles through odd and even sizes within one run.
    constexpr int mixed = 0;
    // The largest entry must not exceed the 2048 samples that renderHash prepares the processor
    // for in a mixed run.
    const int mixedSizes[] = { 1, 32, 97, 128, 500, 2048, 7, 64 };

    // The edge script: not a benchmark scenario, only pinned here.
    constexpr int edges = numScenarios;

    // 64-bit FNV-1a over the bit patterns of the samples. A change in the last bit of one sample,
    // a 0.0 turned into -0.0 or a different order of samples all change the input to the hash.
    class Fnv
    {
    public:
        void add (float value) noexcept
        {
            std::uint32_t bits;
            std::memcpy (&bits, &value, sizeof bits);
            // Shifting takes the low byte first on every machine, so the hash does not depend on
            // byte order: 1.0f, which is 0x3f800000, goes in as 00, 00, 80, 3f.
            for (int byte = 0; byte < 4; ++byte)
            {
                hash ^= (bits >> (8 * byte)) & 0xffu;
                hash *= 0x100000001b3ull;
            }
        }

        std::uint64_t value() const noexcept { return hash; }

    private:
        std::uint64_t hash = 0xcbf29ce484222325ull;
    };

    std::string hex (std::uint64_t value)
    {
        // Padded to 16 digits because toHexString drops leading zeros; the printed value then has
        // the form used in the tables of expected hashes.
        return "0x" + juce::String::toHexString ((juce::int64) value).paddedLeft ('0', 16).toStdString();
    }

    void setParameter (TrellumAudioProcessor& p, const char* id, float value)
    {
        // The value is the normalised one, from 0 to 1, not the parameter's own unit. The id must
        // exist, as the pointer is used unchecked.
        p.getParameterState().getParameter (id)->setValueNotifyingHost (value);
    }

    // Steps that engage and release every lane: pitch jumps, slow and fast time,
    // short grain bursts. Odd slots stay flat, so step changes also switch
    // between an engaged and a neutral pattern.
    void setUpEdges (TrellumAudioProcessor& p)
    {
        // The lanes leave their usual values (0 for pitch and grain, 0.5 for time) at different
        // steps, so they are heard alone and together: step 4 sets only grain, step 5 sets pitch
        // and time.
        const float pitch[16] = { 0, 0, 5, 5, 0, -7, 0, 0, 12, 0, 0, -12, 0, 3, 0, 0 };
        const float time[16] = { 0.5f, 0.5f, 0.5f, 0.2f, 0.5f, 0.9f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f };
        const float grain[16] = { 0, 0, 0, 0, 0.8f, 0, 0, 0, 0, 0, 0, 0.4f, 0, 0, 0, 0 };
        VolumePattern busy (16, "Edges");
        for (int i = 0; i < 16; ++i)
        {
            // Volume and pan repeat every three steps and width every five, which varies how they
            // combine. Step 4, for example, gets volume 0.6, width 1.6 and pan 0.
            busy.steps.set (i, i % 3 == 0 ? 1.0f : (i % 3 == 1 ? 0.6f : 0.2f));
            busy.widthSteps.set (i, (float) (i % 5) * 0.4f);
            busy.panSteps.set (i, (float) (i % 3 - 1) * 0.5f);
            busy.pitchSteps.set (i, pitch[i]);
            busy.timeSteps.set (i, time[i]);
            busy.grainSteps.set (i, grain[i]);
        }

        for (int slot = 0; slot < 32; ++slot)
        {
            // The library and the slot bank are both written, so that the two hold the same
            // pattern for each slot.
            p.getPatternLibrary().setPattern (slot, slot % 2 == 0 ? busy : VolumePattern (16, "Flat"));
            p.getSlotBank().replacePattern (slot, p.getPatternLibrary().getPattern (slot));
        }
        for (int step = 0; step < ParameterIds::numStepPatterns; ++step)
            setParameter (p, ParameterIds::stepPattern[step], Parameters::normalisedFromSlot (step % 3));
        p.applyStepPatternParameters();

        setParameter (p, ParameterIds::stepSequencerEnabled, 1.0f);
        setParameter (p, ParameterIds::stepTimeDivision, 2.0f / 3.0f);
        setParameter (p, ParameterIds::swing, 0.7f);
        setParameter (p, ParameterIds::globalVolume, 0.8f);
    }

    // Host events of the edge script by time: a stop, silence (flagged clear and
    // plain zeros), seeks of five bars forward (engines reset) and one back (no
    // reset), a tempo change, bypass on and off over flat and busy steps and
    // across the seek and the silence, the limiter off.
    struct EdgeScript
    {
        // Start and end in seconds of rendered time. The windows are in order and do not overlap,
        // and each is far longer than the largest block, so switching on and off never fall into
        // the same block.
        static constexpr std::pair<double, double> bypassWindows[] = { { 0.6, 0.9 }, { 2.1, 2.4 }, { 3.4, 3.8 }, { 6.5, 6.9 }, { 7.5, 7.7 } };

        TrellumAudioProcessor& processor;
        Transport& transport;
        // Start of the coming block in rendered seconds, set by the caller before beforeBlock. It
        // is kept apart from transport.seconds, which jumps at the seeks, so the seeks do not move
        // the script's later events.
        double t = 0.0;

        bool between (double from, double to) const noexcept { return t >= from && t < to; }

        // Must run after the source has filled the buffer, because the silent passages overwrite
        // it, and before processBlock. An event that falls inside a block takes effect from the
        // start of that block.
        void beforeBlock (juce::AudioBuffer<float>& buffer, double blockSeconds)
        {
            transport.playing = ! between (2.5, 3.0);
            // The seek is added to the current position, so it must happen in one block only;
            // crossed() sees to that, where between() would repeat it.
            if (crossed (3.6, blockSeconds))
                transport.seconds += 10.0;
            if (crossed (6.2, blockSeconds))
                transport.seconds -= 2.0;
            if (crossed (4.5, blockSeconds))
                transport.bpm = 97.0;
            for (const auto& window : bypassWindows)
            {
                if (crossed (window.first, blockSeconds))
                    setParameter (processor, ParameterIds::globalBypass, 1.0f);
                if (crossed (window.second, blockSeconds))
                    setParameter (processor, ParameterIds::globalBypass, 0.0f);
            }
            if (crossed (7.2, blockSeconds))
                setParameter (processor, ParameterIds::limiterEnabled, 0.0f);

            // clear() marks the JUCE buffer as cleared, while getWritePointer() takes the mark
            // away and leaves ordinary zeros. The processor thus meets silence both with and
            // without the mark.
            if (between (3.2, 3.5))
                buffer.clear();
            else if (between (5.5, 6.0))
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.0f, buffer.getNumSamples());
        }

        // True for the block that contains the time, its start included and its end not, so
        // consecutive blocks do not both match. With 512 samples at 48 kHz, 0.6 s lies in block
        // 56, which runs from about 0.5973 to 0.608 s.
        bool crossed (double at, double blockSeconds) const noexcept { return t <= at && t + blockSeconds > at; }
    };

    struct Case
    {
        // An int and not a Scenario, because edges lies one past the scenarios.
        int scenario;
        int blockSize;
        int channels;
        double sampleRate;
        std::uint64_t expected;
        // The host toggles the bypass every 0.3 s on top of the scenario's own actions.
        bool bypassToggles = false;
    };

    // Renders one case through a new processor and hashes its output. The temporary data folder,
    // the scripted transport and the fixed seed keep the result from depending on the machine's
    // stored data or on chance.
    std::uint64_t renderHash (const Case& c)
    {
        // Declared before the processor so that the folder outlives it.
        const TemporaryDataRoot dataRoot;
        TrellumAudioProcessor processor;
        if (c.channels == 1)
        {
            // The mono layout has to be in place before prepareToPlay, which sets the processor up
            // for its channels.
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            EXPECT_TRUE (processor.setBusesLayout (mono));
        }

        // Mixed runs are prepared once for their largest block, as a host announces a maximum and
        // may then send less.
        const auto maxBlock = c.blockSize == mixed ? 2048 : c.blockSize;
        Transport transport;
        processor.setPlayHead (&transport);
        processor.setRateAndBufferSizeDetails (c.sampleRate, maxBlock);
        processor.prepareToPlay (c.sampleRate, maxBlock);
        processor.getSlotBank().setInstanceSeed (20240611);

        // The edge script borrows the neutral scenario for its source signal and host actions, so
        // edges is never cast to a Scenario.
        const auto scenario = c.scenario == edges ? neutral : (Scenario) c.scenario;
        if (c.scenario == edges)
            setUpEdges (processor);
        else
            setUp (processor, scenario);

        SourceSignal source (c.sampleRate, c.channels, scenario);
        HostActions host (processor, scenario, c.sampleRate);
        EdgeScript script { processor, transport };
        juce::AudioBuffer<float> buffer (c.channels, maxBlock);
        juce::MidiBuffer midi;
        Fnv hash;

        // The edge script runs for eight seconds because its last event comes at 7.7 s; the
        // scenarios run for six.
        const auto total = (juce::int64) ((c.scenario == edges ? 8.0 : 6.0) * c.sampleRate);
        const auto bypassPeriod = (juce::int64) (0.3 * c.sampleRate);
        juce::int64 done = 0;
        for (int block = 0; done < total; ++block)
        {
            const auto size = c.blockSize == mixed ? mixedSizes[(size_t) block % std::size (mixedSizes)] : c.blockSize;
            // The last block is cut so that every block size renders the same length: six seconds
            // at 48 kHz are 288000 samples, which end with a block of 7 when the size is 97.
            const auto n = (int) juce::jmin ((juce::int64) size, total - done);
            // The last argument keeps the memory allocated for maxBlock, so changing sizes does
            // not reallocate. The contents are not kept, which is why the source fills the buffer
            // next.
            buffer.setSize (c.channels, n, false, false, true);
            source.fill (buffer);
            if (c.scenario == edges)
            {
                script.t = (double) done / c.sampleRate;
                script.beforeBlock (buffer, n / c.sampleRate);
            }

            // Switches in the block whose end reaches or passes a multiple of the period, on for
            // odd multiples and off for even ones. At 48 kHz the period is 14400 samples: with
            // blocks of 128, the one from 14336 to 14464 turns bypass on. It comes after the edge
            // script, so it wins if both set the bypass in one block.
            if (c.bypassToggles && (done + n) / bypassPeriod != done / bypassPeriod)
                setParameter (processor, ParameterIds::globalBypass, ((done + n) / bypassPeriod) % 2 == 1 ? 1.0f : 0.0f);

            processor.processBlock (buffer, midi);

            // Goes frame by frame across the channels, so equal output gives an equal hash however
            // it was cut into blocks.
            for (int i = 0; i < n; ++i)
                for (int ch = 0; ch < c.channels; ++ch)
                    hash.add (buffer.getSample (ch, i));

            // Moved on only after processing, so that during processBlock the play head still
            // stands at the start of the block.
            transport.advance (n, c.sampleRate);
            host.afterBlock (n);
            done += n;
        }
        // The transport is declared after the processor and so destroyed before it; the processor
        // must not be left with a pointer to it.
        processor.setPlayHead (nullptr);
        return hash.value();
    }

    const char* label (int scenario)
    {
        return scenario == edges ? "edge script" : nameOf ((Scenario) scenario);
    }
}

// Each row is compared only with its own hash, since the block size may change the sound: the
// neutral scenario gives the same hash at 32 and 128 samples but others at 97 and 512. A failing
// row prints its new hash and the loop goes on, so one run reports every row that changed.
TEST (OutputHash, EveryScenarioAtEveryBlockSizeSoundsAsPinned)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    const Case cases[] = {
        { neutral, 32, 2, 48000.0, 0x11ed6598bcdcad61ull },
        { neutral, 97, 2, 48000.0, 0x56bcc5607cbce914ull },
        { neutral, 128, 2, 48000.0, 0x11ed6598bcdcad61ull },
        { neutral, 512, 2, 48000.0, 0xdb97e9f4d0da4f26ull },
        { neutral, 2048, 2, 48000.0, 0x12828a5eb713af8eull },
        { neutral, mixed, 2, 48000.0, 0x2bf04c342527e723ull },
        { factoryPreset, 32, 2, 48000.0, 0x23415d6d5b16cf01ull },
        { factoryPreset, 97, 2, 48000.0, 0xc7b64f3340af9c30ull },
        { factoryPreset, 128, 2, 48000.0, 0x23415d6d5b16cf01ull },
        { factoryPreset, 512, 2, 48000.0, 0x6b80cc0f83b0ecddull },
        { factoryPreset, 2048, 2, 48000.0, 0xc5e71d3391b49f07ull },
        { factoryPreset, mixed, 2, 48000.0, 0x203008e80646f35full },
        { pitchUp7, 32, 2, 48000.0, 0xf16f0852205b1348ull },
        { pitchUp7, 97, 2, 48000.0, 0xb08672cc20b7f633ull },
        { pitchUp7, 128, 2, 48000.0, 0xf16f0852205b1348ull },
        { pitchUp7, 512, 2, 48000.0, 0x96a63f7246a1ae14ull },
        { pitchUp7, 2048, 2, 48000.0, 0x911662cf74334518ull },
        { pitchUp7, mixed, 2, 48000.0, 0x9886f31966f6ae6aull },
        { timeFull, 32, 2, 48000.0, 0x199049bc83513758ull },
        { timeFull, 97, 2, 48000.0, 0x1c9110515309f0b6ull },
        { timeFull, 128, 2, 48000.0, 0x199049bc83513758ull },
        { timeFull, 512, 2, 48000.0, 0xe1f47257fe50d20aull },
        { timeFull, 2048, 2, 48000.0, 0x57b2992923a70981ull },
        { timeFull, mixed, 2, 48000.0, 0x11895ff98d4e1075ull },
        { grainFull, 32, 2, 48000.0, 0x34401ec683904d41ull },
        { grainFull, 97, 2, 48000.0, 0xa0aa09c6d259612eull },
        { grainFull, 128, 2, 48000.0, 0x34401ec683904d41ull },
        { grainFull, 512, 2, 48000.0, 0xfd4d14d3a33eed5full },
        { grainFull, 2048, 2, 48000.0, 0xae30bcba43f8ef9dull },
        { grainFull, mixed, 2, 48000.0, 0x43e935ddb76462a5ull },
        { everything, 32, 2, 48000.0, 0x076378710e8a3f9full },
        { everything, 97, 2, 48000.0, 0xda9debd1655fcc89ull },
        { everything, 128, 2, 48000.0, 0xdd27d37fefa1fe00ull },
        { everything, 512, 2, 48000.0, 0x87209d8533ca3630ull },
        { everything, 2048, 2, 48000.0, 0x4b8784b7163cb1a6ull },
        { everything, mixed, 2, 48000.0, 0xb36141cd9cf22086ull },
        { liveRandom, 32, 2, 48000.0, 0xc9a412981e1e38e2ull },
        { liveRandom, 97, 2, 48000.0, 0x0eb355fc2439acc9ull },
        { liveRandom, 128, 2, 48000.0, 0x2dc4980c64a3a487ull },
        { liveRandom, 512, 2, 48000.0, 0xe536d32853eb0e47ull },
        { liveRandom, 2048, 2, 48000.0, 0x8b9d543250400d9full },
        { liveRandom, mixed, 2, 48000.0, 0xc52164c0c9858ce6ull },
        { edges, 32, 2, 48000.0, 0xe9fb0a3aaaca574full },
        { edges, 97, 2, 48000.0, 0xd796c80cdac9b6c7ull },
        { edges, 128, 2, 48000.0, 0x54bd6c6bf453a95eull },
        { edges, 512, 2, 48000.0, 0xc33d2904672dbd99ull },
        { edges, 2048, 2, 48000.0, 0xcdee4502f234f398ull },
        { edges, mixed, 2, 48000.0, 0x533faeea9e65802aull },
        { everything, 128, 1, 48000.0, 0x91b005ab5b3be7b8ull },
        { everything, mixed, 1, 48000.0, 0xd09cf48beb0bc0bcull },
        { edges, 128, 1, 48000.0, 0xf7d7e2cec0699fe2ull },
        { edges, mixed, 1, 48000.0, 0xe0ab594fc2d8ddd0ull },
        { neutral, 128, 2, 44100.0, 0xb7652c46cf1e031cull },
        { neutral, 128, 2, 96000.0, 0x4204502b442b6a4dull },
        { everything, 128, 2, 44100.0, 0x3cdeb11c0b33a0caull },
        { everything, 128, 2, 96000.0, 0x04ecd0834ecf9cf0ull },
        { edges, 128, 2, 44100.0, 0xd39d2010ecc700bcull },
        { edges, 128, 2, 96000.0, 0xc40e5e1760167853ull },
        { neutral, 512, 2, 48000.0, 0x83aa17f492137577ull, true },
        { pitchUp7, 128, 2, 48000.0, 0x6861c2a9cb06de57ull, true },
        { timeFull, 97, 2, 48000.0, 0xf881df2fe37c6730ull, true },
        { grainFull, mixed, 2, 48000.0, 0xd0c2f75f812e7626ull, true },
        { liveRandom, 128, 2, 48000.0, 0x8ad05096fc177f5full, true },
        { edges, 32, 1, 48000.0, 0x7f106f4c20ea5832ull, true },
    };

    for (const auto& c : cases)
    {
        const auto actual = renderHash (c);
        EXPECT_EQ (actual, c.expected) << label (c.scenario) << ", block " << (c.blockSize == mixed ? "mixed" : std::to_string (c.blockSize))
                                       << ", " << c.channels << " ch, " << c.sampleRate << " Hz"
                                       << (c.bypassToggles ? ", bypass toggles" : "") << ": " << hex (actual);
    }
}

// Drives the grain engine directly, without the processor, so that its full set of voices is
// pinned apart from patterns and parameters.
TEST (OutputHash, GrainEngineWithEveryVoiceSoundingSoundsAsPinned)
{
    struct GrainCase
    {
        float pitch;
        int window;
        std::uint64_t expected;
    };
    const GrainCase cases[] = {
        { 0.0f, 0, 0x8982a91418271746ull },
        { 7.0f, 0, 0x02d05b66e1e9afcfull },
        { -5.0f, 1, 0xb63a07b8eed838d1ull },
    };

    for (const auto& c : cases)
    {
        // A new engine for each case, so that no grains carry over from the one before.
        GrainEngine engine;
        engine.prepare (48000.0, 2);
        GrainParams params;
        params.amount = 1.0f;
        // Density and grain length are set high so that the voices fill up; the check of the
        // active count after the loop confirms that they did.
        params.density = 4000.0f;
        params.grainMs = 400.0f;
        params.pitch = c.pitch;
        params.window = c.window;

        SourceSignal source (48000.0, 2, 0.5f);
        juce::AudioBuffer<float> buffer (2, 128);
        Fnv hash;
        // 375 blocks, exactly one second.
        for (int block = 0; block < 48000 / 128; ++block)
        {
            source.fill (buffer);
            // Each call takes a full maxChunk, so maxChunk must divide 128, or the last call would
            // run past the end of the buffer.
            for (int done = 0; done < 128; done += GrainEngine::maxChunk)
            {
                auto* left = buffer.getWritePointer (0) + done;
                auto* right = buffer.getWritePointer (1) + done;
                // Input and output are the same pointers: the engine works in place.
                engine.processChunk (left, right, left, right, GrainEngine::maxChunk, params);
            }
            for (int i = 0; i < 128; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    hash.add (buffer.getSample (ch, i));
        }
        // Without this check the hash could go on matching a run that no longer uses every voice.
        EXPECT_EQ (engine.getActiveCount(), GrainEngine::maxVoices);
        EXPECT_EQ (hash.value(), c.expected) << "pitch " << c.pitch << ", window " << c.window << ": " << hex (hash.value());
    }
}
