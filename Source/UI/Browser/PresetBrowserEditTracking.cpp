#include "UI/Browser/PresetBrowser.h"

#include "Patterns/VolumePattern.h"
#include "Platform/FileStat.h"
#include "Presets/PresetFolders.h"
#include "Processor/TrellumAudioProcessor.h"
#include "Shared/ParameterIds.h"
#include "UI/Browser/ComparablePresetState.h"
#include "UI/Browser/PresetIdentity.h"
#include "UI/Browser/PresetStateTags.h"

namespace
{
    // Pattern nodes of a preset file are written back through the pattern model,
    // so the baseline holds them in the form the processor's state does; what
    // the model does not write stays as read.
    void normaliseStoredPatterns (juce::ValueTree& state)
    {
        for (auto node : state.getChildWithName (PatternNodeKeys::libraryType))
        {
            const auto pattern = VolumePattern::fromValueTree (node);
            if (! pattern.isValid())
                continue;

            const auto written = pattern.toValueTree();
            for (int i = 0; i < written.getNumProperties(); ++i)
            {
                const auto key = written.getPropertyName (i);
                node.setProperty (key, written.getProperty (key), nullptr);
            }
        }
    }
}

//==============================================================================
juce::ValueTree PresetBrowser::createLiveState() const
{
    // The state as the plug-in saves it: unsaved pattern edits included, so an
    // edit that is not yet saved into its slot still counts as an edit.
    auto state = processor.createStateTree();
    if (auto pending = processor.writePendingEdits(); pending.isValid())
        state.appendChild (pending, nullptr);
    return state;
}

void PresetBrowser::captureBaseline (const juce::ValueTree* state)
{
    baselineFile = {};
    baselineFallback = {};

    if (! hasCurrentPreset.load())
    {
        baselineState = {};
        baselineComparable = {};
        return;
    }

    auto& store = processor.getPresetManager();
    juce::ValueTree stored;
    bool read = false;

    if (currentPreset.source == PresetSource::factory)
    {
        stored = store.getFactoryPresetState (currentPreset.index);
        read = stored.isValid();
    }
    else
    {
        const juce::File file (currentPreset.file);
        if (currentPreset.file.isNotEmpty() && Platform::isExistingFile (file))
        {
            read = currentPreset.source == PresetSource::pack ? store.readPackPresetFile (file, stored)
                                                              : store.readUserPresetFile (file, stored);
            read = read && stored.isValid();
        }

        if (read)
            normaliseStoredPatterns (stored);
    }

    if (read)
        baselineState = stored;
    else
        baselineState = state != nullptr ? *state : createLiveState();

    baselineComparable = makeComparableState (baselineState);
}

void PresetBrowser::captureBaselineInBackground (const juce::ValueTree& state)
{
    if (! hasCurrentPreset.load() || currentPreset.source == PresetSource::factory || currentPreset.file.isEmpty())
    {
        captureBaseline (&state);
        return;
    }

    // Until the file is read the edited mark stands as it is.
    baselineState = {};
    baselineComparable = {};
    baselineFile = currentPreset.file;
    baselineFallback = state;
    baselineReader->request (currentPreset);
}

void PresetBrowser::adoptReadBaseline (const juce::String& file, juce::ValueTree stored)
{
    if (baselineFile.isEmpty() || file != baselineFile)
        return;

    if (stored.isValid())
        normaliseStoredPatterns (stored);

    baselineState = stored.isValid() ? stored : baselineFallback;
    baselineComparable = makeComparableState (baselineState);
    baselineFile = {};
    baselineFallback = {};
    updateEditedFlag (createLiveState());
}

bool PresetBrowser::differsFromBaseline (const juce::ValueTree& state)
{
    if (! hasCurrentPreset.load() || ! baselineState.isValid())
        return false;

    if (! baselineComparable.isValid())
        baselineComparable = makeComparableState (baselineState);

    return ! comparableStatesMatch (makeComparableState (state), baselineComparable);
}

void PresetBrowser::updateEditedFlag (const juce::ValueTree& state)
{
    if (baselineFile.isNotEmpty())
        return;

    const bool wasEdited = currentPresetEdited.load();
    bool edited = differsFromBaseline (state);

    // A mark since the last comparison may stand for a change that the caller's
    // state predates: only a state taken after the mark was seen may clear it.
    if (! edited && markSinceComparison.exchange (false))
        edited = differsFromBaseline (createLiveState());

    currentPresetEdited.store (edited);

    // A mark that arrived during the comparison stands until the next one.
    if (! edited && markSinceComparison.load())
    {
        edited = true;
        currentPresetEdited.store (true);
    }

    if (edited == wasEdited)
        return;

    if (isShowing())
    {
        presetList.updateContent();
        repaintRow (currentRow);
    }

    if (onPresetStateChanged != nullptr)
        onPresetStateChanged();
}

