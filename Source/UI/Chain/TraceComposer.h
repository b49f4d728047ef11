#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The stereo display's picture, a row at a time: the trace's five layers in
// the accent over the grid's pixels. Every layer is the accent at its own
// alpha times its coverage, so the five stacked over one another are the
// accent at one alpha: one minus the product of what each lets through.
class TraceComposer
{
public:
    // The layers' alphas: the trail oldest first, then the current window's
    // glow and core, drawn at the trail's newest coverage.
    static constexpr std::array<juce::uint8, 3> trailAlphas { 0x0d, 0x17, 0x24 };
    static constexpr juce::uint8 glowAlpha = 0x1c;
    static constexpr juce::uint8 coreAlpha = 0x4a;

    explicit TraceComposer (juce::Colour accent) noexcept;

    // Composes `count` pixels from the level pairs of the three trail
    // coverages' rows (narrow and wide, as the coverage holds them) over the
    // grid's pixels `below`, opaque, into `out`.
    void composeRow (const juce::uint8* olderPairs, const juce::uint8* oldPairs, const juce::uint8* newestPairs,
                     const juce::PixelARGB* below, juce::PixelRGB* out, int count) const noexcept;

private:
    float red, green, blue;
};
