/*
 * Drives a complete TrellumAudioProcessor through the life of a pattern edit: preview, save, undo,
 * redo, revert, lock, and the loads that end an edit. Results are read back in up to three places,
 * the pattern library, the slot bank's live pattern and the snapshot resolved for playback,
 * because a preview changes the last two while the library keeps its stored pattern. Undo is
 * suspended for a while after construction and after a load, so tests that need history pump the
 * message loop until that ends before they push an edit.
 */
#include "GuiTestSupport.h"
#include "StateChangeCounter.h"
#include "TemporaryDataRoot.h"

#include "Patterns/MakeLaneSnapshot.h"
#include "Processor/TrellumAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    class PatternEdits : public ::testing::Test
    {
    protected:
        // Declared before the data root, so JUCE is set up first and shut down last; processors
        // created in a test body are gone before either member is destroyed.
        const juce::ScopedJuceInitialiser_GUI messageLoop;
        TemporaryDataRoot data;
    };

    // Runs the message loop until the undo suspension that follows construction
    // and loads has run out.
    bool pumpUntilUndoSuspensionEnds (TrellumAudioProcessor& processor)
    {
        return GuiTest::pumpUntil ([&] { return ! processor.isUndoSuspended(); });
    }

    // Compares whole arrays byte by byte, so steps beyond stepCount must match as well, and 0.0
    // and -0.0 count as different. Each lane is compared on its own, which keeps any padding in
    // the struct out of the result.
    bool sameSnapshot (const LaneSnapshot& a, const LaneSnapshot& b)
    {
        return a.stepCount == b.stepCount && std::memcmp (a.gate, b.gate, sizeof (a.gate)) == 0
            && std::memcmp (a.width, b.width, sizeof (a.width)) == 0 && std::memcmp (a.pan, b.pan, sizeof (a.pan)) == 0
            && std::memcmp (a.pitch, b.pitch, sizeof (a.pitch)) == 0 && std::memcmp (a.time, b.time, sizeof (a.time)) == 0
            && std::memcmp (a.grain, b.grain, sizeof (a.grain)) == 0;
    }

    // Works on its own copy, so the caller's pattern can still serve as the state before the edit.
    VolumePattern edited (VolumePattern pattern)
    {
        for (int i = 0; i < pattern.length; ++i)
        {
            // Volume alternates 1, 0, 1, 0 while pan is -0.5 on steps 0, 4, 8 and so on and 0.5
            // elsewhere. The factory patterns have centred pan, so the result differs from them
            // even where the volume lane already alternates.
            pattern.steps.set (i, i % 2 == 0 ? 1.0f : 0.0f);
            pattern.panSteps.set (i, i % 4 == 0 ? -0.5f : 0.5f);
        }
        return pattern;
    }

    // Takes a normalised value from 0 to 1 and opens no gesture or transaction, unlike
    // parameterGesture. The id must name an existing parameter, because the result of the lookup
    // is dereferenced directly.
    void setParameter (TrellumAudioProcessor& processor, const char* id, float normalised)
    {
        processor.getParameterState().getParameter (id)->setValueNotifyingHost (normalised);
    }

    // What a slider attachment does for one drag.
    void parameterGesture (TrellumAudioProcessor& processor, const char* id, float normalised)
    {
        auto* parameter = processor.getParameterState().getParameter (id);
        // The transaction has to begin before the value changes; otherwise two drags in a row
        // could merge into one undo step.
        processor.getUndoManager().beginNewTransaction();
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
    }

    // Undo and redo have to be unavailable right after the load and in every round of the message
    // loop until the suspension ends.
    void expectUndoUnavailableThroughRounds (TrellumAudioProcessor& processor, const char* when)
    {
        EXPECT_FALSE (processor.canUndo()) << when;
        EXPECT_FALSE (processor.canRedo()) << when;

        int rounds = 0;
        EXPECT_TRUE (GuiTest::pumpUntil ([&]
        {
            // These checks run before the suspension is tested, so the round in which it ends is
            // covered too. The round number only serves the failure message.
            EXPECT_FALSE (processor.canUndo()) << when << ", round " << rounds;
            EXPECT_FALSE (processor.canRedo()) << when << ", round " << rounds;
            ++rounds;
            return ! processor.isUndoSuspended();
        })) << when;
    }

    // Attached controls' gestures as the first steps after a load: each is an undo
    // step of its own, and nothing the load left comes before them.
    void expectFirstGesturesStartAFreshHistory (TrellumAudioProcessor& processor, const char* when)
    {
        auto& state = processor.getParameterState();
        // Normalised values, kept so that the two undos can be compared with the exact starting
        // point.
        const auto volumeBefore = state.getParameter ("global_volume")->getValue();
        const auto swingBefore = state.getParameter ("swing")->getValue();
        parameterGesture (processor, "global_volume", 0.3f);
        parameterGesture (processor, "swing", 0.7f);

        // The swing gesture came last, so the first undo restores swing and leaves the volume at
        // 0.3; the second restores the volume and must leave nothing more to undo.
        ASSERT_TRUE (processor.canUndo()) << when;
        processor.undo();
        EXPECT_FLOAT_EQ (state.getParameter ("swing")->getValue(), swingBefore) << when;
        EXPECT_FLOAT_EQ (state.getParameter ("global_volume")->getValue(), 0.3f) << when;
        ASSERT_TRUE (processor.canUndo()) << when;
        processor.undo();
        EXPECT_FLOAT_EQ (state.getParameter ("global_volume")->getValue(), volumeBefore) << when;
        EXPECT_FALSE (processor.canUndo()) << when << ": the load left nothing to undo";
        EXPECT_TRUE (processor.canRedo()) << when;
    }

    // The first named transaction after a load is the only step undo can take.
    void expectFirstEditIsTheOnlyUndoStep (TrellumAudioProcessor& processor, int slot, const char* when)
    {
        const auto before = processor.getPatternLibrary().getPattern (slot);
        processor.pushPatternEdit (slot, before, edited (before));

        EXPECT_TRUE (processor.canUndo()) << when;
        // The description shows that the step on top is the pattern edit and not something the
        // load recorded.
        EXPECT_EQ (processor.getUndoManager().getUndoDescription(), "Edit Pattern") << when;
        processor.undo();
        EXPECT_FALSE (processor.canUndo()) << when;
        EXPECT_TRUE (processor.canRedo()) << when;
        EXPECT_TRUE (processor.getPatternLibrary().getPattern (slot).equals (before)) << when;
    }
}

