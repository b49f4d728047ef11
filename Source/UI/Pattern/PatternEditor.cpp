/*
 * Turns mouse, key and playhead input into model edits, callbacks and repaints. A press on the
 * grid starts a value stroke, while a press on the header takes effect on release over the same
 * control. The model answers whether an edit changed anything, and only then does
 * reportPendingEdit pass the pending edit to the owner. Save and cancel just call the owner back,
 * which decides what happens to the edit. The playhead and live indicators repaint small areas
 * because they change continually during playback.
 */
#include "UI/Pattern/PatternEditor.h"

#include "UI/Pattern/LaneLabels.h"
#include "UI/Pattern/LaneStroke.h"

#include <algorithm>

using namespace PatternEditorLayout;

namespace
{
    // Indexed by lane number, so the order must match PatternLanes.
    const char* const laneDescriptions[PatternLanes::count] = {
        "VOL. Bottom is silence, top is full.",
        "WID. M is mono, top is wide.",
        "PAN. L, center, R.",
        "PIT. -12 to +12 semitones.",
        "TIM. Slow to fast.",
        "GRA. None to full.",
    };

    // The clamp keeps a fraction of 1 on the last step: with 16 steps, 0.5 gives step 8 and 1.0
    // gives 16, which becomes 15. A negative fraction means no playhead and gives -1.
    int stepForFraction (int count, float position) noexcept
    {
        if (position < 0.0f)
            return -1;
        return std::clamp ((int) ((float) std::max (count, 1) * position), 0, std::max (count - 1, 0));
    }
}

PatternEditor::PatternEditor()
{
    // The component is drawn from a cached image, so a change in state shows only after a repaint
    // of the area it affects.
    setBufferedToImage (true);
    // Needed for keyPressed to receive Escape.
    setWantsKeyboardFocus (true);
}

PatternEditor::~PatternEditor() = default;

// Called after the model has accepted a change. The owner is told before the repaint is requested,
// and receives the pending edit even if a live view was showing.
void PatternEditor::reportPendingEdit()
{
    if (onPendingEditChanged)
        onPendingEditChanged (model.getPendingEdit());
    repaint();
}

void PatternEditor::loadPattern (const VolumePattern& pattern)
{
    // Loading is not reported through onPendingEditChanged, since the pattern comes from the owner
    // and is not a user edit.
    model.loadPattern (pattern);
    repaint();
}

void PatternEditor::setBaselinePattern (const VolumePattern& pattern)
{
    model.setBaselinePattern (pattern);
    repaint();
}

void PatternEditor::setFactoryPattern (const VolumePattern& pattern)
{
    model.setFactoryPattern (pattern);
}

void PatternEditor::setSlotIndex (int slot)
{
    model.setSlotIndex (slot);
}

void PatternEditor::setPanAvailable (bool available)
{
    if (model.setPanAvailable (available))
        repaint();
}

void PatternEditor::showLivePattern (const VolumePattern& live, bool keepSelectedLane)
{
    model.showLivePattern (live, keepSelectedLane);
    repaint();
}

void PatternEditor::clearLiveView()
{
    if (model.clearLiveView())
        repaint();
}

void PatternEditor::setLiveRandomConfig (const LiveRandomConfig& config)
{
    // Unlike loading a pattern, this counts as an edit and is reported to the owner.
    if (model.setLiveRandomConfig (config))
        reportPendingEdit();
}

void PatternEditor::setPlayheadPosition (float fraction)
{
    // A NaN fails the comparison and clears the playhead like a negative fraction.
    const float position = fraction >= 0.0f ? std::min (fraction, 1.0f) : -1.0f;
    const int step = stepForFraction (model.getStepCount(), position);

    // Repaints only when the playhead enters another step. With 16 steps, 0.40 and 0.43 both fall
    // in step 6, and 0.44 moves to step 7. The stored position therefore also advances step by
    // step.
    if (step == playheadStep)
        return;

    const int oldStep = std::exchange (playheadStep, step);
    const bool shownOrHidden = (oldStep < 0) != (step < 0);
    playheadPosition = position;
    repaintPlayheadColumns (oldStep, step);
    // The live-random button counts bars only while a playhead runs.
    if (shownOrHidden)
        repaint (getHeaderLayout().bounds (HeaderControl::liveRandom));
}

