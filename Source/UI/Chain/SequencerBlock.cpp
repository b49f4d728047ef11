/*
 * Lays out, paints and drives the step sequencer: a row of controls, one button per step and a bar
 * ruler beneath them. User edits reach the processor's parameters and step locks, or leave through
 * the on... callbacks; parameter attachments bring changes of value back to the controls. The
 * selection is the shared state: the mouse handlers rewrite it, hovering spreads over it, and
 * painting joins its steps with links. One timer serves both the growing link and the drop pulse,
 * so it may stop only when neither runs. A press ends as a click, a range or a wire drag, decided
 * as the mouse moves.
 */
#include "UI/Chain/SequencerBlock.h"

#include "Processor/TrellumAudioProcessor.h"
#include "UI/Pattern/DragDescription.h"
#include "UI/Theme/IconRegistry.h"
#include "UI/Theme/ThemePalette.h"

#include <algorithm>
#include <cmath>

namespace
{
    using Role = Theme::Palette::Role;

    // About 60 ticks a second; the progress and pulse increments in timerCallback are per tick, so
    // a new interval changes the speed of both animations.
    constexpr int animationIntervalMs = 16;
    // The last index of the selector's four items. It also scales a parameter that is not a
    // choice: index 2 is stored as 2/3.
    constexpr int maxTimeDivision = 3;
    // Index 2, "1/4", which the ruler uses when the parameter does not exist.
    constexpr int fallbackTimeDivision = 2;
    constexpr int stepDragThreshold = 6;

    juce::Colour role (Role r) { return Theme::getPalette()[r]; }
    juce::Colour role (Role r, juce::uint8 alpha) { return role (r).withAlpha (alpha); }