// Walks one edit through preview, save, undo and redo. The order matters, because each stage
// starts from the history and patterns the one before left.
TEST_F (PatternEdits, PreviewSaveUndoRedoReachLibrarySlotBankAndPlayers)
{
    TrellumAudioProcessor processor;
    ASSERT_TRUE (pumpUntilUndoSuspensionEnds (processor));

    constexpr int slot = 3;
    setParameter (processor, "step_sequencer_enabled", 0.0f);
    // The parameter takes a normalised value, so slot 3 is written as 3 / 31, about 0.097. With
    // the sequencer off, step 0 is expected to resolve to the active pattern, which the ASSERT
    // below confirms.
    setParameter (processor, "active_pattern", (float) slot / 31.0f);
    processor.syncPlayersFromParameters();
    ASSERT_EQ (processor.getStepSlot (0), slot);

    auto& library = processor.getPatternLibrary();
    const auto before = library.getPattern (slot);
    const auto after = edited (before);
    ASSERT_FALSE (after.equals (before));

    processor.applyPatternEdit (slot, after);
    EXPECT_TRUE (library.getPattern (slot).equals (before)); // a preview leaves the library alone
    EXPECT_TRUE (sameSnapshot (processor.resolveSlotSnapshot (slot), makeLaneSnapshot (after)));
    EXPECT_TRUE (processor.getSlotBank().getLivePattern (slot).isEquivalentTo (after));
    EXPECT_FALSE (processor.canUndo());

    processor.pushPatternEdit (slot, before, after);
    EXPECT_TRUE (library.getPattern (slot).isEquivalentTo (after));
    // Storing names the pattern after its slot, counted from one, so slot 3 becomes PAT 4.
    EXPECT_EQ (library.getPattern (slot).name, "PAT 4");
    EXPECT_TRUE (processor.getSlotBank().getLivePattern (slot).isEquivalentTo (after));
    EXPECT_TRUE (sameSnapshot (processor.resolveSlotSnapshot (slot), library.getSnapshot (slot)));
    EXPECT_TRUE (processor.canUndo());
    EXPECT_FALSE (processor.canRedo());

    processor.undo();
    EXPECT_TRUE (library.getPattern (slot).equals (before));
    EXPECT_TRUE (processor.getSlotBank().getLivePattern (slot).isEquivalentTo (before));
    EXPECT_TRUE (sameSnapshot (processor.resolveSlotSnapshot (slot), makeLaneSnapshot (before)));
    // Undoing a pattern edit must not move the player to another slot.
    EXPECT_EQ (processor.getStepSlot (0), slot);
    EXPECT_FALSE (processor.canUndo());
    EXPECT_TRUE (processor.canRedo());

    processor.redo();
    EXPECT_TRUE (library.getPattern (slot).isEquivalentTo (after));
    EXPECT_TRUE (processor.getSlotBank().getLivePattern (slot).isEquivalentTo (after));
    EXPECT_TRUE (sameSnapshot (processor.resolveSlotSnapshot (slot), makeLaneSnapshot (library.getPattern (slot))));

    // A second save of the same pattern is still its own step.
    processor.pushPatternEdit (slot, after, after);
    // This takes back only the second save, whose before and after are the same; the redone first
    // save is still there to undo.
    processor.undo();
    EXPECT_TRUE (processor.canUndo());
}