// Gives an empty area for step -1, for a step beyond the present count, such as an old step 20
// after switching to 16 steps, and for a grid without size.
juce::Rectangle<int> PatternEditor::getPlayheadColumnArea (int step) const noexcept
{
    const auto grid = getGridLayout();
    if (step < 0 || step >= grid.count || ! grid.isSized())
        return {};
    // Cell widths can be fractional, so the column is rounded outwards and widened by one pixel to
    // cover its edges.
    return juce::Rectangle<float> ((float) grid.left + (float) step * grid.cellWidth, (float) grid.top, grid.cellWidth,
                                   grid.rowHeight)
        .getSmallestIntegerContainer()
        .expanded (1);
}

// The old column is repainted to erase the playhead and the new one to draw it.
void PatternEditor::repaintPlayheadColumns (int oldStep, int newStep)
{
    for (const int step : { oldStep, newStep })
        if (const auto area = getPlayheadColumnArea (step); ! area.isEmpty())
            repaint (area);
}

void PatternEditor::updateLiveIndicators()
{
    const bool anyLive = isPulsing();
    if (playheadPosition < 0.0f && ! anyLive)
        return;

    // -1 stands for no countdown. Answers from the callback are raised to at least 0 so that they
    // cannot be mistaken for it.
    int bars = -1;
    if (playheadPosition >= 0.0f && getBarsUntilLiveRandom)
        bars = std::max (getBarsUntilLiveRandom (0), 0);

    const int count = model.getStepCount();
    // Worked out again from the stored position because the step count may have changed since: 0.5
    // is step 8 of 16 but step 16 of 32.
    const int step = playheadPosition < 0.0f || count <= 0
                         ? -1
                         : std::clamp ((int) ((float) count * playheadPosition), 0, count - 1);

    const auto header = getHeaderLayout();
    if (bars != barsUntilLiveRandom)
    {
        barsUntilLiveRandom = bars;
        repaint (header.bounds (HeaderControl::liveRandom));
    }
    if (step != playheadStep)
        repaintPlayheadColumns (std::exchange (playheadStep, step), step);

    // The live lanes' dots pulse in their tabs.
    if (anyLive)
    {
        const double now = juce::Time::getMillisecondCounterHiRes();
        // Limits the tab strip to about 12 repaints a second, however often this method is called.
        if (now - lastPulseRepaintMs >= 80.0)
        {
            lastPulseRepaintMs = now;
            repaint (header.tabStrip());
        }
    }
}

// Both layouts are computed on demand from the current size and step count, so drawing and hit
// testing need no cached geometry to be updated after a resize or a step count change.
Header PatternEditor::getHeaderLayout() const noexcept
{
    return Header (headerBounds (getWidth()));
}

Grid PatternEditor::getGridLayout() const noexcept
{
    return Grid (getWidth(), getHeight(), model.getStepCount());
}

PatternEditor::StepHit PatternEditor::stepAt (juce::Point<float> point) const noexcept
{
    const auto grid = getGridLayout();
    if (! grid.isSized() || ! containsPoint (grid.hitArea(), point))
        return {};

    // The model snaps the value again when it is written, which changes nothing, as a snapped
    // value lies exactly on its line.
    return { grid.stepAtX (point.x), PatternEditModel::snapValue (grid.valueAtY (point.y)) };
}

PatternEditor::HeaderControl PatternEditor::hitTestHeader (juce::Point<float> point) const
{
    const auto header = getHeaderLayout();

    // The first control in hitOrder that contains the point decides the result.
    for (const auto control : Header::hitOrder)
    {
        if (! containsPoint (header.bounds (control), point))
            continue;

        const bool available = (control != HeaderControl::lanePan || model.isPanAvailable())
                               && (control != HeaderControl::restore || model.canRestore())
                               && (control != HeaderControl::reset || model.canResetLane())
                               && (control != HeaderControl::save || model.isEdited());
        // An unavailable control gives none and ends the search, so it gets no hover, press or
        // click. Save, for example, responds only while the model is edited.
        return available ? control : HeaderControl::none;
    }

    return HeaderControl::none;
}

