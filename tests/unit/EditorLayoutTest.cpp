#include "UI/Layout/EditorLayout.h"
#include "UI/Layout/SequencerStateKey.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    using R = juce::Rectangle<int>;

    std::vector<std::pair<const char*, R>> parts (const EditorLayout& layout)
    {
        return { { "header", layout.header },   { "toolbar", layout.toolbar }, { "stereo display", layout.stereoDisplay },
                 { "panel", layout.panel },     { "sequencer", layout.sequencer }, { "global", layout.global },
                 { "ducking", layout.ducking }, { "cover", layout.cover } };
    }
}

TEST (EditorLayout, RectanglesAt960x540)
{
    const auto layout = EditorLayout::compute (960, 540);
    const std::pair<const char*, R> expected[] = {
        { "header", { 16, 16, 184, 36 } },       { "toolbar", { 16, 68, 184, 44 } },
        { "stereo display", { 16, 128, 184, 248 } }, { "panel", { 216, 16, 728, 360 } },
        { "sequencer", { 16, 392, 644, 132 } },  { "global", { 676, 392, 152, 132 } },
        { "ducking", { 844, 392, 100, 132 } },   { "cover", { 0, 0, 960, 540 } },
    };

    const auto actual = parts (layout);
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        SCOPED_TRACE (expected[i].first);
        EXPECT_EQ (actual[i].second, expected[i].second);
    }
}

TEST (EditorLayout, SizesNeverNegative)
{
    const std::pair<int, int> sizes[] = { { 0, 0 },     { 1, 1 },     { 100, 60 },  { 300, 140 }, { 316, 148 },
                                          { 500, 200 }, { 799, 540 }, { 800, 540 }, { 1400, 900 }, { -5, -5 } };
    for (const auto& [w, h] : sizes)
    {
        SCOPED_TRACE (juce::String (w) + "x" + juce::String (h));
        for (const auto& [name, r] : parts (EditorLayout::compute (w, h)))
        {
            SCOPED_TRACE (name);
            EXPECT_GE (r.getWidth(), 0);
            EXPECT_GE (r.getHeight(), 0);
        }
    }
}

TEST (EditorLayout, NarrowEditorsShrinkTheSequencerAndThePanelFirst)
{
    // Below 800 wide the panel leaves at least 160 pixels to the left column.
    const auto narrow = EditorLayout::compute (700, 540);
    EXPECT_EQ (narrow.panel.getX(), 700 - 540 + 16);
    EXPECT_EQ (narrow.header.getWidth(), 700 - 540 - 16);
    EXPECT_EQ (narrow.sequencer.getWidth(), 700 - 316);
    EXPECT_EQ (narrow.ducking.getRight(), 700 - 16);

    // Too narrow for the row: the sequencer takes nothing, the others keep their places in order.
    const auto tiny = EditorLayout::compute (300, 540);
    EXPECT_EQ (tiny.sequencer.getWidth(), 0);
    EXPECT_EQ (tiny.global, R (32, 392, 152, 132));
    EXPECT_EQ (tiny.ducking, R (200, 392, 100, 132));
}

// ---- The key of the sequencer's visible state

TEST (SequencerStateKey, DifferentStatesNeverShareAKey)
{
    // Fields of 32 carried slot 31 (+1 = 32) into the next field: these two collided.
    std::array<int, 8> a { 0, 31, 0, 0, 0, 0, 0, 0 };
    std::array<int, 8> b { 1, -1, 0, 0, 0, 0, 0, 0 };
    EXPECT_NE (makeSequencerStateKey (-1, false, a), makeSequencerStateKey (-1, false, b));

    // The sequencer flag must not carry into the playing step either.
    EXPECT_NE (makeSequencerStateKey (7, true, a), makeSequencerStateKey (-1, false, a));

    // Every value of every field at its extremes, each on its own: all keys differ.
    std::set<juce::int64> keys;
    int states = 0;
    for (const auto step : { -1, 0, 7 })
    {
        for (const auto on : { false, true })
        {
            for (int player = 0; player < 8; ++player)
            {
                for (const auto slot : { -1, 0, 30, 31 })
                {
                    std::array<int, 8> slots {};
                    slots[(size_t) player] = slot;
                    keys.insert (makeSequencerStateKey (step, on, slots));
                    ++states;
                }
            }
        }
    }
    // Slot 0 of any player is the same state whatever the player.
    EXPECT_EQ ((int) keys.size(), states - 3 * 2 * 7);
}

TEST (SequencerStateKey, OutOfRangeValuesAreClamped)
{
    std::array<int, 8> slots { 40, -9, 0, 0, 0, 0, 0, 0 };
    std::array<int, 8> clamped { 31, -1, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ (makeSequencerStateKey (12, true, slots), makeSequencerStateKey (7, true, clamped));
    EXPECT_EQ (makeSequencerStateKey (-4, false, slots), makeSequencerStateKey (-1, false, clamped));
}
