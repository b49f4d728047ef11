#pragma once

#include "Network/NetworkJobPool.h"
#include "Network/UpdateChecker.h"
#include "Patterns/LiveRandomConfig.h"
#include "Shared/ParameterIds.h"
#include "UI/Browser/PresetBrowser.h"
#include "UI/Chain/BypassBlock.h"
#include "UI/Chain/BypassScrim.h"
#include "UI/Chain/DragWireOverlay.h"
#include "UI/Chain/FrequencyVisualizer.h"
#include "UI/Chain/GlobalBlock.h"
#include "UI/Chain/SequencerController.h"
#include "UI/Chain/SidechainBlock.h"
#include "UI/Layout/EmbeddedModal.h"
#include "UI/Layout/HoverInfoController.h"
#include "UI/Layout/HoverInfoPanel.h"
#include "UI/Layout/InfoModalController.h"
#include "UI/Layout/PluginHeader.h"
#include "UI/Layout/ToolbarButtons.h"
#include "UI/Pattern/PatternController.h"
#include "UI/Theme/CustomLookAndFeel.h"
#include "UI/Theme/DebugOverlay.h"
#include "UI/Theme/FramePacer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>

class TrellumAudioProcessor;

// The plug-in's window: owns and lays out every block at 960 x 540, wires
// their callbacks, guards navigation away from unsaved pattern edits, and
// keeps the views in step with the processor by polling on its timer (30, 10
// or 1 Hz, paced by the window's blanks) and by refreshing on its asynchronous
// update. The processor's notifications, which may arrive on the audio
// thread, only set flags.
//
// The code is split by concern: EditorComponent.cpp (members, construction,
// teardown, layout), EditorComponentWiring.cpp (callbacks, prompts, preset
// line, selector sync, drag wire, scrim, dialogs, notifications, theme),
// EditorComponentPolling.cpp (timer, asynchronous update, playheads).
class EditorComponent : public juce::AudioProcessorEditor,
                        public juce::AsyncUpdater,
                        public juce::DragAndDropContainer,
                        public juce::AudioProcessorListener,
                        public juce::ChangeListener
{
public:
    static constexpr int editorWidth = 960;
    static constexpr int editorHeight = 540;

    // Where a drag wire began.
    enum DragWireSource
    {
        noWire = 0,
        selectorWire = 1,
        sequencerWire = 2
    };

    explicit EditorComponent (TrellumAudioProcessor& processor);
    ~EditorComponent() override;

    //==============================================================================
    // juce::Component
    void mouseDown (const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    // One poll of the processor, on the frames of `timer`.
    void timerCallback();
    // juce::AsyncUpdater: consumes the pending flags.
    void handleAsyncUpdate() override;
    // juce::DragAndDropContainer: any drag ended, dropped or not.
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails& details) override;
    // juce::AudioProcessorListener: any thread; flag writes only.
    void audioProcessorParameterChanged (juce::AudioProcessor* processor, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override;
    // juce::ChangeListener: the theme or the processor's undo history changed.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    // Editors of all plug-in instances in the process.
    static int getInstanceCount() noexcept { return instanceCount.load(); }
    static EditorComponent* getMostRecentlyActive() noexcept { return mostRecentlyActive.load(); }

    // The only editor, the focused one, or the one opened or clicked last.
    bool isActiveEditor() const;

    //==============================================================================
    // Prompts that guard what would replace an open pattern edit. The
    // continuation runs at once when nothing is edited, after the answer
    // otherwise, and never when the user cancels or another dialog is up.
    // Runs the continuation at once when no pattern edit is open or the open
    // one is unchanged (and, with `parkedToo`, no parked edit is kept); true as
    // well when there is nothing to run or a prompt is already up. False when
    // the user must be asked first.
    bool settledWithoutAsking (const std::function<void()>& continuation, bool parkedToo);
    void confirmDiscardPatternEdits (std::function<void()> continuation);
    void confirmSavePatternEdits (std::function<void()> continuation);

    void undo();
    void redo();
    void refreshPresetLabel();
    void refreshAll();
    void syncActivePatternHighlight();
    void syncSequencerMode();
    // The grid's sequencer mode, highlight, step marks and badges, as the processor has them now.
    void syncPatternGrid();
    void syncBypassScrim();
    void refreshDisplays (bool forced);
    void updatePlayheads();

    // The drag wire between the pattern selector and the sequencer block.
    void beginDragWire (juce::Point<float> screenStart, int source);
    void updateDragWire (std::optional<juce::Point<float>> screenAnchor);
    void updateDragWirePointer();

    // Dialogs in the modal layer; each does nothing while a dialog is up.
    void showPatternLiveRandomizer();
    void showSequencerLiveRandomizer();
    // The live-random dialog's changes, written into the open pending edit.
    void applyPatternLiveRandom (const LiveRandomConfig& config);

    //==============================================================================
    // Parts, for the host's screenshots and for tests.
    PluginHeader& getHeader() noexcept { return header; }
    ToolbarButtons& getToolbar() noexcept { return toolbar; }
    FrequencyVisualizer& getStereoDisplay() noexcept { return stereoDisplay; }
    PatternController& getPatternController() noexcept { return patternController; }
    SequencerController& getSequencerController() noexcept { return sequencerController; }
    SidechainBlock& getSidechainBlock() noexcept { return sidechainBlock; }
    BypassBlock& getBypassBlock() noexcept { return bypassBlock; }
    BypassScrim& getBypassScrim() noexcept { return bypassScrim; }
    GlobalBlock& getGlobalBlock() noexcept { return globalBlock; }
    DebugOverlay& getDebugOverlay() noexcept { return debugOverlay; }
    DragWireOverlay& getDragWire() noexcept { return dragWire; }
    EmbeddedModal& getModal() noexcept { return modal; }
    HoverInfoPanel& getHoverPanel() noexcept { return hoverPanel; }
    HoverInfoController& getHoverController() noexcept { return hoverController; }
    PresetBrowser& getPresetBrowser() noexcept { return presetBrowser; }
    InfoModalController& getInfoModal() noexcept { return infoModal; }
    UpdateChecker& getUpdateChecker() noexcept { return updateChecker; }

    bool isBrowserOpen() const noexcept { return browserOpen; }
    int getTimerHz() const noexcept { return timerHz; }
    bool isPollingOnBlanks() const noexcept { return timer.isOnBlanks(); }
    int getDragWireSource() const noexcept { return dragWireSource; }
    int getHighlightedThumbnail() const noexcept { return highlightedThumbnail; }
    bool isParameterChangePending() const noexcept { return parameterChangedPending.load(); }

    static constexpr const char* patternEditsTitle = "Unsaved Pattern Edits";
    static constexpr const char* discardMessage = "You have unsaved pattern edits.\nDiscard them and continue?";
    static constexpr const char* saveMessage = "You have unsaved pattern edits.\nSave before continuing?";
    static constexpr const char* editNotSavedTitle = "Pattern Edit Not Saved";
    static constexpr const char* editNotSavedMessage =
        "The pattern edit could not be saved because the patterns were replaced by a preset or project load.";

private:
    void wireCallbacks();
    void clearCallbacks();

    // Callback reactions.
    void onPatternPanelLayoutChanged();
    void onPatternPresetRefresh();
    void onPatternEdited();
    void onSequencerChanged();
    void onBrowserButton();
    void onHeaderUpdateBadge();
    void onBrowserClosed();
    void onBrowserPresetLoaded();
    void onBrowserLibraryChanged();
    void onSelectorWireTargetChanged (std::optional<juce::Point<float>> anchor);
    void onSequencerWireTargetChanged (std::optional<juce::Point<float>> anchor);
    void onModalVisibilityChanged (bool visible);
    void onUndoHistoryChanged();
    void applyThemeChange();

    // Continuations.
    void openBrowser();
    void loadInitPreset();

    void answerSavePrompt (int result, const std::function<void()>& continuation);
    void showEditNotSaved();
    void updateUndoRedoEnablement();
    void flushParameterHistory();
    void refreshAfterUndoOrRedo();
    juce::Point<float> toEditorPoint (juce::Point<float> screenPoint) const;
    bool isSequencerOn() const;
    float parameterValue (const char* id, float fallback) const;
    // A slot 0..31 from a normalised slot parameter.
    static int slotOf (float normalisedValue);
    void clearAllPlayheads();
    juce::int64 computeSequencerStateKey() const;
    void setTimerRate (int hz);
    // Counts this editor among those that show its processor's stereo capture
    // while it shows, and lets the capture run while any of them does.
    void followShowing();

    static std::atomic<int> instanceCount;
    static std::atomic<EditorComponent*> mostRecentlyActive;

    bool countedShowing = false;

    // 1: flags set by notifications from any thread.
    std::atomic<bool> stateChangedPending { false };
    std::atomic<bool> libraryRefreshPending { false };

    // 2-17: the processor and the blocks, built in this order and destroyed in reverse.
    TrellumAudioProcessor& processor;
    PluginHeader header;
    ToolbarButtons toolbar;
    FrequencyVisualizer stereoDisplay;
    PatternController patternController;
    SequencerController sequencerController;
    SidechainBlock sidechainBlock;
    BypassBlock bypassBlock;
    BypassScrim bypassScrim;
    GlobalBlock globalBlock;
    DebugOverlay debugOverlay;
    DragWireOverlay dragWire;
    EmbeddedModal modal;
    bool destroying = false;
    HoverInfoPanel hoverPanel;
    HoverInfoController hoverController { hoverPanel, *this };
    PresetBrowser presetBrowser;
    CustomLookAndFeel lookAndFeel;

    // 19: view state.
    bool browserOpen = false;
    bool playheadsLive = false;
    bool stepHighlightPlaying = false;
    int highlightedThumbnail = -1;
    bool thumbnailClearPending = false;
    int timerHz = 30;
    double lastVisualiserMs = 0.0;
    double lastBrowserPollMs = 0.0;
    juce::int64 sequencerStateKey = 0;
    int lastLiveChangeCount = 0;
    int lastLibraryRevision = 0;
    juce::uint32 lastIdentityRevision = 0;
    bool audioRunning = false;
    std::atomic<bool> parameterChangedPending { true };
    // A parameter that presets carry changed: the edited mark is compared again.
    std::atomic<bool> editedCheckPending { false };
    // By the processor's parameter index: whether presets carry the parameter.
    // Bypass, ducking, limiter and live shuffle are the session's, not the preset's.
    std::array<bool, ParameterIds::numParameters> presetParameterAt {};

    // 20: the information modal, the hover-help setting and the update check.
    UpdateChecker updateChecker;
    InfoModalController infoModal { modal, header, hoverController, updateChecker };

    // 21-22.
    int dragWireSource = noWire;
    NetworkJobPool networkPool;

    // Runs from the end of construction to the start of destruction.
    FramePacer timer { [this] { timerCallback(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorComponent)
};