void PatternEditor::handleHeaderClick (juce::Point<float> point)
{
    const auto control = hitTestHeader (point);

    // Lane tabs only change the selection, which is not part of the pattern, so they repaint
    // without reporting an edit.
    if (const int lane = laneOf (control); lane >= 0)
    {
        if (model.selectLane (lane))
            repaint();
        return;
    }

    switch (control)
    {
        case HeaderControl::liveRandom:
            if (onOpenLiveRandomizer)
                onOpenLiveRandomizer();
            break;
        case HeaderControl::stepCount:
            if (model.toggleStepCount())
                reportPendingEdit();
            break;
        case HeaderControl::cancel:
            if (onDiscard)
                onDiscard();
            break;
        case HeaderControl::restore:
            if (model.restoreFactoryPattern())
                reportPendingEdit();
            break;
        case HeaderControl::reset:
            if (model.resetLane (model.getSelectedLane()))
                reportPendingEdit();
            break;
        case HeaderControl::save:
            if (onSave)
                onSave();
            break;
        default:
            break;
    }
}

void PatternEditor::writeValueAt (juce::Point<float> point)
{
    // Stored even if nothing is written, because continueStroke draws its first segment from here.
    strokePoint = point;
    const auto hit = stepAt (point);
    if (hit.step >= 0 && model.setStepValue (hit.step, hit.value))
        reportPendingEdit();
}

void PatternEditor::continueStroke (juce::Point<float> point)
{
    // Every step between the last event and this one is written, not only the
    // one under the pointer; the pending edit is reported once for them all.
    bool changed = false;
    // The model call stands before the "or": the other way round, the first change would
    // short-circuit the rest and leave later steps unwritten.
    for (const auto& crossing : LaneStroke::crossings (getGridLayout(), std::exchange (strokePoint, point), point))
        changed = model.setStepValue (crossing.step, crossing.value) || changed;

    if (changed)
        reportPendingEdit();
}

void PatternEditor::handleRightClick (juce::Point<float> point)
{
    // Forgets a left press still held on the header, so its release no longer counts as a click.
    pressedControl = HeaderControl::none;

    // Tests the button's bounds directly, since a right-click toggles live random for the selected
    // lane instead of opening the settings.
    if (containsPoint (getHeaderLayout().bounds (HeaderControl::liveRandom), point))
    {
        if (model.toggleLaneLiveRandom())
            reportPendingEdit();
        return;
    }

    const auto grid = getGridLayout();
    // Locks the step in the selected lane only; the height of the click does not matter.
    if (grid.isSized() && containsPoint (grid.hitArea(), point) && model.toggleStepLock (grid.stepAtX (point.x)))
        reportPendingEdit();
}

void PatternEditor::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        handleRightClick (e.position);
        return;
    }

    if (! e.mods.isLeftButtonDown())
        return;

    if (! hasKeyboardFocus (true))
        grabKeyboardFocus();

    const auto control = hitTestHeader (e.position);
    if (control == HeaderControl::none)
    {
        hoveredControl = pressedControl = HeaderControl::none;
        const auto grid = getGridLayout();
        // The mode is fixed at the press and lasts until release, so a value stroke that wanders
        // over the header does not press buttons there.
        dragMode = grid.isSized() && containsPoint (grid.hitArea(), e.position) ? DragMode::values : DragMode::none;
        if (dragMode == DragMode::values)
            writeValueAt (e.position);
        return;
    }

    dragMode = DragMode::control;
    // Nothing is triggered yet. mouseUp compares the control under the pointer with this one, so a
    // user can back out by dragging away.
    hoveredControl = pressedControl = control;
    repaint();
}

void PatternEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == DragMode::values && e.mods.isLeftButtonDown())
    {
        continueStroke (e.position);
    }
    else if (dragMode == DragMode::control)
    {
        const auto control = hitTestHeader (e.position);
        // Only the hover follows the pointer; the pressed control is kept, so dragging off and
        // back onto it still makes a click.
        if (std::exchange (hoveredControl, control) != control)
            repaint();
    }
}

void PatternEditor::mouseUp (const juce::MouseEvent& e)
{
    if (dragMode != DragMode::control)
    {
        dragMode = DragMode::none;
        model.clearLastWrittenStep();
        pressedControl = HeaderControl::none;
        return;
    }

    const auto control = hitTestHeader (e.position);
    const bool click = pressedControl != HeaderControl::none && pressedControl == control;
    // The gesture is ended before the click is handled, so callbacks such as onSave or onDiscard
    // run with no press or drag pending.
    hoveredControl = control;
    pressedControl = HeaderControl::none;
    dragMode = DragMode::none;

    if (click)
        handleHeaderClick (e.position);
    repaint();
}

