/*
 * Shows a caption above a row of cells and writes the clicked cell's interval to the processor.
 * The panel keeps no copy of the setting: paint asks the processor each time which cell to
 * highlight. resized fills segmentBounds, which painting and hit testing then share.
 */
#include "UI/Pattern/SequencerShufflePanel.h"

#include "Processor/TrellumAudioProcessor.h"
#include "UI/Pattern/LayoutEqualCells.h"
#include "UI/Theme/DrawSegment.h"
#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemeManager.h"
#include "UI/Theme/ThemePalette.h"

SequencerShufflePanel::SequencerShufflePanel (TrellumAudioProcessor& owner)
    : processor (owner)
{
    Theme::Manager::getInstance();
    barsLabel.setText ("Bars", juce::dontSendNotification);
    barsLabel.setFont (Theme::getFont (12.0f, false));
    barsLabel.setColour (juce::Label::textColourId, Theme::getPalette()[Theme::Palette::textSecondary]);
    barsLabel.setJustificationType (juce::Justification::centredLeft);
    barsLabel.setBorderSize ({ 0, 0, 0, 0 });
    addAndMakeVisible (barsLabel);
    // Comes last because it calls resized at once, which measures the label's text with its font.
    setSize (360, 52);
}

juce::String SequencerShufflePanel::cellText (int bars)
{
    return juce::String (bars) + (bars == 1 ? " Bar" : " Bars");
}

void SequencerShufflePanel::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int captionWidth = juce::jmax (1, juce::roundToInt (barsLabel.getFont().getStringWidthFloat (barsLabel.getText())) + 6);
    const int captionHeight = juce::jmin (h, 16);
    barsLabel.setBounds (0, 0, captionWidth, captionHeight);

    // At the default height of 52 the caption takes 16, the gap 4 and the cells 28, starting at y
    // = 20. In a low panel the gap shrinks first to what is left, so the cell height never goes
    // negative.
    const int rest = h - captionHeight;
    const int gap = juce::jmin (rest, 4);
    layoutEqualCells ({ 0, captionHeight + gap, w, juce::jmin (rest - gap, 28) }, (int) segmentBounds.size(),
                      segmentBounds.data());
}

void SequencerShufflePanel::paint (juce::Graphics& g)
{
    const auto font = Theme::getFont (11.0f, true);
    // If the processor holds a value outside intervals, no cell is highlighted.
    const int bars = processor.getShuffleBars();
    for (size_t i = 0; i < intervals.size(); ++i)
        drawSegment (g, segmentBounds[i], cellText (intervals[i]), bars == intervals[i], font, 1.0f);
}

// Gives -1 for a point outside the cells, such as the caption.
int SequencerShufflePanel::segmentAt (juce::Point<int> point) const
{
    for (size_t i = 0; i < segmentBounds.size(); ++i)
        if (segmentBounds[i].contains (point))
            return (int) i;
    return -1;
}

void SequencerShufflePanel::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (segmentAt (e.getPosition()) >= 0 ? juce::MouseCursor::PointingHandCursor
                                                      : juce::MouseCursor::NormalCursor);
}

void SequencerShufflePanel::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void SequencerShufflePanel::mouseDown (const juce::MouseEvent& e)
{
    // Any new press drops the earlier one, so only a left press on a cell can lead to a change.
    pressedSegment = -1;
    if (e.mods.isLeftButtonDown())
        pressedSegment = segmentAt (e.getPosition());
}

void SequencerShufflePanel::mouseUp (const juce::MouseEvent& e)
{
    if (pressedSegment < 0)
        return;
    const int pressed = pressedSegment;
    // Cleared before the release is tested, so a release elsewhere also ends the press. The change
    // needs press and release in the same cell.
    pressedSegment = -1;
    if (segmentBounds[(size_t) pressed].contains (e.getPosition()))
    {
        processor.setShuffleBars (juce::jlimit (1, 8, intervals[(size_t) pressed]));
        repaint();
    }
}

void SequencerShufflePanel::getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const
{
    for (const auto& bounds : segmentBounds)
        rects.add (bounds);
}
