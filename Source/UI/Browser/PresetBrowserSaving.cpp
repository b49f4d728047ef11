#include "UI/Browser/PresetBrowser.h"

#include "Platform/FileStat.h"
#include "Presets/PresetFolders.h"
#include "Processor/TrellumAudioProcessor.h"
#include "Shared/ParameterIds.h"
#include "UI/Browser/PresetNameLimit.h"
#include "UI/Layout/EmbeddedModal.h"

namespace
{
    // Settings of the session, not of the sound: a preset never carries them.
    const char* const sessionOnlyKeys[] = {
        PresetKeys::favoritePresetIds,    ParameterIds::sidechainEnabled, ParameterIds::sidechainRate,
        ParameterIds::sidechainAmount,    ParameterIds::limiterEnabled,   ParameterIds::globalBypass,
        ParameterIds::sequencerLiveEnabled, StateKeys::sequencerShuffleBars, StateKeys::sequencerLockedSteps,
    };

    // The preset file of an entry; none for factory presets (and for a path that
    // is not absolute, which would name a file below the working folder).
    juce::File fileOf (const PresetInfo& entry)
    {
        return juce::File::isAbsolutePath (entry.file) ? juce::File (entry.file) : juce::File();
    }

    juce::String withoutOuterSeparators (juce::String pack)
    {
        while (pack.startsWithChar ('/') || pack.startsWithChar ('\\'))
            pack = pack.substring (1);
        while (pack.endsWithChar ('/') || pack.endsWithChar ('\\'))
            pack = pack.dropLastCharacters (1);

        return pack.isEmpty() ? juce::String (userPackName) : pack;
    }

    // A name read from a file may be as long as the file, and laying out a
    // question of a million characters stalls the editor for many seconds:
    // the question shows the name's first 100 characters, which tell any two
    // real presets apart.
    constexpr int maxQuotedChars = 100;

    juce::String quoted (const juce::String& text)
    {
        const auto shown = text.length() > maxQuotedChars ? limitPresetName (text, maxQuotedChars) + "..." : text;
        return "\"" + shown + "\"";
    }
}

//==============================================================================
void PresetBrowser::savePreset (bool saveAs)
{
    if (! hasCurrentPreset.load())
        return;

    if (! saveAs && currentPreset.source == PresetSource::user)
    {
        juce::Component::SafePointer<PresetBrowser> safe (this);
        savePresetChecked (currentPreset.name, currentPreset.pack, false, [safe] (bool ok)
        {
            if (safe != nullptr)
                safe->onSaveFinished (ok);
        });
        return;
    }

    showSavePresetDialog ({}, saveAs);
}

void PresetBrowser::showSavePresetDialog (const juce::String& initialName, bool saveAs)
{
    juce::Component::SafePointer<PresetBrowser> safe (this);
    showNameDialog ("Save Preset", "Preset name:", initialName, [safe, saveAs] (const juce::String& name)
    {
        if (safe != nullptr)
            safe->checkReservedNameAndSave (name, saveAs);
    }, "Preset");
}

void PresetBrowser::checkReservedNameAndSave (const juce::String& name, bool saveAs)
{
    if (name.isEmpty())
        return;

    for (const auto& factoryName : processor.getPresetManager().getFactoryNames())
    {
        if (name.equalsIgnoreCase (factoryName))
        {
            showNameReserved (name, saveAs);
            return;
        }
    }

    juce::Component::SafePointer<PresetBrowser> safe (this);
    savePresetChecked (name, userPackName, saveAs, [safe] (bool ok)
    {
        if (safe != nullptr)
            safe->onSaveFinished (ok);
    });
}

void PresetBrowser::showNameReserved (const juce::String& typedName, bool saveAs)
{
    if (modalHost == nullptr)
        return;

    EmbeddedModal::Options options;
    options.title = "Name Reserved";
    options.message = "That name belongs to a factory preset. Choose a different name.";
    options.buttons.add ({ "OK", 1, true, false });
    options.defaultResult = 1;
    options.cancelResult = 1;

    // However the alert closes, the save dialog comes back with the typed name.
    juce::Component::SafePointer<PresetBrowser> safe (this);
    modalHost->show (options, [safe, typedName, saveAs] (int, const juce::StringPairArray&)
    {
        if (safe != nullptr)
            safe->showSavePresetDialog (typedName, saveAs);
    });
}