    // Clears the background and text colours in both toggle states, so whatever is painted with
    // them does not show, while the button keeps its bounds and its clicks.
    void makeTransparent (juce::TextButton& button)
    {
        for (auto id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                         juce::TextButton::textColourOnId, juce::TextButton::textColourOffId })
            button.setColour (id, juce::Colour (0x00000000));
        button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    void setButtonEnabled (juce::Component& component, bool on)
    {
        component.setEnabled (on);
        component.setMouseCursor (on ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    }

    // Maps a fraction to an alpha byte, with anything outside 0 to 1 held at the nearer end before
    // the cast, which could otherwise wrap. For example 0.18 gives 45.9, rounded to 46.
    juce::uint8 alphaOf (float fraction)
    {
        if (fraction <= 0.0f)
            return 0;
        if (fraction >= 1.0f)
            return 255;
        return (juce::uint8) juce::roundToInt (fraction * 255.0f);
    }
}

juce::var makeStepDragDescription (int step)
{
    return DragDescription::make (DragDescription::stepType, DragDescription::stepIndexProperty, step);
}

// The result tells whether the description is a pattern drag; callers use `pattern` only when it
// is true.
bool readPatternDragDescription (const juce::var& description, int& pattern)
{
    return DragDescription::read (description, DragDescription::patternType, DragDescription::patternIndexProperty, pattern);
}

//==============================================================================
SequencerBlock::SequencerBlock (TrellumAudioProcessor& p) : processor (p)
{
    // Room for every step, so that refilling the selection after a clear() does not allocate.
    selection.reserve (numSteps);

    seqButton.setClickingTogglesState (true);
    seqButton.setToggleState (false, juce::dontSendNotification);
    makeTransparent (seqButton);
    seqButton.setTooltip ("Turn the 8-step sequencer on or off.");
    seqButton.onClick = [this] { if (onToggleSequencer) onToggleSequencer(); };
    // A click leaves the keyboard focus where it was: Return must not press the button again.
    seqButton.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (seqButton);
    if (auto* parameter = findParameter (ParameterIds::stepSequencerEnabled))
    {
        // Takes no notice of the value passed: the owner is only told that something changed. The
        // initial update below runs inside the constructor, before an owner can have assigned the
        // callback, so the null test is needed.
        sequencerAttachment = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float) { if (onSequencerEnabledChanged) onSequencerEnabledChanged(); });
        sequencerAttachment->sendInitialUpdate();
    }

    // The items must be in place before the attachment below sends its initial update, since the
    // sync limits the index to the number of items.
    timeDivisionSelector.setItems ({ "PAT", "1/2", "1/4", "1/8" });
    timeDivisionSelector.onChange = [this] (int index) { setTimeDivision (index, true); };
    timeDivisionSelector.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    timeDivisionSelector.setTooltip ("Length of each step.");
    addAndMakeVisible (timeDivisionSelector);
    if (auto* parameter = findParameter (ParameterIds::stepTimeDivision))
    {
        timeDivisionAttachment = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float) { syncTimeDivisionFromParameter(); });
        timeDivisionAttachment->sendInitialUpdate();
    }

    for (auto* button : { &randomButton, &resetButton })
    {
        makeTransparent (*button);
        button->setMouseClickGrabsKeyboardFocus (false);
        // Both start disabled and stay so until setRandomEnabled or setResetEnabled turns them on.
        setButtonEnabled (*button, false);
    }
    randomButton.setTooltip ("Put a random pattern on every step.");
    randomButton.onClick = [this] { if (onRandomize) onRandomize(); };
    addAndMakeVisible (randomButton);
    resetButton.setTooltip ("Set every step to PAT 1.");
    resetButton.onClick = [this] { if (onReset) onReset(); };
    addAndMakeVisible (resetButton);

    liveButton.setTooltip ("Live random. Click for settings. Right-click to turn it on or off.");
    addAndMakeVisible (liveButton);
    if (auto* parameter = findParameter (ParameterIds::sequencerLiveEnabled))
    {
        // The attachment passes the parameter's real value, not the normalised one; for an on/off
        // parameter both are 0 or 1, so 0.5 splits them.
        liveAttachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float value) {
            liveButton.setLiveActive (value > 0.5f);
            repaint();
        });
        liveAttachment->sendInitialUpdate();
    }
    liveButton.onRightClick = [this] { toggleLiveShuffle(); };
    liveButton.onClick = [this] { if (onOpenLiveRandomizer) onOpenLiveRandomizer(); };
    liveButton.getBarsUntilShuffle = [this] { return getBarsUntilShuffle(); };
    // Shows the countdown while there is one. When it is negative, as getBarsUntilShuffle reports
    // without playback, the caption falls back to the full shuffle interval.
    liveButton.getCaption = [this] {
        return juce::String (liveCountdown >= 0 ? liveCountdown : processor.getShuffleBars());
    };
    // Repaints only when the number differs, so repeated reports of the same count cost nothing.
    liveButton.onCountChanged = [this] (int count) {
        if (count == liveCountdown)
            return;
        liveCountdown = count;
        repaint();
    };

    for (int i = 0; i < numSteps; ++i)
    {
        steps[(size_t) i] = std::make_unique<StepButton> (i + 1);
        // mouseUp calls this handler itself once it has judged a press to be a plain click.
        steps[(size_t) i]->onClick = [this, i] { if (onStepClicked) onStepClicked (i); };
        addAndMakeVisible (*steps[(size_t) i]);
    }

    refreshStepLocks();
}

SequencerBlock::~SequencerBlock()
{
    stopTimer();
}

// Null for an unknown id, which every caller tests for before use.
juce::RangedAudioParameter* SequencerBlock::findParameter (const char* id) const
{
    return processor.getParameterState().getParameter (id);
}

// Reads the parameter, whereas isSequencerButtonOn reads the button's toggle state. The button
// flips by itself on a click, so the two can differ until the owner has brought them into line.
// Drags and drops of patterns depend on the parameter, presses on the button.
bool SequencerBlock::isSequencerParameterOn() const
{
    const auto* parameter = findParameter (ParameterIds::stepSequencerEnabled);
    return parameter != nullptr && parameter->getValue() > 0.5f;
}

