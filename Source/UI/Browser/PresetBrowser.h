#pragma once

#include "Presets/PresetFolderWatch.h"
#include "Presets/PresetInfo.h"
#include "UI/Browser/BrowserFilterColumn.h"
#include "UI/Browser/BrowserSourceSwitch.h"
#include "UI/Browser/PresetListLoader.h"
#include "UI/Browser/PresetStateReader.h"
#include "UI/Browser/ThrottledCheck.h"
#include "UI/Theme/DebugRectProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class EmbeddedModal;
class TrellumAudioProcessor;

// The panel in which the user browses the presets of the processor's store and
// acts on them: a header with its buttons, the source switch and filter column
// on the left, the search field and the preset list on the right. It tracks the
// preset the processor runs and marks it " (edited)" when the processor's state
// differs from the preset as stored.
//
// Message thread only, except markCurrentPresetEdited, which host automation
// may reach on the audio thread.
//
// The code is split by concern: PresetBrowser.cpp (panel, rows, mouse),
// PresetBrowserList.cpp (filters, refresh, hover, tooltips),
// PresetBrowserEditTracking.cpp (baseline and edited mark), PresetBrowserSearch.cpp
// (search field), PresetBrowserDialogs.cpp (alerts, confirmations, name prompts),
// PresetBrowserLoading.cpp (loads and favourites), PresetBrowserSaving.cpp (save,
// rename, delete).
class PresetBrowser : public juce::Component,
                      public juce::ListBoxModel,
                      public DebugRectProvider
{
public:
    // The search field: a text editor with a magnifier icon, a placeholder and a
    // Clear button at its right end while it holds text.
    class SearchTextEditor : public juce::TextEditor
    {
    public:
        SearchTextEditor();

        void mouseMove (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void paintOverChildren (juce::Graphics& g) override;

        // Empty while the field holds no text.
        juce::Rectangle<int> getClearButtonBounds() const;
        // Reserves the Clear button's 44 pixels on the right while there is text.
        void updateClearButtonSpace();
        bool isClearHovered() const noexcept { return clearHovered; }

    private:
        bool clearHovered = false;
    };

    enum class HeaderButton
    {
        close,
        random,
        save,
        saveAs,
        rename,
        remove
    };

    explicit PresetBrowser (TrellumAudioProcessor& processor);
    ~PresetBrowser() override;

    // Hooks set by the editor.
    std::function<void()> onPatternLibraryChanged; // a loaded preset has settled
    std::function<void()> onPresetStateChanged;    // the edited mark or the current preset changed
    std::function<void()> onClose;                 // Close, or a load asked to close the browser

    // The editor's modal layer; set by the editor right after construction.
    EmbeddedModal* modalHost = nullptr;
    // Set by the editor just before Init: the next load makes the live state the baseline.
    bool adoptLiveStateAsBaseline = false;

    // Read by the editor for its preset label, from any thread.
    std::atomic<bool> hasCurrentPreset { false };
    std::atomic<bool> currentPresetEdited { false };
    // Set with every mark, taken by each comparison: a mark the comparison's
    // state may not hold yet.
    std::atomic<bool> markSinceComparison { false };

    //==============================================================================
    // Entry points for the editor.

    // Takes the store's list (rescanning the folders when files changed on disk)
    // and refreshes the panel, on the calling thread.
    void reloadPresetList();
    // The same, but only when the list's signature changed; true when it did.
    bool refreshPresetListIfChanged();
    // The same as refreshPresetListIfChanged, but without touching the disk on
    // the message thread: what the process knows of the folders shows at once,
    // then the folders are walked and new files read on the list loader's
    // thread, and its list is adopted on the message thread when that is done.
    // For opening the browser.
    void refreshPresetListInBackground();
    // Only the loader's part of that: for the periodic refresh, where the list
    // shown is already what the process knows, and signing a library of
    // thousands on the message thread again would stall it for tens of ms.
    void rescanPresetListInBackground();
    void applyThemeColours();

    // Quick mark after any parameter change or pattern edit; any thread. Off the
    // message thread it only sets the flag, and the repaint and the
    // onPresetStateChanged hook follow asynchronously on the message thread.
    void markCurrentPresetEdited();
    // Compares the processor's state with the baseline again.
    void refreshFromProcessorState();
    // The same, soon, for a change that may have brought the processor back to
    // the preset (undo, redo, a dropped pattern edit, a parameter change):
    // requests that come faster than one comparison every editedCheckIntervalMs
    // share one. Message thread.
    void requestEditedCheck();
    static constexpr double editedCheckIntervalMs = 50.0;
    // Compares a state the caller took from the processor with the baseline and
    // sets the edited mark. A mark set meanwhile on another thread is never lost:
    // the state handed in may predate the change behind it.
    void updateEditedFlag (const juce::ValueTree& state);
    // Adopts the store's current preset as the current preset. A user or
    // pack preset's file, which the edited mark is compared with, is read on
    // a thread of its own; the mark stands as it is until then.
    void syncToProcessorPreset();
    bool isReadingCurrentPresetFile() const noexcept { return baselineFile.isNotEmpty(); }

    // The toolbar's previous (-1) and next (+1): the neighbour of the current
    // preset among all presets, whatever the tab, filters and search; wraps at
    // both ends. Asks "Unsaved Changes" first when the current preset is edited.
    // Before the whole list has arrived, a step that leaves the factory presets
    // waits for it.
    void loadAdjacentPreset (int direction);
    // Whether the list holds every preset, not only the factory presets and
    // the current one that the browser starts with.
    bool hasWholeList() const noexcept { return listIsWhole; }
    // The toolbar's Init: the factory preset "factory.default" (catalogue entry 0
    // when that id is missing), behind the same question. The editor sets
    // adoptLiveStateAsBaseline first.
    void loadDefaultPreset();

    // For the editor's preset label.
    bool isCurrentPresetFavorite() const;
    // "User", "Factory" (factory and pack presets), or empty without a current preset.
    juce::String getCurrentSourceName() const;
    // The current preset's name with " (edited)" while edited; empty without one.
    juce::String getCurrentPresetDisplayName() const;

    //==============================================================================
    // The browser's questions, shown in modalHost (PresetBrowserDialogs.cpp).
    // Without a modal host an alert shows nothing, a confirmation answers false
    // and a name prompt an empty name, at once.

    // One "OK" button; Escape and Return both close it.
    void showAlert (const juce::String& title, const juce::String& message);
    // "Cancel" and "OK": true only for OK or Return.
    void showConfirm (const juce::String& title, const juce::String& message, std::function<void (bool)> answer);
    // One name field of at most 30 characters: the trimmed name for OK or Return,
    // an empty text otherwise.
    void showNameDialog (const juce::String& title, const juce::String& message, const juce::String& initialText,
                         std::function<void (const juce::String&)> answer, const juce::String& fieldLabel);

    //==============================================================================
    // State read by the editor and by tests.
    const PresetInfo& getCurrentPreset() const noexcept { return currentPreset; }
    const juce::Array<PresetInfo>& getAllPresets() const noexcept { return allPresets; }
    const juce::Array<PresetInfo>& getVisiblePresets() const noexcept { return visiblePresets; }
    int getCurrentRow() const noexcept { return currentRow; }
    int getKeyboardRow() const noexcept { return keyboardRow; }
    int getHoverRow() const noexcept { return hoverRow; }
    int getSourceFilter() const noexcept { return sourceFilter; }
    const juce::String& getTypeFilter() const noexcept { return typeFilter; }
    const juce::String& getGenreFilter() const noexcept { return genreFilter; }
    const PresetTags& getCurrentPresetTags() const noexcept { return currentPresetTags; }

    juce::ListBox& getPresetList() noexcept { return presetList; }
    // The search field exists only while the browser is visible (see showSearchField).
    SearchTextEditor* getSearchEditor() noexcept { return searchEditor.get(); }
    const juce::String& getSearchText() const noexcept { return searchText; }
    BrowserSourceSwitch& getSourceSwitch() noexcept { return *sourceSwitch; }
    BrowserFilterColumn& getFilterColumn() noexcept { return *filterColumn; }
    juce::Viewport& getFilterViewport() noexcept { return filterViewport; }
    juce::TextButton& getHeaderButton (HeaderButton which) noexcept;

    // The rectangle of a row in the list box's coordinates.
    juce::Rectangle<int> getRowBounds (int row) const;

    //==============================================================================
    // juce::Component
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // juce::ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
    void returnKeyPressed (int lastRowSelected) override;

    // DebugRectProvider
    void getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const override;

protected:
    // Every load of a preset into the processor passes here. Overridden only
    // where a load must fail that cannot fail with the real catalogue.
    virtual bool loadIntoProcessor (const PresetInfo& entry);

private:
    // Delivers, on the message thread, a mark set on another thread.
    class EditedMarkUpdate : public juce::AsyncUpdater
    {
    public:
        explicit EditedMarkUpdate (PresetBrowser& b) : browser (b) {}
        void handleAsyncUpdate() override { browser.deliverEditedMark(); }

    private:
        PresetBrowser& browser;
    };

    //==============================================================================
    // Panel (PresetBrowser.cpp)
    void initialiseComponents();
    void configureButton (juce::TextButton& button, const juce::String& text, const juce::String& tooltip,
                          std::function<void()> action);
    void layoutFilterColumn();
    juce::Array<PresetInfo> takeStoreList();
    void adoptList (const juce::Array<PresetInfo>& list, const juce::String& signature, bool whole = true);
    void adoptKnownList();
    // After a save, rename or delete through the store: the list as the store
    // knows it at once (its listings take in its own writes), then a rescan
    // on the loader's thread. The message thread walks no folder.
    void showOwnWrite();
    void adoptLoadedList (const PresetListLoader::Result& loaded);
    // Syncs to the store's current preset when the store has changed it (a
    // restored preset put in its place by the list).
    void followStoreIdentity();
    void wholeListArrived();
    void scrollSelectedRowIntoView();
    void repaintRow (int row);

    // List (PresetBrowserList.cpp)
    void applyFilters();
    void rebuildFilterColumn();
    juce::String getFilterCaption() const;
    void refreshList();
    void updateButtonCursors();
    void updateHover (std::optional<juce::Point<int>> pointer = std::nullopt);
    int getRowUnderMouse (const juce::ListBox& list) const;
    void updateListMouseCursor();
    void updateListTooltip();
    juce::String buildListSignature (const juce::Array<PresetInfo>& entries) const;
    int findVisibleRow (const PresetInfo& entry) const;
    bool isFavorite (const juce::String& id) const;
    void sourceSwitchChanged (const juce::String& text);
    void filterColumnSelected (BrowserFilterColumn::Kind kind, const juce::String& value);

    // Edit tracking and tags (PresetBrowserEditTracking.cpp)
    juce::ValueTree createLiveState() const;
    void captureBaseline (const juce::ValueTree* state);
    // The same, with a user or pack preset's file read on the reader's thread.
    void captureBaselineInBackground (const juce::ValueTree& state);
    void adoptReadBaseline (const juce::String& file, juce::ValueTree stored);
    bool differsFromBaseline (const juce::ValueTree& state);
    void rebaselineAfterLoad (bool adoptLiveState);
    void deliverEditedMark();
    // The requested comparison; none while a load waits for its settled call,
    // which compares with the new preset itself.
    void checkEdited();
    bool isLoadSettled() const noexcept { return settledGeneration == loadGeneration; }
    void updateCurrentPresetTags (const juce::ValueTree& state);
    void copyTagsFromCurrentPreset();

    // Search field (PresetBrowserSearch.cpp)
    void showSearchField (bool shown);
    void applySearchFieldColours();
    void searchTextChanged();
    void searchEscapePressed();
    void searchReturnPressed();

    // Loading and favourites (PresetBrowserLoading.cpp)
    void requestLoadPreset (const PresetInfo& entry, bool closeAfterLoad, bool force);
    void onUnsavedChangesAnswered (const PresetInfo& entry, bool closeAfterLoad, bool ok);
    bool loadPreset (const PresetInfo& entry);
    static void loadSettledCallback (juce::Component::SafePointer<PresetBrowser> browser, juce::int64 generation,
                                     bool adoptLiveState);
    void showLoadFailed();
    bool toggleFavorite (int row);
    void loadRandomFactoryPreset();
    int indexOfPreset (const PresetInfo& entry) const;
    int adjacentPresetPosition() const;
    void walkPresets (int steps);
    void runPendingSteps();
    PresetInfo makeFactoryEntry (int catalogueIndex) const;

    // Save, rename and delete (PresetBrowserSaving.cpp)
    void savePreset (bool saveAs);
    void showSavePresetDialog (const juce::String& initialName, bool saveAs);
    void checkReservedNameAndSave (const juce::String& name, bool saveAs);
    void showNameReserved (const juce::String& typedName, bool saveAs);
    void savePresetChecked (const juce::String& name, const juce::String& pack, bool saveAs,
                            std::function<void (bool)> completion);
    // Into the file over when one is given, else into the file of the name and pack.
    bool writePreset (const juce::String& name, const juce::String& id, const juce::String& pack,
                      const juce::File& over = {});
    void onSaveFinished (bool ok);
    void renameCurrentPreset();
    void renameNameEntered (const juce::String& newName, const juce::File& oldFile);
    void renameFinished (bool ok, const juce::File& oldFile);
    void deleteCurrentPreset();
    void deleteConfirmed (bool ok, const juce::File& file);

    //==============================================================================
    TrellumAudioProcessor& processor;

    std::unique_ptr<BrowserSourceSwitch> sourceSwitch;
    std::unique_ptr<BrowserFilterColumn> filterColumn;
    juce::Viewport filterViewport;
    juce::ListBox presetList;
    std::unique_ptr<SearchTextEditor> searchEditor, retiredSearchEditor;
    juce::String searchText;
    juce::Rectangle<int> searchBounds;
    juce::TextButton closeButton, randomButton, saveButton, saveAsButton, renameButton, deleteButton;

    juce::Array<PresetInfo> allPresets;
    juce::Array<PresetInfo> visiblePresets;
    int sourceFilter = 0;   // 0 Factory, 1 Favorites, 2 User
    juce::String typeFilter;
    juce::String genreFilter;
    int keyboardRow = -1;
    int hoverRow = -1;
    juce::Point<int> lastMouse { -9999, -9999 };
    juce::String listSignature;
    bool listIsWhole = false;
    // Previous and Next pressed before the whole list arrived, summed.
    int pendingSteps = 0;

    PresetInfo currentPreset;
    int currentRow = -1;
    juce::int64 loadGeneration = 0;
    // The generation of the last load whose settled call rebaselined.
    juce::int64 settledGeneration = 0;
    PresetTags currentPresetTags;
    juce::ValueTree baselineState;
    juce::ValueTree baselineComparable;
    // While a preset's file is being read for the baseline: its path, and the
    // state that stands for it if it cannot be read.
    juce::String baselineFile;
    juce::ValueTree baselineFallback;

    // Notices preset files added, removed or changed on disk behind the store's back.
    PresetFolderWatch folderWatch;
    EditedMarkUpdate editedMarkUpdate { *this };
    ThrottledCheck editedCheck { [this] { checkEdited(); }, editedCheckIntervalMs };

    // Lists are numbered when their building begins; a list older than the one
    // shown is not adopted.
    std::atomic<juce::uint64> listTickets { 0 };
    juce::uint64 shownTicket = 0;
    // Last: their threads stop before anything they call back into goes.
    std::unique_ptr<PresetListLoader> listLoader;
    std::unique_ptr<PresetStateReader> baselineReader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
