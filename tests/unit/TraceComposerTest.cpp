#include "UI/Chain/TraceComposer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
// What the five layers let through at one pixel, from their alphas and levels.
float passes (int olderLevel, int oldLevel, int newestLevel, int glowLevel)
{
    const auto through = [] (juce::uint8 alpha, int level) { return 1.0f - (float) alpha * (float) level / (255.0f * 255.0f); };
    const float newest = through (TraceComposer::trailAlphas[2], newestLevel) * through (TraceComposer::coreAlpha, newestLevel);
    return through (TraceComposer::trailAlphas[0], olderLevel) * through (TraceComposer::trailAlphas[1], oldLevel) * newest
         * through (TraceComposer::glowAlpha, glowLevel);
}

juce::uint8 blended (float accentChannel, juce::uint8 below, float through)
{
    return (juce::uint8) ((1.0f - through) * accentChannel + (float) below * through + 0.5f);
}
}

// A row goes eight, four and one pixel at a time, as far as the processor
// allows and the row's length leaves room: every pixel comes out by the same
// sums to the byte, whatever the length, and nothing past the row is written.
TEST (TraceComposer, RowsOfAnyLengthComposeEveryPixelAlike)
{
    std::mt19937 random (36);
    std::uniform_int_distribution<int> anyByte (0, 255);
    const auto randomByte = [&] { return (juce::uint8) anyByte (random); };
    const juce::Colour accent (0xff4fd1c5);
    const TraceComposer composer (accent);
    constexpr int guard = 3;

    for (int count = 1; count <= 40; ++count)
    {
        std::vector<juce::uint8> older ((size_t) (2 * count)), old ((size_t) (2 * count)), newest ((size_t) (2 * count));
        for (auto* levels : { &older, &old, &newest })
            for (auto& level : *levels)
                level = randomByte();
        std::vector<juce::PixelARGB> below ((size_t) count);
        for (auto& pixel : below)
            pixel.setARGB (0xff, randomByte(), randomByte(), randomByte());
        std::vector<juce::PixelRGB> out ((size_t) (count + guard));
        for (auto& pixel : out)
            pixel.setARGB (0xff, 1, 2, 3);

        composer.composeRow (older.data(), old.data(), newest.data(), below.data(), out.data(), count);

        for (int x = 0; x < count; ++x)
        {
            const auto i = (size_t) x;
            const float through = passes (older[2 * i], old[2 * i], newest[2 * i], newest[2 * i + 1]);
            ASSERT_EQ (out[i].getRed(), blended ((float) accent.getRed(), below[i].getRed(), through)) << count << " pixels, at " << x;
            ASSERT_EQ (out[i].getGreen(), blended ((float) accent.getGreen(), below[i].getGreen(), through)) << count << " pixels, at " << x;
            ASSERT_EQ (out[i].getBlue(), blended ((float) accent.getBlue(), below[i].getBlue(), through)) << count << " pixels, at " << x;
        }
        for (int x = count; x < count + guard; ++x)
        {
            const auto& past = out[(size_t) x];
            ASSERT_TRUE (past.getRed() == 1 && past.getGreen() == 2 && past.getBlue() == 3) << count << " pixels, past the row at " << x;
        }
    }
}