//==============================================================================
void SequencerBlock::resized()
{
    const auto contentWidth = juce::jmax (getWidth() - 16, 0);
    const auto contentHeight = juce::jmax (getHeight() - 16, 0);
    juce::Rectangle<int> content (8, 8, contentWidth, contentHeight);

    // Pieces are cut from the row in turn, so the order of these calls is the layout: left to
    // right for the first three controls, then from the right edge inwards, which puts Random to
    // the left of Reset.
    auto row = content.removeFromTop (juce::jmin (contentHeight, 28));
    seqButton.setBounds (row.removeFromLeft (40));
    row.removeFromLeft (8);
    timeDivisionSelector.setBounds (row.removeFromLeft (160));
    row.removeFromLeft (8);
    liveButton.setBounds (row.removeFromLeft (28));
    row.removeFromLeft (8);
    resetButton.setBounds (row.removeFromRight (64));
    row.removeFromRight (8);
    randomButton.setBounds (row.removeFromRight (64));

    content.removeFromTop (juce::jmin (content.getHeight(), 8));
    // Taken before the strip is cut away, which is harmless because removing from the bottom
    // leaves the top where it is. With the 4 pixels taken off the height below, the steps keep 2
    // pixels clear above and below.
    const auto stepsTop = content.getY() + 2;
    // The lower 8 of these 16 pixels hold the ruler and the upper 8 are a gap. The jmin calls let
    // a very low block shrink to empty areas.
    auto strip = content.removeFromBottom (juce::jmin (content.getHeight(), 16));
    rulerArea = strip.removeFromBottom (juce::jmin (strip.getHeight(), 8));

    const auto stepHeight = juce::jmax (content.getHeight() - 4, 1);
    auto x = 8;
    for (int i = 0; i < numSteps; ++i)
    {
        // The pixels left over by the division go one each to the first steps, so the row fills
        // the width exactly. With 8 steps and a width of 403, three steps get 51 and five get 50.
        const auto width = contentWidth / numSteps + (i < contentWidth % numSteps ? 1 : 0);
        steps[(size_t) i]->setBounds (x, stepsTop, width, stepHeight);
        x += width;
    }
}

//==============================================================================
int SequencerBlock::stepAt (juce::Point<int> position) const
{
    for (int i = 0; i < numSteps; ++i)
        if (steps[(size_t) i]->getBounds().contains (position))
            return i;
    return -1;
}

// Narrower than stepAt: the point must also lie in the button's square, which is in the button's
// own coordinates, hence the subtraction. Clicks and range selection start only here.
int SequencerBlock::stepSquareAt (juce::Point<int> position) const
{
    const auto step = stepAt (position);
    if (step < 0)
        return -1;
    const auto& button = *steps[(size_t) step];
    return button.getSquare().contains (position - button.getPosition()) ? step : -1;
}

juce::Point<float> SequencerBlock::getStepDotCentre (int step) const
{
    if (! isStep (step))
        return {};
    const auto& button = *steps[(size_t) step];
    return button.getPosition().toFloat() + button.getDotCentre();
}

// The dot's centre in screen coordinates, rounded to whole pixels first. Nothing is returned for
// an index that is not a step, so the -1 from stepAt can be passed straight in to clear a wire's
// target.
std::optional<juce::Point<float>> SequencerBlock::getStepAnchor (int step) const
{
    if (! isStep (step))
        return std::nullopt;
    const auto centre = getStepDotCentre (step);
    const juce::Point<int> rounded (juce::roundToInt (centre.x), juce::roundToInt (centre.y));
    return localPointToGlobal (rounded).toFloat();
}

//==============================================================================
void SequencerBlock::setSelectedStep (int step)
{
    const auto old = selection;
    selectedStep = step;
    selection.clear();
    if (isStep (step))
        selection.push_back (step);
    updateLinkAnimation (old);
    repaint();
}

// Selects every step from anchor to current, in either direction. The selection ends up in
// ascending order whichever way the drag went, while `current` becomes the focused step.
void SequencerBlock::selectStepRange (int anchor, int current)
{
    // Kept before the refill, because the link animation is found by comparing the old selection
    // with the new.
    const auto old = selection;
    for (auto& button : steps)
        button->setSelected (false);

    selection.clear();
    for (int i = juce::jmin (anchor, current); i <= juce::jmax (anchor, current); ++i)
    {
        if (! isStep (i))
            continue;
        steps[(size_t) i]->setSelected (true);
        selection.push_back (i);
    }
    selectedStep = current;

    if (onSelectionChanged)
        onSelectionChanged();
    updateLinkAnimation (old);
    repaint();
}

