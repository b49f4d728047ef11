#pragma once

#include "UI/Pattern/PatternEditorLayout.h"

// A fast hand sends few drag events: between two of them the pointer may have
// passed several steps of the grid. The steps a straight stroke from one event
// to the next passed over, each with the height the stroke had there, so a
// sweep writes every step it crossed however sparse its events were.
namespace LaneStroke
{
    struct Crossing
    {
        int step = -1;
        // The unsnapped height 0..1, as PatternEditorLayout::Grid::valueAtY gives it.
        float value = 0.0f;
    };

    // The steps that the segment from `from` to `to` crosses inside the grid's
    // hit area, in the order the stroke reached them. The step under `from` is
    // left out when `from` lies in the hit area (its own event wrote it). Steps
    // the stroke passed over take the height at their centre; the last step
    // takes the height of `to`, or of the point where the stroke left the hit
    // area. Empty for a grid without size or a stroke outside the hit area.
    juce::Array<Crossing> crossings (const PatternEditorLayout::Grid& grid, juce::Point<float> from,
                                     juce::Point<float> to);
}
