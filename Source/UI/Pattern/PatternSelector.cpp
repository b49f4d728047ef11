/*
 * Arranges the 32 pattern thumbnails in a grid and keeps their marks in step with the processor.
 * The constructor hooks up each thumbnail's gestures, which the grid handles itself or passes on
 * through its own callbacks. In the other direction, applyLibraryState carries pictures, locks and
 * edited marks from the library to a thumbnail, and updateStepBadges derives the badges from the
 * sequencer parameters. Step drags go through trackDragPosition, which moves the hover mark and
 * reports the anchor under the pointer.
 */
#include "UI/Pattern/PatternSelector.h"

#include "Processor/TrellumAudioProcessor.h"
#include "Shared/ParameterIds.h"
#include "UI/Pattern/DragDescription.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float laneTolerance = 1.0e-4f;
    constexpr int columns = 8;
    constexpr int rows = 4;
    constexpr int gap = 8;
    constexpr int minimumCell = 64;

    bool isSlot (int slot) noexcept { return slot >= 0 && slot < PatternSelector::numSlots; }

    juce::RangedAudioParameter* findParameter (TrellumAudioProcessor& processor, const char* id)
    {
        return processor.getParameterState().getParameter (id);
    }
}

PatternSelector::PatternSelector (TrellumAudioProcessor& p) : processor (p)
{
    // No badge is ever -2, so the first updateStepBadges with the sequencer on finds a difference
    // and sends all badges.
    badgeCache.fill (-2);

    for (int slot = 0; slot < numSlots; ++slot)
    {
        auto thumbnail = std::make_unique<PatternThumbnail> (processor);
        thumbnail->setSlotIndex (slot);
        thumbnail->setSelected (slot == selectedIndex);

        thumbnail->onClick = [this, slot]
        {
            // With the sequencer on, a click must not change the selection.
            if (sequencerMode)
                return;
            // The selection moves first, so a handler that asks getSelectedIndex gets the new
            // slot.
            setSelectedIndex (slot);
            if (onPatternClicked)
                onPatternClicked (slot);
        };
        thumbnail->onDoubleClick = [this, slot]
        {
            if (onPatternDoubleClicked)
                onPatternDoubleClicked (slot);
        };
        thumbnail->onRightClick = [this, slot] { toggleSlotLock (slot); };
        thumbnail->onDragStart = [this] (juce::Point<float> anchor)
        {
            if (onWireDragStart)
                onWireDragStart (anchor);
        };

        addAndMakeVisible (*thumbnail);
        thumbnails[(size_t) slot] = std::move (thumbnail);
        // Only after the thumbnail is stored, because applyLibraryState looks it up in the array.
        applyLibraryState (slot, true);
    }

    setAnchorsVisible (isSequencerEnabled());
}

PatternSelector::~PatternSelector() = default;

PatternThumbnail* PatternSelector::getThumbnail (int slot) const noexcept
{
    return isSlot (slot) ? thumbnails[(size_t) slot].get() : nullptr;
}

bool PatternSelector::isSlotLocked (int slot) const noexcept
{
    return isSlot (slot) && lockFlags[(size_t) slot];
}

// The lane differences must come from the same two patterns; the caller passes them in because it
// also needs them for the marks of the single lanes.
bool PatternSelector::isSlotEdited (const VolumePattern& working, const VolumePattern& saved, const PatternLaneDiff& lanes)
{
    // Live-random settings count too: every refresh of the edited mark uses this
    // one rule, so a slot is never marked by one refresh and unmarked by the next.
    return working.length != saved.length || working.locked != saved.locked || lanes.any
           || working.liveRandom != saved.liveRandom;
}

// Needs a valid slot, which the public callers check. Without the picture it still refreshes the
// lock and the edited marks, so a live-random variation on show is not overwritten.
void PatternSelector::applyLibraryState (int slot, bool withPicture)
{
    VolumePattern working, saved;
    processor.getPatternLibrary().getPatternWithSaved (slot, working, saved);
    // An unsaved edit the processor keeps (open in the lane editor, or parked
    // when a window closed) is what the slot plays: it shows, as edited.
    auto shown = working;
    processor.copyPendingEdit (slot, shown);
    const auto lanes = diffPatternLanes (shown, saved, laneTolerance);

    // The lock comes from the library's working pattern, not from the pending edit, and is
    // remembered for showLivePattern.
    lockFlags[(size_t) slot] = working.locked;
    auto& thumbnail = *thumbnails[(size_t) slot];
    if (withPicture)
        thumbnail.setPattern (shown);
    thumbnail.setLocked (working.locked);
    thumbnail.setEdited (isSlotEdited (shown, saved, lanes));
    thumbnail.setLaneEdits (lanes);
}