// Starts a link animation only if the selection grew by exactly one step at one end; any other
// change shows its links at full length at once. The state is reset first, so a change during an
// animation cuts the old one short.
void SequencerBlock::updateLinkAnimation (const std::vector<int>& oldSelection)
{
    growingLink.reset();
    linkProgress = 1.0f;
    linkAnimating = false;

    auto before = oldSelection;
    auto after = selection;
    std::sort (before.begin(), before.end());
    std::sort (after.begin(), after.end());

    if (after.size() >= 2 && ! before.empty() && after.size() == before.size() + 1)
    {
        // Growth at the high end: from {2, 3} to {2, 3, 4} gives the pair (3, 4). Growth at the
        // low end, below, turns {3} into {2, 3} and gives (2, 3). The lower step comes first in
        // both, which paintOverChildren relies on when it compares pairs.
        if (after.front() == before.front() && after.back() == before.back() + 1)
            growingLink = std::make_pair (before.back(), after.back());
        else if (after.back() == before.back() && after.front() == before.front() - 1)
            growingLink = std::make_pair (after.front(), before.front());
    }

    if (growingLink.has_value())
    {
        linkProgress = 0.0f;
        linkAnimating = true;
        startTimer (animationIntervalMs);
    }
    else
    {
        stopTimer();
    }
}

void SequencerBlock::refreshStepLocks()
{
    for (int i = 0; i < numSteps; ++i)
        steps[(size_t) i]->setLocked (processor.isStepLocked (i));
}

void SequencerBlock::setStepPlaying (int step, bool on)
{
    if (isStep (step))
        steps[(size_t) step]->setPlaying (on);
}

void SequencerBlock::setStepSelected (int step, bool on)
{
    if (isStep (step))
        steps[(size_t) step]->setSelected (on);
}

void SequencerBlock::clearStepPlaying()
{
    for (auto& button : steps)
        button->setPlaying (false);
}

void SequencerBlock::clearStepSelection()
{
    for (auto& button : steps)
        button->setSelected (false);
}

// A negative pattern index or an empty name marks the step as having no pattern, but the caption
// is set either way, so an empty name also wipes the old text.
void SequencerBlock::setStepCaption (int step, int patternIndex, const juce::String& name)
{
    if (! isStep (step))
        return;
    auto& button = *steps[(size_t) step];
    button.setHasPattern (patternIndex >= 0 && name.isNotEmpty());
    button.setCaption (name);
}

void SequencerBlock::setStepsEnabled (bool on)
{
    for (auto& button : steps)
        button->setStepEnabled (on);
}

void SequencerBlock::setTimeDivisionEnabled (bool on)
{
    setButtonEnabled (timeDivisionSelector, on);
    timeDivisionSelector.repaint();
}

void SequencerBlock::setRandomEnabled (bool on) { setButtonEnabled (randomButton, on); }
void SequencerBlock::setResetEnabled (bool on) { setButtonEnabled (resetButton, on); }
void SequencerBlock::setLiveButtonSequencerOn (bool on) { liveButton.setSequencerOn (on); }

bool SequencerBlock::isSequencerButtonOn() const
{
    return seqButton.getToggleState();
}

// Sends no notification, so setting the button from outside does not run onClick and toggle the
// sequencer again.
void SequencerBlock::setSequencerButtonState (bool on)
{
    if (seqButton.getToggleState() != on)
        seqButton.setToggleState (on, juce::dontSendNotification);
}

