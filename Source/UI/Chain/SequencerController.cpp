/*
 * Routes gestures from the step strip into writes on the processor's parameters, then reads those
 * parameters back to update the strip. The hooks wired in the constructor bring in clicks, drops
 * and button presses; edits open an undo transaction before writing, then refresh and announce the
 * change through onChanged. Syncing compares the processor's state with what was last shown, so
 * captions and layout are touched only on a difference. Step patterns live in parameters as
 * normalised values, while the members here hold only what the strip was last told.
 */
#include "UI/Chain/SequencerController.h"

#include "Processor/TrellumAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int numSlots = 32;
    // Bar count that a reset hands to the sequencer settings.
    constexpr int resetShuffleBars = 2;

    bool isStep (int step) noexcept { return step >= 0 && step < SequencerBlock::numSteps; }
    bool isSlot (int slot) noexcept { return slot >= 0 && slot < numSlots; }

    // Maps slots 0 to 31 onto 0.0 to 1.0. The divisor is 31, not 32, so the last slot lands
    // exactly on 1.0; slot 8 becomes about 0.258. getStepPatternIndex reverses this and must keep
    // the same scale.
    float slotValue (int slot) { return (float) slot / (float) (numSlots - 1); }
}

// The hooks capture this, which stays valid because the block is a member and the controller
// cannot be copied.
SequencerController::SequencerController (TrellumAudioProcessor& p) : processor (&p), block (p)
{
    block.onStepClicked = [this] (int step) { selectStep (step); };
    block.onToggleSequencer = [this] { toggleSequencer(); };
    block.onSequencerEnabledChanged = [this] {
        syncWithProcessor();
        changed();
    };
    block.onTimeDivisionChanged = [] {};
    block.onSelectionChanged = [this] { changed(); };
    block.onRandomize = [this] { randomizeSteps(); };
    block.onReset = [this] { resetSteps(); };
    block.onPatternDropped = [this] (int step, int pattern) { dropPatternOnStep (step, pattern); };
}

juce::RangedAudioParameter* SequencerController::findParameter (const char* id) const
{
    return processor->getParameterState().getParameter (id);
}

// A missing parameter counts as off.
bool SequencerController::isSequencerEnabled() const
{
    const auto* parameter = findParameter (ParameterIds::stepSequencerEnabled);
    return parameter != nullptr && parameter->getValue() > 0.5f;
}

// The check matters because calling an empty std::function throws.
void SequencerController::changed()
{
    if (onChanged)
        onChanged();
}

// An invalid step or a missing parameter gives 0, which callers cannot tell apart from a step that
// really holds slot 0.
int SequencerController::getStepPatternIndex (int step) const
{
    if (! isStep (step))
        return 0;
    const auto* parameter = findParameter (ParameterIds::stepPattern[step]);
    if (parameter == nullptr)
        return 0;
    // Rounding, not truncating, absorbs float error: a stored 8/31 times 31 may come out just
    // under 8 and would otherwise read as slot 7.
    return juce::jlimit (0, numSlots - 1, (int) std::round (parameter->getValue() * (float) (numSlots - 1)));
}

//==============================================================================
void SequencerController::toggleSequencer()
{
    // The button already shows the state the user asked for, so it is the request and the
    // parameter follows it.
    const auto wanted = block.isSequencerButtonOn() ? 1.0f : 0.0f;
    if (auto* parameter = findParameter (ParameterIds::stepSequencerEnabled))
    {
        // Without a real difference, no empty undo step or host gesture is created.
        if (std::abs (parameter->getValue() - wanted) > 1.0e-6f)
        {
            processor->beginUndoTransaction ("Toggle Sequencer");
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (wanted);
            parameter->endChangeGesture();
        }
    }

    // Sets the button from the parameter again, so the two agree even when nothing could be
    // written.
    syncWithProcessor();
    changed();
}

// Ignored while the sequencer is off. With step 5 selected, clicking 5 selects 0 and clicking 3
// selects 3; clicking 0 keeps 0.
void SequencerController::selectStep (int step)
{
    if (! isStep (step) || ! isSequencerEnabled())
        return;

    // A second click on the selected step goes back to the first step; either
    // way the click ends any range selected before.
    const int selected = step == block.getSelectedStep() && step != 0 ? 0 : step;
    block.clearStepSelection();
    block.setStepSelected (selected, true);
    block.setSelectedStep (selected);

    changed();
}

// A drop inside the selection fills the whole selection; a drop outside it moves the selection to
// that step first. With 2, 3 and 4 selected, dropping on 3 assigns three steps, while dropping on
// 6 assigns only 6.
void SequencerController::dropPatternOnStep (int step, int pattern)
{
    if (! isStep (step) || ! isSlot (pattern))
        return;

    // This is a copy, so clearing the block's selection below does not alter the targets.
    auto targets = block.getSelectedSteps();
    if (std::find (targets.begin(), targets.end(), step) == targets.end())
    {
        targets = { step };
        block.clearStepSelection();
        block.setSelectedStep (step);
        block.getStep (step).setSelected (true);
        changed();
    }

    assignPatternToSteps (pattern, targets);
}

void SequencerController::assignPatternToSteps (int pattern, const std::vector<int>& steps)
{
    if (! isSlot (pattern) || steps.empty())
        return;

    // Opened once before the loop so that a single undo takes back the whole assignment.
    processor->beginUndoTransaction ("Assign Pattern");
    for (const auto step : steps)
    {
        // Locked steps keep their pattern, and the remaining targets are still written.
        if (! isStep (step) || processor->isStepLocked (step))
            continue;
        if (auto* parameter = findParameter (ParameterIds::stepPattern[step]))
            parameter->setValueNotifyingHost (slotValue (pattern));
    }

    refreshSteps();
    changed();
}