void PresetBrowser::rebaselineAfterLoad (bool adoptLiveState)
{
    baselineFile = {};
    baselineFallback = {};

    if (adoptLiveState || currentPreset.source != PresetSource::factory)
    {
        const auto live = createLiveState();
        updateCurrentPresetTags (live);

        if (adoptLiveState)
        {
            baselineState = live;
            baselineComparable = makeComparableState (live);
        }
        else
        {
            captureBaseline (&live);
        }

        updateEditedFlag (live);

        if (onPresetStateChanged != nullptr)
            onPresetStateChanged();
        if (onPatternLibraryChanged != nullptr)
            onPatternLibraryChanged();

        if (adoptLiveState)
        {
            // The hooks may have changed the processor: what it runs now is the baseline.
            const auto settled = createLiveState();
            baselineState = settled;
            baselineComparable = makeComparableState (settled);
            updateEditedFlag (settled);
        }
        return;
    }

    baselineState = processor.getPresetManager().getFactoryPresetState (currentPreset.index);
    baselineComparable = {};
    currentPresetEdited.store (false);

    if (onPatternLibraryChanged != nullptr)
        onPatternLibraryChanged();
}

void PresetBrowser::markCurrentPresetEdited()
{
    if (! hasCurrentPreset.load())
        return;

    markSinceComparison.store (true);
    if (currentPresetEdited.exchange (true))
        return;

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr)
        return;

    // Host automation reaches this on the audio thread: touch no component there.
    if (! messageManager->isThisTheMessageThread())
    {
        editedMarkUpdate.triggerAsyncUpdate();
        return;
    }

    if (isShowing())
        repaintRow (currentRow);
}

void PresetBrowser::deliverEditedMark()
{
    if (! currentPresetEdited.load())
        return;

    if (isShowing())
        repaintRow (currentRow);

    if (onPresetStateChanged != nullptr)
        onPresetStateChanged();
}

void PresetBrowser::refreshFromProcessorState()
{
    const auto storeCurrent = processor.getPresetManager().getCurrentPreset();

    if (storeCurrent.id.isNotEmpty()
        && (! hasCurrentPreset.load() || storeCurrent.source != currentPreset.source || storeCurrent.id != currentPreset.id
            || (storeCurrent.file.isNotEmpty() && ! isSamePresetFile (storeCurrent.file, currentPreset.file))))
    {
        syncToProcessorPreset();
        return;
    }

    const auto live = createLiveState();
    updateCurrentPresetTags (live);
    updateEditedFlag (live);
}

void PresetBrowser::requestEditedCheck()
{
    editedCheck.request();
}

void PresetBrowser::checkEdited()
{
    if (isLoadSettled())
        refreshFromProcessorState();
}

void PresetBrowser::syncToProcessorPreset()
{
    const auto storeCurrent = processor.getPresetManager().getCurrentPreset();
    const bool same = hasCurrentPreset.load() && currentPreset.source == storeCurrent.source
                      && currentPreset.id == storeCurrent.id
                      && (storeCurrent.file.isEmpty() || isSamePresetFile (currentPreset.file, storeCurrent.file));

    // The whole list decides which of several presets with this id is meant;
    // the row shows it only when the filters let it through.
    const auto index = findPresetEntry (allPresets, storeCurrent.source, storeCurrent.id, storeCurrent.file,
                                        storeCurrent.name, storeCurrent.index);

    // A pack or user preset that the list does not hold yet (it has not
    // arrived, or the store has yet to look the preset up in it) is shown as
    // the store names it until it does.
    const bool provisional = index < 0 && storeCurrent.id.isNotEmpty() && storeCurrent.source != PresetSource::factory
                             && (! listIsWhole || processor.getPresetManager().isCurrentPresetUnverified());

    hasCurrentPreset.exchange (index >= 0 || provisional);
    if (index >= 0)
        currentPreset = allPresets[index];
    else if (provisional)
        currentPreset = PresetInfo (storeCurrent.name, storeCurrent.source == PresetSource::user ? userPackName : "",
                                    storeCurrent.source, storeCurrent.index, storeCurrent.file, storeCurrent.id,
                                    storeCurrent.displayId, -1, false, false, false, false, false, false, {}, {});

    currentRow = index >= 0 ? findVisibleRow (currentPreset) : -1;

    applyFilters();

    const auto live = createLiveState();
    currentPresetTags = hasCurrentPreset.load() ? computePresetTags (live) : PresetTags();

    if (! adoptLiveStateAsBaseline && (! same || (! baselineState.isValid() && baselineFile.isEmpty())))
        captureBaselineInBackground (live);

    updateEditedFlag (live);
    refreshList();

    if (onPresetStateChanged != nullptr)
        onPresetStateChanged();
}

//==============================================================================
void PresetBrowser::updateCurrentPresetTags (const juce::ValueTree& state)
{
    currentPresetTags = hasCurrentPreset.load() ? computePresetTags (state) : PresetTags();
}

void PresetBrowser::copyTagsFromCurrentPreset()
{
    currentPresetTags = hasCurrentPreset.load() ? currentPreset.tags : PresetTags();
}