//==============================================================================
void SequencerBlock::setTimeDivision (int index, bool notify)
{
    const auto division = index < 0 ? 0 : juce::jmin (index, maxTimeDivision);
    timeDivisionSelector.setSelectedIndex (juce::jmin (division, timeDivisionSelector.getItems().size() - 1));

    if (! notify)
        return;

    if (auto* parameter = findParameter (ParameterIds::stepTimeDivision))
    {
        // A pick is its own undo step: without a transaction of its own it would
        // join whatever named edit came before it.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        {
            const auto wanted = juce::jmin (division, choice->choices.size() - 1);
            // Skipped when the choice is unchanged, so picking the current item opens no empty
            // undo transaction.
            if (choice->getIndex() != wanted)
            {
                processor.beginUndoTransaction ({});
                choice->setValueNotifyingHost (choice->convertTo0to1 ((float) wanted));
            }
        }
        else
        {
            // A parameter of another kind holds the index as a fraction of the highest one, which
            // syncTimeDivisionFromParameter and currentTimeDivisionIndex undo by multiplying and
            // rounding.
            const auto wanted = (float) division / (float) maxTimeDivision;
            if (parameter->getValue() != wanted)
            {
                processor.beginUndoTransaction ({});
                parameter->setValueNotifyingHost (wanted);
            }
        }
    }

    if (onTimeDivisionChanged)
        onTimeDivisionChanged();
}

// The way back from parameter to selector, for changes by the host or by undo. It writes no
// parameter itself.
void SequencerBlock::syncTimeDivisionFromParameter()
{
    auto* parameter = findParameter (ParameterIds::stepTimeDivision);
    if (parameter == nullptr)
        return;

    const auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter);
    const auto index = choice != nullptr ? choice->getIndex() : juce::roundToInt (parameter->getValue() * (float) maxTimeDivision);
    timeDivisionSelector.setSelectedIndex (juce::jmin (juce::jlimit (0, maxTimeDivision, index),
                                                       timeDivisionSelector.getItems().size() - 1));
    repaint();
}

int SequencerBlock::currentTimeDivisionIndex() const
{
    const auto* parameter = findParameter (ParameterIds::stepTimeDivision);
    if (parameter == nullptr)
        return fallbackTimeDivision;
    // Adding 0.5 before the cast rounds to the nearest index: 2/3 becomes 2.5, then 2. The limits
    // matter because getRulerTicks indexes a four-entry array with the result.
    return juce::jlimit (0, maxTimeDivision, (int) (parameter->getValue() * (float) maxTimeDivision + 0.5f));
}

//==============================================================================
void SequencerBlock::toggleLiveShuffle()
{
    auto* parameter = findParameter (ParameterIds::sequencerLiveEnabled);
    if (parameter == nullptr)
        return;

    // True when the parameter is off now, so this is the state to switch to.
    const bool on = parameter->getValue() <= 0.5f;
    processor.beginUndoTransaction ({});
    parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
    liveButton.setLiveActive (on);
}

// Bars left until the next multiple of the shuffle interval, or -1 without playback. With an
// interval of 4, bar 5 gives 4 - 1 = 3 and bar 7 gives 1. A bar index below zero gives the whole
// interval.
int SequencerBlock::getBarsUntilShuffle() const
{
    const auto bars = juce::jlimit (1, 8, processor.getShuffleBars());
    if (! processor.isPlaybackActive())
        return -1;

    const auto bar = processor.getBarIndex();
    if (bar < 0)
        return bars;
    // In the last 3% of the bar before a shuffle the count drops to 0. With an interval of 4 that
    // is bar 7 past phase 0.97, as 8 is a multiple of 4; without this the count would go from 1
    // straight to 4.
    if (processor.getBarPhase() > 0.97f && (bar + 1) % bars == 0)
        return 0;
    return bars - bar % bars;
}

//==============================================================================
void SequencerBlock::setHoveredStep (int step)
{
    hoveredStep = step;
    const auto selected = [this] (int i) { return std::find (selection.begin(), selection.end(), i) != selection.end(); };
    for (int i = 0; i < numSteps; ++i)
        steps[(size_t) i]->setGroupHover (isStep (step) && (i == step || (selected (step) && selected (i))));
}

// Starts or ends the pulse shown while the steps can take a drop. Repeated calls with the same
// state return early, so the clean-up below runs only on a real change to off.
void SequencerBlock::setDropTargetActive (bool on)
{
    if (on == dropTargetActive)
        return;

    dropTargetActive = on;
    for (auto& button : steps)
        button->setDropTarget (on);

    if (on)
    {
        startTimer (animationIntervalMs);
        return;
    }

    // The timer is shared, so a link that is still growing keeps it running.
    if (! linkAnimating)
        stopTimer();
    // Without this the buttons would stay at whatever brightness the last tick left in `pulse`.
    for (auto& button : steps)
        button->pulse = 1.0f;
    setHoveredStep (-1);
    if (onWireTargetChanged)
        onWireTargetChanged (std::nullopt);
}

