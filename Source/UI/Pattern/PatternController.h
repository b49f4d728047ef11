#pragma once

#include "UI/Pattern/PatternEditor.h"
#include "UI/Pattern/PatternSelector.h"

#include <functional>

class SequencerController;
class TrellumAudioProcessor;

// Connects the pattern views to the processor. A click makes a slot the active
// pattern, a dropped step takes a pattern, the thumbnails follow the library
// and the live-random output; a slot opens in the lane editor, where every
// change plays at once as a pending edit that the processor keeps, Save makes
// it one undo step and Cancel throws it away. A preset or state load since the
// slot was opened (the library revision) stops its writes.
class PatternController
{
public:
    explicit PatternController (TrellumAudioProcessor& processor);

    // ---- Selection and refresh
    void selectActivePattern (int slot);
    void assignPatternToDroppedStep (int pattern, int step);
    bool isSequencerEnabled() const;
    // Pictures (but those of slots whose live-random output plays), edited
    // marks and locks of all slots, or of one, from the library.
    void refreshThumbnails();
    void refreshThumbnailFlags (int slot);
    void refreshLiveThumbnails();
    int getBarsUntilLiveRandom() const;

    // ---- Editing a slot
    void openEditor (int slot);
    void closeEditor();
    // Stores the open edit as one undo step and closes the editor. False when a
    // preset or state load replaced the library since the slot was opened: the
    // editor closes and the edit is dropped.
    bool saveEditedPattern();
    void discardEdits();
    // Edits of slots not open here that the processor keeps: left open when an
    // earlier window closed ("parked"), or restored with the host's project.
    bool hasParkedEdits() const;
    // Each parked edit becomes an "Edit Pattern" undo step (none when it equals
    // the library pattern), or is dropped; the slots play the library again.
    void saveParkedEdits();
    void discardParkedEdits();
    void applyPendingEdit (const VolumePattern& pattern);
    void refreshEditorLive (bool keepSelectedLane);

    bool isEditorOpen() const noexcept { return editorOpen; }
    int getEditedSlot() const noexcept { return editedSlot; }
    PatternSelector& getSelector() noexcept { return selector; }
    PatternEditor& getEditor() noexcept { return editor; }

    std::function<void()> onOpenLiveRandomizer;
    std::function<void()> onEditorShownOrHidden;
    std::function<void()> onPatternSaved;
    std::function<void()> onPendingEditChanged;
    // Set once by the editor after it has built both controllers.
    SequencerController* sequencerController = nullptr;

private:
    bool isOpenSlot() const noexcept;
    bool isParked (int slot) const;
    // Stores a slot's pending edit in the library as one "Edit Pattern" step
    // (none when it changes nothing) and drops the pending edit.
    void commitPendingEdit (int slot, const VolumePattern& after);
    void showEditedFlags (int slot, const VolumePattern& pattern, const VolumePattern& saved);
    static void fire (const std::function<void()>& callback);

    TrellumAudioProcessor* processor;
    PatternSelector selector;
    PatternEditor editor;
    int editedSlot = -1;
    bool editorOpen = false;
    int libraryRevision = 0;

    JUCE_DECLARE_NON_COPYABLE (PatternController)
};