// The pending edit and the pattern that plays are separate: reverting changes what plays, and the
// pending edit stays until it is cleared.
TEST_F (PatternEdits, RevertPlaysTheLibraryPatternAndKeepsThePendingEdit)
{
    TrellumAudioProcessor processor;
    constexpr int slot = 0;
    const auto stored = processor.getPatternLibrary().getPattern (slot);
    const auto preview = edited (stored);

    processor.setPendingEdit (slot, preview);
    processor.applyPatternEdit (slot, preview);
    ASSERT_TRUE (sameSnapshot (processor.resolveSlotSnapshot (slot), makeLaneSnapshot (preview)));

    processor.revertPatternSlot (slot);
    EXPECT_TRUE (sameSnapshot (processor.resolveSlotSnapshot (slot), processor.getPatternLibrary().getSnapshot (slot)));
    EXPECT_TRUE (processor.getSlotBank().getLivePattern (slot).isEquivalentTo (stored));
    EXPECT_TRUE (processor.hasPendingEdit (slot));
    EXPECT_TRUE (processor.getPendingEdit (slot).equals (preview));

    processor.clearPendingEdit (slot);
    EXPECT_FALSE (processor.hasPendingEdit (slot));
    // With nothing pending, the getter returns a default-constructed pattern, so hasPendingEdit is
    // what tells the two cases apart.
    EXPECT_TRUE (processor.getPendingEdit (slot).equals (VolumePattern()));
}

TEST_F (PatternEdits, OutOfRangeSlotsAreIgnored)
{
    TrellumAudioProcessor processor;
    juce::MemoryBlock before;
    // The serialised state is taken before and after the calls, so a write that landed in some
    // other slot would show as a difference in bytes.
    processor.getStateInformation (before);
    const auto pattern = edited (processor.getPatternLibrary().getPattern (0));

    // One below the first slot, one past the last, and one far outside.
    for (const int slot : { -1, 32, 1000 })
    {
        processor.applyPatternEdit (slot, pattern);
        processor.revertPatternSlot (slot);
        processor.storePattern (slot, pattern);
        processor.pushPatternEdit (slot, pattern, pattern);
        processor.setPatternLocked (slot, true);
        processor.setPendingEdit (slot, pattern);
        processor.clearPendingEdit (slot);
        EXPECT_FALSE (processor.hasPendingEdit (slot));
        EXPECT_TRUE (processor.getPendingEdit (slot).equals (VolumePattern()));
    }

    juce::MemoryBlock afterwards;
    processor.getStateInformation (afterwards);
    EXPECT_EQ (afterwards, before);
    // An ignored push must not leave an action behind either, since undoing it would address a
    // slot that does not exist.
    EXPECT_EQ (processor.getUndoManager().getNumActionsInCurrentTransaction(), 0);
}

