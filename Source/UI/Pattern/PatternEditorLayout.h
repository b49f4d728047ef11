#pragma once

#include <juce_graphics/juce_graphics.h>

// Geometry of the lane editor: the header with its controls and the step grid,
// computed from the editor's size whenever needed and never stored.
namespace PatternEditorLayout
{
    // The header's clickable controls; 1..6 are the lane tabs VOL..GRA.
    enum class HeaderControl
    {
        none = 0,
        laneVol, laneWid, lanePan, lanePit, laneTim, laneGra,
        liveRandom,
        stepCount,
        cancel,
        restore,
        reset,
        save
    };

    inline constexpr int numControls = 12;
    inline constexpr int headerHeight = 44;
    inline constexpr int controlHeight = 28;
    inline constexpr int hitMargin = 8;

    inline HeaderControl laneTab (int lane) noexcept { return (HeaderControl) (lane + 1); }
    // The lane of a tab control, -1 for the other controls.
    inline int laneOf (HeaderControl control) noexcept
    {
        const int id = (int) control;
        return id >= 1 && id <= 6 ? id - 1 : -1;
    }

    // The header band of an editor of the given size.
    juce::Rectangle<int> headerBounds (int width) noexcept;

    struct Header
    {
        explicit Header (juce::Rectangle<int> header) noexcept;

        juce::Rectangle<int> laneTab (int lane) const noexcept;
        juce::Rectangle<int> tabStrip() const noexcept;
        // The rectangle of any control but none.
        juce::Rectangle<int> bounds (HeaderControl control) const noexcept;
        // The control rectangles tried in hit order: tabs, live random, step count, Cancel, Restore, Reset, Save.
        static const HeaderControl hitOrder[numControls];

        int right;
        int top;
    };

    struct Grid
    {
        Grid (int width, int height, int stepCount) noexcept;

        bool isSized() const noexcept { return cellWidth > 0.0f && rowHeight > 0.0f; }
        juce::Rectangle<int> bounds() const noexcept { return { left, top, width, height }; }
        juce::Rectangle<int> hitArea() const noexcept { return bounds().expanded (hitMargin); }
        // The step index under x, clamped to the grid's steps (the margins belong to the end steps).
        int stepAtX (float x) const noexcept;
        // The unsnapped height 0..1 of y, the grid's rows clamped.
        float valueAtY (float y) const noexcept;
        // The y of a normalised value: top + height - rowHeight * v.
        float yOf (float normalised) const noexcept { return (float) (top + height) - rowHeight * normalised; }

        int left = 33;
        int top = 0;
        int width = 0;
        int height = 0;
        int count = 0;
        float cellWidth = 0.0f;
        float rowHeight = 0.0f;
    };

    // Half-open containment, as every hit test of the editor uses it.
    inline bool containsPoint (juce::Rectangle<int> r, juce::Point<float> p) noexcept
    {
        return p.x >= (float) r.getX() && p.x < (float) r.getRight() && p.y >= (float) r.getY() && p.y < (float) r.getBottom();
    }
}