void SequencerBlock::timerCallback()
{
    if (linkAnimating)
    {
        // Five ticks complete a link: 0.22, 0.44, 0.66, 0.88, then 1.10 held to 1, about 80 ms in
        // all.
        linkProgress = juce::jmin (linkProgress + 0.22f, 1.0f);
        if (linkProgress >= 1.0f)
        {
            linkAnimating = false;
            // With no growing pair left, paintOverChildren draws the link in its finished form.
            growingLink.reset();
        }
    }

    if (dropTargetActive)
    {
        pulsePhase += 0.11f;
        // Swings between 0 and 1; at 0.11 radians a tick a full cycle takes about 57 ticks, a
        // little under a second.
        const auto pulse = 0.5f + 0.5f * std::sin (pulsePhase);
        for (auto& button : steps)
            button->pulse = pulse;
    }

    if (! linkAnimating && ! dropTargetActive)
        stopTimer();

    // Also reached on the tick that stops the timer, so the finished state gets painted.
    repaint();
}

//==============================================================================
void SequencerBlock::toggleStepLock (int step)
{
    processor.setLockedStep (step, ! processor.isStepLocked (step));
    steps[(size_t) step]->setLocked (processor.isStepLocked (step));
    repaint();
}

void SequencerBlock::resetPress()
{
    pressActive = false;
    rangeDragged = false;
    pressStep = -1;
    rangeEndStep = -1;
    dragStarted = false;
}

void SequencerBlock::mouseDown (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();

    // Comes before the test of the sequencer button, so steps can be locked while the sequencer is
    // off. A right press never begins a click, a range or a drag.
    if (event.mods.isRightButtonDown())
    {
        const auto step = stepAt (position);
        if (isStep (step))
            toggleStepLock (step);
        return;
    }

    if (! isSequencerButtonOn())
        return;

    const auto square = stepSquareAt (position);
    if (isStep (square))
    {
        pressActive = true;
        rangeDragged = false;
        // A range starts as the pressed square alone, so mouseDrag reacts only once the mouse
        // reaches another square.
        pressStep = rangeEndStep = square;
        dragStarted = false;
        return;
    }

    resetPress();
    // A click on the free area collapses a range to the focused step.
    if (stepAt (position) < 0 && selectedStep >= 0)
        selectStepRange (selectedStep, selectedStep);
}

// Over a step's square the drag stretches the range; away from all steps it may become a wire
// drag. The choice holds until release: once a range was dragged no wire can start, and once a
// wire has started later moves are ignored.
void SequencerBlock::mouseDrag (const juce::MouseEvent& event)
{
    if (! isSequencerButtonOn() || ! pressActive || dragStarted)
        return;

    const auto position = event.getPosition();
    const auto square = stepSquareAt (position);
    if (isStep (square))
    {
        if (square != rangeEndStep)
        {
            // Stays set even if the mouse comes back to the first square, so such a release leaves
            // a range of one and does not count as a click.
            rangeDragged = true;
            rangeEndStep = square;
            selectStepRange (pressStep, square);
        }
        return;
    }

    // A wire needs a press that made no range, more than 6 pixels of travel after rounding (6.4 is
    // too short, 6.6 enough), a position outside every step button, an unlocked step and the
    // sequencer parameter on. Failing a test only puts it off: the next move tries again.
    if (rangeDragged || pressStep < 0
        || juce::roundToInt (event.position.getDistanceFrom (event.mouseDownPosition)) <= stepDragThreshold
        || stepAt (position) >= 0 || processor.isStepLocked (pressStep) || ! isSequencerParameterOn())
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr)
        return;

    // Set before the callbacks and startDragging, so that later moves cannot start a second drag
    // and mouseUp does not take the release for a click.
    dragStarted = true;
    if (onWireDragStart)
        if (const auto anchor = getStepAnchor (pressStep))
            onWireDragStart (*anchor);

    // The editor draws a wire instead of a drag image.
    const juce::Image transparent (juce::Image::ARGB, 2, 2, true);
    const juce::Point<int> offset (1, 1);
    container->startDragging (makeStepDragDescription (pressStep), this, juce::ScaledImage (transparent, 1.0), false,
                              &offset, &event.source);
}