// Unlike assigning and randomising, this also writes locked steps: all eight go to slot 0. Live
// shuffle is switched off as well if it was on.
void SequencerController::resetSteps()
{
    processor->beginUndoTransaction ("Reset Steps");
    for (int step = 0; step < SequencerBlock::numSteps; ++step)
        if (auto* parameter = findParameter (ParameterIds::stepPattern[step]))
            parameter->setValueNotifyingHost (0.0f);

    if (auto* live = findParameter (ParameterIds::sequencerLiveEnabled))
        if (live->getValue() > 0.5f)
            live->setValueNotifyingHost (0.0f);

    // Part of the same undo step, so undoing a reset gives the locks back.
    processor->performSequencerSettingsChange (resetShuffleBars, 0);

    block.repaint();
    refreshSteps();
    changed();
}

void SequencerController::randomizeSteps()
{
    juce::Random random;
    processor->beginUndoTransaction ("Randomize Steps");
    for (int step = 0; step < SequencerBlock::numSteps; ++step)
    {
        if (processor->isStepLocked (step))
            continue;
        // Draws 0 to 31 independently for each unlocked step, so two steps may get the same slot.
        const auto slot = random.nextInt (numSlots);
        if (auto* parameter = findParameter (ParameterIds::stepPattern[step]))
            parameter->setValueNotifyingHost (slotValue (slot));
    }

    refreshSteps();
    changed();
}

//==============================================================================
void SequencerController::refreshSteps()
{
    for (int step = 0; step < SequencerBlock::numSteps; ++step)
    {
        const auto index = getStepPatternIndex (step);
        // The slot's pattern is shared rather than copied: this runs at every frame.
        const auto pattern = processor->getPatternLibrary().getSharedPattern (index);
        const auto name = pattern != nullptr ? pattern->name : juce::String();
        // The name is compared as well as the index, so renaming a pattern updates its caption.
        // The validity flag forces the first pass, when the cache's initial 0 and empty name could
        // match a step whose caption was never set.
        if (! stepCacheValid || index != stepPatternIndices[(size_t) step] || name != stepPatternNames[(size_t) step])
        {
            block.setStepCaption (step, index, name);
            stepPatternIndices[(size_t) step] = index;
            stepPatternNames[(size_t) step] = name;
        }
    }

    stepCacheValid = true;
    // Locks are outside the caption cache, so they are refreshed on each call.
    block.refreshStepLocks();
}

void SequencerController::syncWithProcessor()
{
    const auto enabled = isSequencerEnabled();
    refreshSteps();

    // The layout is applied on the first call and then only when the on/off state flips. Running
    // it on each sync would clear the selection repeatedly while the sequencer is off.
    if (! layoutApplied || enabled != lastSequencerEnabled)
    {
        if (enabled)
            applyEnabledLayout();
        else
            applyDisabledLayout();
        lastSequencerEnabled = enabled;
        layoutApplied = true;
    }

    setPlayingStepHighlight (enabled);
    block.setSequencerButtonState (enabled);
}

void SequencerController::applyDisabledLayout()
{
    block.setTimeDivisionEnabled (false);
    block.setRandomEnabled (false);
    block.setResetEnabled (false);
    block.setLiveButtonSequencerOn (false);
    block.setStepsEnabled (false);
    block.clearStepPlaying();
    block.clearStepSelection();
    // Leaves -1 as the mark for no selection, which applyEnabledLayout tests to select step 0 when
    // the sequencer comes back on.
    block.setSelectedStep (-1);
}

void SequencerController::applyEnabledLayout()
{
    block.setTimeDivisionEnabled (true);
    block.setRandomEnabled (true);
    block.setResetEnabled (true);
    block.setLiveButtonSequencerOn (true);
    block.setStepsEnabled (true);

    // Sets the marks on all eight steps without recording playingStep; syncWithProcessor calls
    // setPlayingStepHighlight afterwards to do that.
    const auto current = processor->getCurrentStep();
    for (int step = 0; step < SequencerBlock::numSteps; ++step)
        block.getStep (step).setPlaying (step == current);

    if (block.getSelectedStep() < 0)
    {
        block.setSelectedStep (0);
        block.getStep (0).setSelected (true);
        changed();
    }
}

// Moves the playing mark only when the step changes. Going from 3 to 4 clears 3, marks 4 and
// stores 4; a repeated 4 returns early. A processor step outside 0 to 7 counts as none.
void SequencerController::setPlayingStepHighlight (bool sequencerOn)
{
    if (! sequencerOn)
    {
        if (playingStep >= 0)
            block.setStepPlaying (playingStep, false);
        playingStep = -1;
        return;
    }

    const auto current = processor->getCurrentStep();
    const auto target = isStep (current) ? current : -1;
    if (target == playingStep)
        return;
    if (playingStep >= 0)
        block.setStepPlaying (playingStep, false);
    if (target >= 0)
        block.setStepPlaying (target, true);
    playingStep = target;
}

void SequencerController::refreshPlayingStep()
{
    setPlayingStepHighlight (isSequencerEnabled());
}

// Does not ask the processor, so a later refreshPlayingStep marks a step again if the sequencer is
// on and one is still reported.
void SequencerController::clearPlayingStep()
{
    if (isStep (playingStep))
        block.setStepPlaying (playingStep, false);
    playingStep = -1;
}