juce::String PatternEditor::tooltipFor (HeaderControl control) const
{
    if (const int lane = laneOf (control); lane >= 0)
        return juce::String ("Show the ") + laneLabels[lane] + " lane.";

    switch (control)
    {
        case HeaderControl::liveRandom: return "Live random for this pattern. Click for settings. Right-click to turn it on or off.";
        case HeaderControl::stepCount:  return "16 or 32 steps.";
        case HeaderControl::cancel:     return "Discard edits.";
        case HeaderControl::restore:    return "Restore the factory pattern.";
        case HeaderControl::reset:      return "Reset this lane.";
        case HeaderControl::save:       return "Save this pattern.";
        default:                        return {};
    }
}

juce::String PatternEditor::gridTooltip (juce::Point<float> point) const
{
    const auto grid = getGridLayout();
    const juce::String lane = laneLabels[model.getSelectedLane()];
    const juce::String help = ". Drag to edit. Right-click to lock.";

    // Without a cell width there is no step to name, so the tooltip gives only the lane and the
    // help text.
    if (grid.cellWidth <= 0.0f)
        return lane + help;

    // Steps count from 0 in the model and from 1 for the user.
    return "Step " + juce::String (grid.stepAtX (point.x) + 1) + ", " + lane + help;
}

void PatternEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto control = hitTestHeader (e.position);
    // The hover is left alone while a control is pressed, because mouseDrag tracks it then.
    if (control != hoveredControl && pressedControl == HeaderControl::none)
    {
        hoveredControl = control;
        repaint();
    }

    const auto grid = getGridLayout();
    const auto p = e.position;

    // The pointer is in one of four zones, tested in this order: an available header control, the
    // strip left of the grid, which explains the lane's scale, anywhere outside the grid's hit
    // area, and the grid itself.
    if (control != HeaderControl::none)
    {
        setTooltip (tooltipFor (control));
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }
    else if (grid.isSized() && p.x >= 0.0f && p.x < (float) grid.left && p.y >= (float) grid.top
             && p.y <= (float) (grid.top + grid.height))
    {
        setTooltip (laneDescriptions[model.getSelectedLane()]);
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }
    else if (! containsPoint (grid.hitArea(), p))
    {
        setTooltip ({});
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }
    else
    {
        setTooltip (gridTooltip (p));
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }
}

void PatternEditor::mouseExit (const juce::MouseEvent&)
{
    setTooltip ({});
    if (hoveredControl != HeaderControl::none || pressedControl != HeaderControl::none)
    {
        // Clearing the press as well means that a later release finds no control to click.
        hoveredControl = pressedControl = HeaderControl::none;
        repaint();
    }
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

bool PatternEditor::keyPressed (const juce::KeyPress& key)
{
    // Other keys return false so that they can be handled elsewhere. Escape takes the same path as
    // the cancel button and is consumed even when no callback is set.
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;

    if (onDiscard)
        onDiscard();
    return true;
}

void PatternEditor::visibilityChanged()
{
    if (isVisible())
    {
        // A component can be visible inside a hidden parent, where it cannot take the focus, so
        // isShowing is checked too.
        if (isShowing() && ! hasKeyboardFocus (true))
            grabKeyboardFocus();
        return;
    }

    // The editor can be hidden in the middle of a gesture, for example by Escape during a drag.
    // Clearing what is left of it lets the next opening start without a stuck drag or highlight.
    const bool busy = dragMode != DragMode::none || hoveredControl != HeaderControl::none
                      || pressedControl != HeaderControl::none || model.getLastWrittenStep() >= 0;
    if (busy)
    {
        dragMode = DragMode::none;
        hoveredControl = pressedControl = HeaderControl::none;
        model.clearLastWrittenStep();
        repaint();
    }
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void PatternEditor::resized()
{
    repaint();
}

void PatternEditor::getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const
{
    const auto headerArea = headerBounds (getWidth());
    const auto header = getHeaderLayout();
    const int tabLeft = header.laneTab (0).getX();

    rects.add (headerArea);
    // The space between the left edge and the lane tabs, ending 8 pixels before them: with tabs at
    // 100 the width is 75 and the right edge 17 + 75 = 92. The width becomes 0 when the tabs leave
    // no room.
    rects.add ({ 17, 1, tabLeft - 8 > 17 ? tabLeft - 25 : 0, headerHeight });
    // Control ids are used as numbers here, so they must run without gaps from 1 to numControls.
    for (int id = 1; id <= numControls; ++id)
        rects.add (header.bounds ((HeaderControl) id));

    if (const auto grid = getGridLayout(); grid.isSized())
        rects.add (grid.bounds());
}