void PatternSelector::refreshThumbnailFromLibrary (int slot)
{
    if (isSlot (slot))
        applyLibraryState (slot, true);
}

void PatternSelector::refreshThumbnailMarks (int slot)
{
    if (isSlot (slot))
        applyLibraryState (slot, false);
}

// Leaves the edited marks alone and takes the lock from lockFlags, not from the variation passed
// in.
void PatternSelector::showLivePattern (int slot, const VolumePattern& pattern)
{
    if (! isSlot (slot))
        return;

    auto& thumbnail = *thumbnails[(size_t) slot];
    thumbnail.setPattern (pattern);
    thumbnail.setLocked (lockFlags[(size_t) slot]);
}

void PatternSelector::setSelectedIndex (int slot)
{
    if (! isSlot (slot) || slot == selectedIndex)
        return;

    selectedIndex = slot;
    // Each thumbnail ignores a value it already has, so only the old and the new selection
    // repaint.
    for (int i = 0; i < numSlots; ++i)
        thumbnails[(size_t) i]->setSelected (i == slot);
}

void PatternSelector::setSequencerMode (bool on)
{
    if (on == sequencerMode)
        return;

    sequencerMode = on;
    for (auto& thumbnail : thumbnails)
        thumbnail->setSequencerMode (on);
    repaint();
}

void PatternSelector::setStepDropsEnabled (bool on)
{
    if (on == stepDropsEnabled)
        return;

    stepDropsEnabled = on;
    // Switching drops off in the middle of a drag would otherwise leave a thumbnail highlighted,
    // since trackDragPosition does nothing from then on.
    if (! on)
        setHoveredIndex (-1);
}

void PatternSelector::setAnchorsVisible (bool on)
{
    if (on == anchorsVisible)
        return;

    anchorsVisible = on;
    for (auto& thumbnail : thumbnails)
        thumbnail->setAnchorVisible (on);
}

void PatternSelector::setHoveredIndex (int slot)
{
    if (slot == hoveredIndex)
        return;

    // hoveredIndex is -1 when nothing is hovered, which isSlot rejects both here and below.
    if (isSlot (hoveredIndex))
        thumbnails[(size_t) hoveredIndex]->setSelectorHover (false);

    hoveredIndex = slot;

    if (isSlot (hoveredIndex))
        thumbnails[(size_t) hoveredIndex]->setSelectorHover (true);
}

void PatternSelector::setSlotLocked (int slot, bool locked)
{
    if (! isSlot (slot))
        return;

    lockFlags[(size_t) slot] = locked;
    thumbnails[(size_t) slot]->setLocked (locked);
}

void PatternSelector::toggleSlotLock (int slot)
{
    const bool locked = ! processor.getPatternLibrary().getPattern (slot).locked;
    if (! isSlot (slot))
        return;

    processor.setPatternLocked (slot, locked);
    setSlotLocked (slot, locked);
}

bool PatternSelector::isSequencerEnabled() const
{
    auto* parameter = findParameter (processor, ParameterIds::stepSequencerEnabled);
    return parameter != nullptr && parameter->getValue() > 0.5f;
}

// Builds the full set of badges first and touches the thumbnails only if it differs from the last
// set sent.
void PatternSelector::updateStepBadges()
{
    if (! isSequencerEnabled())
    {
        for (auto& thumbnail : thumbnails)
            thumbnail->setStepBadge (-1);
        // Forgets the last set, so that switching the sequencer on again sends the badges even if
        // they are the same as before.
        badgeCache.fill (-2);
        return;
    }

    // With playback stopped, -1 matches no step, and the lowest step wins for each slot.
    const int playing = processor.isPlaybackActive() ? processor.getCurrentStep() : -1;
    std::array<int, numSlots> badges;
    badges.fill (-1);

    for (int step = 0; step < ParameterIds::numStepPatterns; ++step)
    {
        auto* parameter = findParameter (processor, ParameterIds::stepPattern[step]);
        if (parameter == nullptr)
            continue;

        // The parameter's normalised 0..1 value spans slots 0 to 31: 0.1 gives 3.1 and so slot 3.
        const int slot = std::clamp ((int) std::lround (parameter->getValue() * 31.0f), 0, numSlots - 1);
        // Badges count from 1. If steps 2 and 5 (from 0) both play a slot, it shows 3, but 6 while
        // step 5 is playing.
        if (step == playing || badges[(size_t) slot] == -1)
            badges[(size_t) slot] = step + 1;
    }

    if (badges == badgeCache)
        return;

    badgeCache = badges;
    for (int slot = 0; slot < numSlots; ++slot)
        thumbnails[(size_t) slot]->setStepBadge (badges[(size_t) slot]);
}