TEST_F (PatternEdits, LockToggleStoresOnlyAChange)
{
    TrellumAudioProcessor processor;
    StateChangeCounter counter;
    processor.addListener (&counter);

    constexpr int slot = 6;
    // Read rather than assumed, so the first call below sets the value already stored and the
    // second a different one.
    const bool locked = processor.getPatternLibrary().getPattern (slot).locked;

    processor.setPatternLocked (slot, locked);
    EXPECT_EQ (counter.nonParameterChanges, 0);

    processor.setPatternLocked (slot, ! locked);
    EXPECT_EQ (counter.nonParameterChanges, 1);
    EXPECT_EQ (processor.getPatternLibrary().getPattern (slot).locked, ! locked);
    EXPECT_EQ (processor.getSlotBank().getLivePattern (slot).locked, ! locked);
    // A lock change is stored and reported to listeners but is not an undo step.
    EXPECT_FALSE (processor.canUndo());

    // The counter is declared after the processor and so destroyed before it; it has to be
    // unregistered while it still exists.
    processor.removeListener (&counter);
}

// Each block uses a new processor, so history from one case can't satisfy or spoil the next.
TEST_F (PatternEdits, UndoStaysUnavailableAfterConstructionAndLoadsUntilTheFirstStep)
{
    {
        TrellumAudioProcessor processor;
        expectUndoUnavailableThroughRounds (processor, "construction");
        expectFirstGesturesStartAFreshHistory (processor, "construction");
    }

    {
        TrellumAudioProcessor processor;
        ASSERT_TRUE (pumpUntilUndoSuspensionEnds (processor));
        // Gives the load a real undo step to remove; without it the checks afterwards would pass
        // on an empty history.
        processor.pushPatternEdit (1, processor.getPatternLibrary().getPattern (1), edited (processor.getPatternLibrary().getPattern (1)));
        ASSERT_TRUE (processor.canUndo());

        // The loop doesn't stop at a match, so info ends up as the last factory preset that isn't
        // the current one.
        PresetInfo info;
        for (const auto& candidate : processor.getPresetManager().getAllPresets())
            if (candidate.source == PresetSource::factory && candidate.id != processor.getPresetManager().getCurrentId())
                info = candidate;
        ASSERT_TRUE (processor.loadPreset (info));
        expectUndoUnavailableThroughRounds (processor, "preset load");
        expectFirstEditIsTheOnlyUndoStep (processor, 4, "preset load");
    }

    {
        TrellumAudioProcessor processor;
        juce::MemoryBlock state;
        // Captured before the edit below, so the restore goes back to the unedited patterns.
        processor.getStateInformation (state);
        ASSERT_TRUE (pumpUntilUndoSuspensionEnds (processor));
        processor.pushPatternEdit (1, processor.getPatternLibrary().getPattern (1), edited (processor.getPatternLibrary().getPattern (1)));
        ASSERT_TRUE (processor.canUndo());

        processor.setStateInformation (state.getData(), (int) state.getSize());
        expectUndoUnavailableThroughRounds (processor, "state restore");
        expectFirstGesturesStartAFreshHistory (processor, "state restore");
    }
}

TEST_F (PatternEdits, LoadsEndPreviewsAndPendingEdits)
{
    TrellumAudioProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    const auto preview = edited (processor.getPatternLibrary().getPattern (7));
    // Sets up both kinds of unsaved work, the pending edit and the preview that plays. The state
    // was captured before either, and restoring it has to drop both.
    processor.setPendingEdit (7, preview);
    processor.applyPatternEdit (7, preview);
    ASSERT_TRUE (sameSnapshot (processor.resolveSlotSnapshot (7), makeLaneSnapshot (preview)));

    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FALSE (processor.hasPendingEdit (7));
    EXPECT_TRUE (sameSnapshot (processor.resolveSlotSnapshot (7), processor.getPatternLibrary().getSnapshot (7)));
}
