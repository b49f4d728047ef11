/*
 * Renders a fixed two-tone signal through the built plug-in and checks either the audio or the
 * saved state that comes back. A test gets its sessions from preparedSession, sets parameters by
 * their ids, then renders or moves state from one instance to another. Most comparisons are exact,
 * which works because the input is computed afresh with the same samples each time. Rendering
 * moves a session on, so tests that compare two sessions give both the same calls before the
 * audio.
 */
#include "HostTestSupport.h"

#include <cmath>
#include <cstring>

// googletest owns the environment and sets it up before the first test, so JUCE's message manager
// exists by the time a plug-in is loaded.
TRELLUM_HOST_TEST_ENVIRONMENT;

namespace
{
    // The channels are one radian apart in the faster tone, so swapped or merged channels would
    // show. The peak stays within 0.5.
    juce::AudioBuffer<float> testSignal (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, 0.4f * (float) std::sin (0.031 * i + ch) + 0.1f * (float) std::sin (0.0021 * i));
        return buffer;
    }

    // Exact comparison with no tolerance; a NaN on either side counts as a difference, and so does
    // a mismatch in size.
    bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = from; i < a.getNumSamples(); ++i)
                if (a.getSample (ch, i) != b.getSample (ch, i))
                    return false;
        return true;
    }

    // Null when the bundle did not load, so callers assert on it before use.
    std::unique_ptr<HostSession> preparedSession (int blockSize = 512)
    {
        auto session = loadBuiltPlugin();
        if (session != nullptr)
            session->prepare (48000.0, blockSize);
        return session;
    }
}

TEST (HostRender, ZeroMixPassesAudioBitExact)
{
    auto session = preparedSession();
    ASSERT_NE (session, nullptr);
    ASSERT_TRUE (session->setParameter ("global_volume", 0.0f));
    const auto input = testSignal (48000);
    EXPECT_TRUE (identical (session->render (input, 512), input));
}

// "Opening Groove" starts its sequencer on pattern 2, whose 16 gate cells are
// 1 0 1 1 0 1 1 0 1 0 1 1 0 1 0 1; a step lasts a bar (2 s at 120 BPM) and
// a swing of 0.52 makes the first cell of each pair 6080 samples long, the
// second 5920.
TEST (HostRender, OpeningPresetGatesItsFirstBarCellByCell)
{
    auto session = preparedSession();
    ASSERT_NE (session, nullptr);
    const auto input = testSignal (96000);
    const auto output = session->render (input, 512);

    const float gates[16] = { 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1 };
    for (int cell = 0; cell < 16; ++cell)
    {
        const int pairStart = 12000 * (cell / 2);
        // The middle of the cell, farthest from the gate's edges. Cell 3 is the second of pair 1:
        // 12000 + 6080 + 2960 = 21040.
        const int centre = cell % 2 == 0 ? pairStart + 3040 : pairStart + 6080 + 2960;
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (output.getSample (ch, centre), gates[cell] * input.getSample (ch, centre), 1.0e-6f)
                << "cell " << cell << ", channel " << ch;
    }

    // The swing holds the open first cell past the unswung boundary at 6000.
    EXPECT_EQ (output.getSample (0, 6070), input.getSample (0, 6070));
    // Cell 1 is closed and starts at 6080, so the output must be exactly silent 120 samples later.
    EXPECT_EQ (output.getSample (0, 6200), 0.0f);
}

TEST (HostRender, GlobalBypassConvergesToTheInput)
{
    auto session = preparedSession();
    ASSERT_NE (session, nullptr);
    // Ten blocks with the effect running first, so bypass is switched on in mid-stream and not
    // from a fresh start.
    session->render (testSignal (4800), 480);
    ASSERT_TRUE (session->setParameter ("global_bypass", 1.0f));
    // Let the engines' latency settle to the bypassed path, then compare.
    const auto input = testSignal (48000);
    const auto output = session->render (input, 480);
    double maxError = 0.0;
    // The first 4800 samples, 100 ms, are left out as settling time.
    for (int i = 4800; i < input.getNumSamples(); ++i)
        maxError = std::max (maxError, (double) std::abs (output.getSample (0, i) - input.getSample (0, i)));
    EXPECT_LT (maxError, 1.0e-4);
}

