#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the editor puts its blocks for a given size (960 x 540 in use): the
// left column (header, toolbar, stereo display), the right panel, the bottom
// row (sequencer, global and ducking blocks) and the layers that cover
// everything. Every strip taken from a rectangle that is too small stops at
// zero, so no rectangle is ever negative.
struct EditorLayout
{
    juce::Rectangle<int> header;
    juce::Rectangle<int> toolbar;
    juce::Rectangle<int> stereoDisplay;
    // The content rectangle of the right panel: selector, lane editor or browser.
    juce::Rectangle<int> panel;
    juce::Rectangle<int> sequencer;
    juce::Rectangle<int> global;
    juce::Rectangle<int> ducking;
    // Bypass scrim, drag wire, modal layer and debug overlay.
    juce::Rectangle<int> cover;

    static EditorLayout compute (int width, int height);
};