void PatternSelector::setDropTargetActive (bool on)
{
    if (on == dropTargetActive)
        return;

    dropTargetActive = on;
    for (auto& thumbnail : thumbnails)
        thumbnail->setDropTarget (on);

    if (on)
    {
        startTimer (16);
        return;
    }

    stopTimer();
    // Also tells the owner through onWireTargetChanged that the wire has no target any more.
    clearDragHover();
    // Full strength again, since the pulse may have stopped at its faintest.
    for (auto& thumbnail : thumbnails)
        thumbnail->setPulseAlpha (1.0f);
}

void PatternSelector::timerCallback()
{
    if (! dropTargetActive)
    {
        stopTimer();
        return;
    }

    // One pulse takes 2 pi / 0.11, about 57 ticks, or roughly 0.9 seconds at 16 ms a tick.
    pulsePhase += 0.11f;
    const float alpha = 0.5f * std::sin (pulsePhase) + 0.5f;
    for (auto& thumbnail : thumbnails)
        thumbnail->setPulseAlpha (alpha);
    repaint();
}

void PatternSelector::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // 56 and 24 are the seven gaps between columns and the three between rows. Height left over
    // widens the row gaps, odd pixels going to the upper ones. At 800 x 500 the cell is min (93,
    // 119) = 93 and 104 pixels are spare, 34 for each gap and 2 over: the rows start at 0, 136,
    // 272 and 407, and the last ends at 500. Below the minimum cell size the grid runs past the
    // component's edges.
    const int cell = std::max (std::min ((w - 56) / columns, (h - 24) / rows), minimumCell);
    const int spare = std::max (h - (rows * cell + 24), 0);
    const int share = spare / 3;
    const int remainder = spare % 3;

    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            thumbnails[(size_t) (row * columns + column)]->setBounds (column * (cell + gap),
                                                                       row * (cell + gap + share) + std::min (remainder, row),
                                                                       cell, cell);
}

// A point in a gap between thumbnails belongs to no slot and gives -1.
int PatternSelector::getThumbnailIndexAt (juce::Point<int> point) const
{
    for (int slot = 0; slot < numSlots; ++slot)
        if (thumbnails[(size_t) slot]->getBounds().contains (point))
            return slot;
    return -1;
}

std::optional<juce::Point<float>> PatternSelector::getAnchorPoint (int slot) const
{
    if (! isSlot (slot))
        return std::nullopt;

    const auto bounds = thumbnails[(size_t) slot]->getBounds();
    // Must agree with PatternThumbnail::getAnchor, which puts the dot at half the width and 9
    // pixels down.
    return localPointToGlobal (juce::Point<float> ((float) (bounds.getX() + bounds.getWidth() / 2),
                                                   (float) (bounds.getY() + 9)));
}

bool PatternSelector::isInterestedInDragSource (const SourceDetails& details)
{
    int step = 0;
    return stepDropsEnabled && readStepDragDescription (details.description, step) && isSequencerEnabled();
}

void PatternSelector::trackDragPosition (juce::Point<int> position)
{
    if (! stepDropsEnabled)
        return;

    const int slot = getThumbnailIndexAt (position);
    setHoveredIndex (slot);
    // Over a gap the slot is -1 and getAnchorPoint returns nothing, so the same call also reports
    // that the target is gone.
    if (onWireTargetChanged)
        onWireTargetChanged (getAnchorPoint (slot));
}

void PatternSelector::clearDragHover()
{
    setHoveredIndex (-1);
    if (onWireTargetChanged)
        onWireTargetChanged (std::nullopt);
}

void PatternSelector::itemDragEnter (const SourceDetails& details)
{
    trackDragPosition (details.localPosition);
}

void PatternSelector::itemDragMove (const SourceDetails& details)
{
    trackDragPosition (details.localPosition);
}

void PatternSelector::itemDragExit (const SourceDetails&)
{
    clearDragHover();
}

void PatternSelector::itemDropped (const SourceDetails& details)
{
    // JUCE may not call itemDragExit after a drop, so the hover is cleared here, before the early
    // returns.
    clearDragHover();
    if (! stepDropsEnabled)
        return;

    const int slot = getThumbnailIndexAt (details.localPosition);
    int step = 0;
    // The sequencer may have been switched off since the drag entered, so the conditions are
    // tested again.
    if (isSlot (slot) && readStepDragDescription (details.description, step) && isSequencerEnabled() && onStepDropped)
        onStepDropped (slot, step);
}