TEST (HostState, StateRoundTripsByteForByteThroughTheWrapper)
{
    auto first = preparedSession();
    ASSERT_NE (first, nullptr);
    const auto state = first->getState();
    ASSERT_GT (state.getSize(), 9u);
    // A fresh instance must give the same bytes, so nothing particular to one instance may enter
    // the state.
    EXPECT_EQ (preparedSession()->getState(), state);

    ASSERT_TRUE (first->setParameter ("swing", 0.7f));
    ASSERT_TRUE (first->setParameter ("step_sequencer_enabled", 1.0f));
    // Values are normalised: with 32 patterns, 9/31 selects the tenth.
    ASSERT_TRUE (first->setParameter ("step_pattern_2", 9.0f / 31.0f));
    ASSERT_TRUE (first->setParameter ("sidechain_enabled", 1.0f));
    const auto changed = first->getState();
    EXPECT_NE (changed, state);

    auto second = preparedSession();
    ASSERT_NE (second, nullptr);
    second->setState (changed);
    EXPECT_EQ (second->getState(), changed);
}

TEST (HostState, FreshInstanceNamesTheOpeningPreset)
{
    auto session = preparedSession();
    ASSERT_NE (session, nullptr);
    const auto xml = juce::parseXML (stateXmlOf (session->getComponentState()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getStringAttribute ("currentPresetId"), "factory.hybrid_max.opening");
    EXPECT_EQ (xml->getStringAttribute ("currentPresetSource"), "factory");
}

TEST (HostState, MalformedBlobsChangeNeitherStateNorAudio)
{
    auto session = preparedSession();
    ASSERT_NE (session, nullptr);
    // Away from the default, so a blob that merely reset the parameters would be noticed too.
    ASSERT_TRUE (session->setParameter ("swing", 0.66f));
    const auto before = session->getComponentState();
    const auto input = testSignal (24000);

    // A twin that never sees the bad blobs supplies the expected audio.
    auto reference = preparedSession();
    ASSERT_NE (reference, nullptr);
    ASSERT_TRUE (reference->setParameter ("swing", 0.66f));
    const auto expectedAudio = reference->render (input, 512);

    // In order: too short for the tag, a wrong tag, a zero length, a length with the top bit set,
    // text that is not XML, and XML that declares an entity.
    const juce::MemoryBlock cases[] = {
        juce::MemoryBlock ("VC2", 3),
        juce::MemoryBlock ("XC2!\x04\0\0\0<a/>", 13),
        blobWithHeader (0, "<PARAMETERS/>"),
        blobWithHeader (0x80000010u, "<PARAMETERS/>"),
        blobWithHeader (22, "this is not xml at all"),
        blobWithHeader (90, "<!DOCTYPE a [<!ENTITY e \"xxxxxxxxxxxxxxxxxxxx\">]><PARAMETERS presetName=\"&e;\"/>"),
    };
    for (const auto& c : cases)
    {
        session->setComponentState (c);
        EXPECT_EQ (session->getComponentState(), before) << "blob of " << c.getSize() << " bytes";
    }
    EXPECT_TRUE (identical (session->render (input, 512), expectedAudio));

    // The same path does carry a well-formed blob to the plug-in.
    ASSERT_TRUE (reference->setParameter ("swing", 0.2f));
    // The reference now has swing 0.2 against the session's 0.66, so equal states prove that the
    // blob was applied.
    const auto other = reference->getComponentState();
    session->setComponentState (other);
    EXPECT_EQ (session->getComponentState(), other);
}

TEST (HostState, RestoredStateRendersTheSameAudio)
{
    auto first = preparedSession();
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (first->setParameter ("step_sequencer_enabled", 1.0f));
    ASSERT_TRUE (first->setParameter ("swing", 0.62f));
    const auto state = first->getState();

    auto second = preparedSession();
    ASSERT_NE (second, nullptr);
    second->setState (state);

    // One bar at 120 BPM. Neither session has rendered before, so both start from the same
    // position.
    const auto input = testSignal (96000);
    const auto a = first->render (input, 512);
    const auto b = second->render (input, 512);
    EXPECT_TRUE (identical (a, b));
}