void SequencerBlock::mouseUp (const juce::MouseEvent& event)
{
    if (! isSequencerButtonOn() || ! pressActive)
        return;

    if (! dragStarted)
    {
        // A click needs a release on a square with no range or wire begun; released elsewhere, the
        // press is simply dropped.
        const auto square = stepSquareAt (event.getPosition());
        if (! rangeDragged && isStep (square))
            if (auto& click = steps[(size_t) square]->onClick)
                click();
    }

    resetPress();
}

//==============================================================================
bool SequencerBlock::isInterestedInDragSource (const SourceDetails& details)
{
    int pattern = -1;
    return readPatternDragDescription (details.description, pattern) && isSequencerParameterOn();
}

void SequencerBlock::itemDragEnter (const SourceDetails& details)
{
    itemDragMove (details);
}

// Between steps the index is -1, which clears both the highlight and the wire's target.
void SequencerBlock::itemDragMove (const SourceDetails& details)
{
    const auto step = stepAt (details.localPosition);
    setHoveredStep (step);
    if (onWireTargetChanged)
        onWireTargetChanged (getStepAnchor (step));
}

void SequencerBlock::itemDragExit (const SourceDetails&)
{
    setHoveredStep (-1);
    if (onWireTargetChanged)
        onWireTargetChanged (std::nullopt);
}

void SequencerBlock::itemDropped (const SourceDetails& details)
{
    const auto step = stepAt (details.localPosition);
    // A drop is not followed by itemDragExit, so the highlight and the target are cleared here,
    // whether or not the pattern is then accepted.
    setHoveredStep (-1);
    if (onWireTargetChanged)
        onWireTargetChanged (std::nullopt);

    int pattern = -1;
    if (isStep (step) && readPatternDragDescription (details.description, pattern) && isSequencerParameterOn()
        && onPatternDropped)
        onPatternDropped (step, pattern);
}

//==============================================================================
void SequencerBlock::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x38141414));
    g.setColour (role (Role::border));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);

    paintRuler (g);
}

// The x positions of the bar lines across one pass of all steps, with the end of the pass always
// marked. Empty while the ruler has no area.
std::vector<float> SequencerBlock::getRulerTicks() const
{
    std::vector<float> ticks;
    if (rulerArea.getWidth() <= 0 || rulerArea.getHeight() <= 0)
        return ticks;

    const auto division = currentTimeDivisionIndex();
    const auto numerator = processor.getTimeSigNumerator();
    const auto denominator = juce::jmax (processor.getTimeSigDenominator(), 1);
    // The bar's length in quarter notes: 4/4 gives 4, 6/8 gives 3. The lower limit also keeps the
    // division by `bar` below from being by zero.
    const auto bar = juce::jlimit (0.125, 64.0, (double) numerator * 4.0 / (double) denominator);
    // Step lengths in quarter notes, in the order of the selector's items; "PAT" makes a step last
    // a whole bar.
    const double stepLengths[] = { bar, 2.0, 1.0, 0.5 };
    // Bars in a pass of eight steps. In 4/4, "PAT" gives 8 and "1/8" gives 1.
    const auto cycle = juce::jlimit (0.5, 64.0, stepLengths[division] * 8.0 / bar);

    const auto last = juce::jmax ((int) std::ceil (cycle), 1);
    // Ticks past the end are held to the right edge. Steps of 1/4 in 3/4 make 8/3 bars, so the
    // ticks fall at 0, 0.375, 0.75 and 1 of the width, the last closing a partial bar.
    for (int i = 0; i <= last; ++i)
        ticks.push_back ((float) rulerArea.getX() + (float) juce::jmin ((double) i / cycle, 1.0) * (float) rulerArea.getWidth());
    return ticks;
}