void PresetBrowser::savePresetChecked (const juce::String& name, const juce::String& pack, bool saveAs,
                                       std::function<void (bool)> completion)
{
    const bool hasCurrent = hasCurrentPreset.load();

    // The current preset's own name and pack are written again as they stand,
    // even when longer than a typed one may be.
    const auto finalName = ! saveAs && hasCurrent && name == currentPreset.name ? name.trim()
                                                                                  : limitPresetName (name, presetNameMaxChars);
    if (finalName.isEmpty())
    {
        completion (false);
        return;
    }

    const bool keepId = ! saveAs && hasCurrent && currentPreset.source != PresetSource::factory
                        && currentPreset.id.isNotEmpty();
    const auto id = keepId ? currentPreset.id : juce::Uuid().toString();

    // The current preset's pack is its folders' names as they are on disk.
    const auto finalPack = ! saveAs && hasCurrent && pack == currentPreset.pack
                               ? pack
                               : withoutOuterSeparators (limitPresetName (pack, packNameMaxChars));

    // The current preset saved again under its own name goes into its own file,
    // whatever that file is called (copied in, or named by an older version):
    // a file named after the preset would be a second file with its id.
    const auto currentFile = hasCurrent ? fileOf (currentPreset) : juce::File();
    if (keepId && ! saveAs && name == currentPreset.name && pack == currentPreset.pack && Platform::isExistingFile (currentFile))
    {
        completion (writePreset (finalName, id, finalPack, currentFile));
        return;
    }

    // Is there a preset of that name already, or a file in the way? The file
    // that would be replaced decides, and with it the id it holds.
    auto& store = processor.getPresetManager();
    const auto target = store.getPresetFile (finalName, finalPack);
    const auto candidates = store.getPresetsBeside (target);

    const PresetInfo* existing = nullptr;
    for (const auto& entry : candidates)
        if (existing == nullptr && Platform::isExistingFile (fileOf (entry)) && fileOf (entry) == target)
            existing = &entry;
    for (const auto& entry : candidates)
        if (existing == nullptr && entry.name == finalName && entry.pack == finalPack)
            existing = &entry;

    auto existingFile = existing != nullptr ? fileOf (*existing) : juce::File();
    const auto existingId = existing != nullptr ? existing->id : juce::String();

    if (! Platform::isExistingFile (existingFile) && Platform::isExistingFile (target))
        existingFile = target;

    // Only the current preset's own file is written without a question: another
    // file may hold the same id (a user preset saved from a pack preset keeps
    // its id) and still be another preset.
    const bool samePreset = keepId && Platform::isExistingFile (currentFile) && currentFile == target;

    // No two files of a kind share an id, or each would stand for the other.
    // The current preset's file does not count: a rename removes it.
    const auto unsharedId = [&candidates, target, currentFile] (const juce::String& wanted)
    {
        for (const auto& entry : candidates)
        {
            const auto file = fileOf (entry);
            if (entry.id == wanted && Platform::isExistingFile (file) && file != target && file != currentFile)
                return juce::Uuid().toString();
        }
        return wanted;
    };

    if (! Platform::isExistingFile (existingFile) || samePreset)
    {
        completion (writePreset (finalName, unsharedId (id), finalPack));
        return;
    }

    // A replaced preset keeps its identity, and with it its star.
    const auto replacingId = unsharedId (existingId.isNotEmpty() ? existingId : id);
    juce::Component::SafePointer<PresetBrowser> safe (this);

    showConfirm ("Overwrite Preset",
                 "A preset named " + quoted (finalName) + " already exists in " + quoted (finalPack) + ". Replace it?",
                 [safe, finalName, replacingId, finalPack, completion = std::move (completion)] (bool ok)
                 {
                     if (ok && safe != nullptr)
                         completion (safe->writePreset (finalName, replacingId, finalPack));
                 });
}

bool PresetBrowser::writePreset (const juce::String& name, const juce::String& id, const juce::String& pack,
                                 const juce::File& over)
{
    auto state = processor.createStateTree();
    for (const auto* key : sessionOnlyKeys)
        state.removeProperty (key, nullptr);

    state.setProperty (PresetKeys::presetId, id, nullptr);
    state.setProperty (PresetKeys::presetDisplayId, juce::String(), nullptr);
    state.setProperty (PresetKeys::presetDisplayOrder, -1, nullptr);
    state.setProperty (PresetKeys::presetPack, pack, nullptr);

    auto& store = processor.getPresetManager();
    const bool toUser = pack == userPackName;
    const bool saved = over != juce::File() ? store.savePresetOver (over, name, state)
                                            : (toUser ? store.saveUserPreset (name, state) : store.savePresetToPack (name, pack, state));
    if (! saved)
        return false;

    // The written preset as the store lists it, so that its index and file are the store's.
    const auto target = over != juce::File() ? over : store.getPresetFile (name, pack);
    const auto written = store.getPresetsBeside (target);
    const PresetInfo* found = nullptr;

    for (const auto& entry : written)
    {
        if (entry.id == id && fileOf (entry) == target)
        {
            found = &entry;
            break;
        }
    }

    if (found == nullptr)
        for (const auto& entry : written)
            if (entry.id == id && found == nullptr)
                found = &entry;

    if (found == nullptr)
    {
        currentPreset = PresetInfo();
        hasCurrentPreset.exchange (false);
        return false;
    }

    currentPreset = *found;
    hasCurrentPreset.exchange (true);
    store.setCurrentPreset (name, found->source, found->index, id, found->displayId, found->file);
    processor.getPatternLibrary().markAllSaved();
    captureBaseline (nullptr);
    updateEditedFlag (createLiveState());
    return true;
}

void PresetBrowser::onSaveFinished (bool ok)
{
    if (! ok)
    {
        showAlert ("Save Failed", "Could not save the preset. Check file permissions and try again.");
        return;
    }

    showOwnWrite();
    syncToProcessorPreset();
}

//==============================================================================
void PresetBrowser::renameCurrentPreset()
{
    if (! hasCurrentPreset.load())
        return;

    if (currentPreset.source == PresetSource::factory)
    {
        savePreset (true);
        return;
    }

    const auto oldFile = fileOf (currentPreset);
    juce::Component::SafePointer<PresetBrowser> safe (this);
    showNameDialog ("Rename Preset", "New preset name:", currentPreset.name, [safe, oldFile] (const juce::String& name)
    {
        if (safe != nullptr)
            safe->renameNameEntered (name, oldFile);
    }, "Name");
}

void PresetBrowser::renameNameEntered (const juce::String& newName, const juce::File& oldFile)
{
    // A change of letter case is a new name.
    if (newName.isEmpty() || newName == currentPreset.name)
        return;

    juce::Component::SafePointer<PresetBrowser> safe (this);
    savePresetChecked (newName, currentPreset.pack, false, [safe, oldFile] (bool ok)
    {
        if (safe != nullptr)
            safe->renameFinished (ok, oldFile);
    });
}

void PresetBrowser::renameFinished (bool ok, const juce::File& oldFile)
{
    if (! ok)
    {
        showAlert ("Rename Failed", "Could not rename the preset. Check file permissions and try again.");
        return;
    }

    const auto newFile = hasCurrentPreset.load() ? fileOf (currentPreset) : juce::File();

    // The new name may have been written into the old file itself (a name that
    // maps to the same file name): then there is nothing to remove.
    const bool rewroteOldFile = Platform::isExistingFile (oldFile) && Platform::isExistingFile (newFile) && newFile == oldFile;

    if (! rewroteOldFile && Platform::isExistingFile (oldFile) && ! processor.getPresetManager().deletePresetFile (oldFile))
        showAlert ("Rename Failed", "The preset was saved under the new name, but the old file could not be removed. "
                                    "Delete it manually to avoid a duplicate.");

    showOwnWrite();
    syncToProcessorPreset();
}

//==============================================================================
void PresetBrowser::deleteCurrentPreset()
{
    if (! hasCurrentPreset.load() || currentPreset.source == PresetSource::factory)
        return;

    // The file named in the question is the one removed, whatever becomes
    // current while the question is open.
    const auto file = fileOf (currentPreset);
    const juce::String kind = currentPreset.source == PresetSource::user ? "user" : "pack";
    juce::Component::SafePointer<PresetBrowser> safe (this);

    showConfirm ("Delete Preset", "Delete " + kind + " preset " + quoted (currentPreset.name) + "?", [safe, file] (bool ok)
    {
        if (safe != nullptr)
            safe->deleteConfirmed (ok, file);
    });
}

void PresetBrowser::deleteConfirmed (bool ok, const juce::File& file)
{
    if (! ok)
        return;

    if (! processor.getPresetManager().deletePresetFile (file))
    {
        showAlert ("Delete Failed", "Could not delete the preset. Check file permissions and try again.");
        return;
    }

    // The list drops the deleted row even when the fallback load fails; the
    // browser then has no current preset rather than one whose file is gone.
    const bool loaded = loadIntoProcessor (makeFactoryEntry (0));
    showOwnWrite();
    syncToProcessorPreset();

    if (loaded && onPatternLibraryChanged != nullptr)
        onPatternLibraryChanged();
}