void SequencerBlock::paintRuler (juce::Graphics& g) const
{
    const auto ticks = getRulerTicks();
    if (ticks.empty())
        return;

    const auto area = rulerArea.toFloat();
    const auto middle = area.getCentreY();
    g.setColour (role (Role::border, 0xe6));
    g.drawLine (area.getX(), middle, area.getRight(), middle, 1.0f);
    for (const auto x : ticks)
        g.drawLine (x, middle - 3.0f, x, middle + 3.0f, 1.0f);
}

// Runs after the step buttons have painted, so that lock frames and links lie on top of them. The
// links go from dot centre to dot centre, and so the dots are painted once more at the end to
// cover the line ends.
void SequencerBlock::paintOverChildren (juce::Graphics& g)
{
    if (isSequencerButtonOn())
    {
        for (int i = 0; i < numSteps; ++i)
        {
            if (! processor.isStepLocked (i))
                continue;
            const auto bounds = steps[(size_t) i]->getBounds();
            const auto x = (float) bounds.getX();
            const auto y = (float) bounds.getY();
            g.setColour (role (Role::accent, 0xe6));
            g.drawRect (juce::Rectangle<float> (x + 2.0f, y + 2.0f, (float) juce::jmax (bounds.getWidth() - 4, 0),
                                                (float) juce::jmax (bounds.getHeight() - 4, 0)), 1.0f);
            drawIcon (g, "lock", { x + (float) bounds.getWidth() - 14.5f, y + 5.5f, 9.0f, 9.0f }, role (Role::accent));
        }
    }

    if (selection.size() < 2)
        return;

    // Only neighbours in ascending order are joined, so n selected steps have n - 1 links.
    auto sorted = selection;
    std::sort (sorted.begin(), sorted.end());
    for (size_t k = 0; k + 1 < sorted.size(); ++k)
    {
        const auto a = sorted[k];
        const auto b = sorted[k + 1];
        const auto from = getStepDotCentre (a);
        const auto to = getStepDotCentre (b);
        if (linkAnimating && growingLink.has_value() && *growingLink == std::make_pair (a, b))
        {
            const auto p = juce::jlimit (0.0f, 1.0f, linkProgress);
            // Eases out: fast at first, then slowing. The first tick, p = 0.22, already gives 1 -
            // 0.78³, about 0.53. At e = 1 the alphas below reach 0.18 and 0.72, those of a
            // finished link, so there is no jump at the end.
            const auto e = 1.0f - std::pow (1.0f - p, 3.0f);
            if (e > 0.0f)
                drawLink (g, from, to, e, 0.04f + 0.14f * e, 0.1f + 0.62f * e);
        }
        else
        {
            drawLink (g, from, to, 1.0f, 0.18f, 0.72f);
        }
    }

    for (const auto step : sorted)
    {
        // The origin is moved so that the button can paint in its own coordinates; restoring it on
        // each pass keeps the offsets from adding up.
        juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (steps[(size_t) step]->getPosition());
        steps[(size_t) step]->paintStepDot (g);
    }
}

void SequencerBlock::drawLink (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float t, float glowAlpha,
                               float coreAlpha) const
{
    // The control point hangs below the midpoint by 16% of the distance, within limits: 50 pixels
    // give 8, while 20 give 4.5 instead of 3.2. The curve itself dips by half of that.
    const auto sag = juce::jlimit (4.5f, 14.0f, a.getDistanceFrom (b) * 0.16f);
    // Control and end point both move out from `a` in proportion to t, so a growing link is the
    // whole curve scaled about its start, and its tip travels straight towards `b`.
    const auto control = a + ((a + b) / 2.0f + juce::Point<float> (0.0f, sag) - a) * t;
    const auto end = a + (b - a) * t;

    juce::Path path;
    path.startNewSubPath (a);
    path.quadraticTo (control, end);

    const juce::Colour colour (0xff5cdcff);
    g.setColour (colour.withAlpha (alphaOf (glowAlpha)));
    // The wide, faint stroke goes first so that the narrow core lies on top of its glow.
    g.strokePath (path, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (colour.withAlpha (alphaOf (coreAlpha)));
    g.strokePath (path, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
