#pragma once

#include "Patterns/PatternNodeFormat.h"
#include "Presets/FavoritesFile.h"
#include "Presets/PresetInfo.h"
#include "Presets/PresetSource.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

// The preset store of one plug-in instance: the preset list (factory, pack and
// user presets), factory preset states, the current preset identity, preset
// files and the favourites. Called from the message thread and from the host's
// state save and restore, possibly on another thread, so every operation holds
// the store's lock; the audio thread never calls it.
class PresetManager
{
public:
    // Copies the factory catalogue's columns and reads the favourites file.
    PresetManager();

    // The identity of the preset the processor runs.
    struct CurrentPreset
    {
        juce::String name;
        PresetSource source = PresetSource::factory;
        int index = -1;
        juce::String id;
        juce::String displayId;
        juce::String file; // the preset file; empty for factory presets and when not known
    };

    //==============================================================================
    // Factory presets first (in display order), then pack presets, then user
    // presets; cached until a save or delete through this store. A rebuild
    // walks the folders but reads only new and changed files (PresetScanCache),
    // and holds the store's lock only to take and store the result. A caller
    // that comes while another thread rebuilds the same list waits for that
    // one rather than walking the folders a second time.
    juce::Array<PresetInfo> getAllPresets();
    void invalidatePresetList();
    // Whether getAllPresets would answer from its cache.
    bool isPresetListCached() const;

    // The same list as far as it is known without touching the disk: the cached
    // list, else the factory presets followed by the listings that the last
    // scans of the folders gave in this process (by any instance). False when
    // a folder's listing was not known (its presets are missing then).
    bool getKnownPresets (juce::Array<PresetInfo>& list);

    // The factory presets, then the current preset's entry when it is a pack or
    // user preset in its folder's last known listing; no disk access.
    juce::Array<PresetInfo> getFactoryPresetsAndCurrent();

    // found: in the folder's listing; named: in the one file that a user
    // preset of that name is saved in, its place in the listing not known yet;
    // missing: not in the folder; unknown: not found without walking the folder.
    enum class Lookup { found, named, missing, unknown };
    // The pack or user preset with this id in the folder's last known listing,
    // without walking a large folder: before any scan of the folder in this
    // process, from a scan when the folder holds few files, else from the file
    // a user preset of this name is saved in. Among several files holding the
    // id, the one with this name and index.
    Lookup findKnownPreset (PresetSource source, const juce::String& id, const juce::String& name, int index,
                            PresetInfo& entry) const;

    // A current pack or user preset taken from a state without its place in
    // the list: the next list rebuild looks it up, takes the name, index,
    // display id and file of its entry, and makes the first factory preset
    // ("Default") current when the preset is gone.
    void markCurrentPresetUnverified();
    bool isCurrentPresetUnverified() const;
    // Counts the changes of the current preset that a list rebuild made.
    juce::uint32 getIdentityRevision() const noexcept { return identityRevision.load(); }

    // Deletes a preset file below the presets folder; false, with nothing
    // changed, for a missing file, a folder or a path outside the presets folder.
    bool deletePresetFile (const juce::File& file);

    //==============================================================================
    // Stores the display id trimmed, everything else as given. The file tells
    // apart presets that share an id.
    void setCurrentPreset (const juce::String& name, PresetSource source, int index,
                           const juce::String& id, const juce::String& displayId, const juce::String& file = {});
    CurrentPreset getCurrentPreset() const;
    juce::String getCurrentName() const;
    PresetSource getCurrentSource() const;
    int getCurrentIndex() const;
    juce::String getCurrentId() const;
    juce::String getCurrentDisplayId() const;

    //==============================================================================
    // Re-copies the catalogue's names, ids, display ids, display orders and tags.
    void refreshFactoryPresets();
    // Invalid tree for an index outside the catalogue.
    juce::ValueTree getFactoryPresetState (int index) const;
    // What a load of the factory preset reads, apart (see FactoryPresetCatalogue):
    // its state without the pattern library, and its patterns, shared. An
    // invalid tree and null for an index outside the catalogue.
    juce::ValueTree getFactoryPresetSettings (int index) const;
    std::shared_ptr<const PatternNodeFormat::LibraryPatterns> getFactoryPresetPatterns (int index) const;
    // First catalogue index with exactly this id; -1 when none or empty.
    int indexOfFactoryPreset (const juce::String& id) const;
    // "Unknown" for an index outside the catalogue.
    juce::String getFactoryPresetName (int index) const;
    int getNumFactoryPresets() const;
    juce::StringArray getFactoryNames() const;

    //==============================================================================
    // Where a save of this name into this pack writes ("User" or an empty pack:
    // the user folder). Creates nothing.
    juce::File getPresetFile (const juce::String& name, const juce::String& pack) const;

    // Write the state as a preset file; false when nothing was written.
    bool saveUserPreset (const juce::String& name, const juce::ValueTree& state);
    bool savePresetToPack (const juce::String& name, const juce::String& pack, const juce::ValueTree& state);
    // Writes the state over an existing preset file, directly in the user folder
    // or in a pack folder, as a preset of that folder: the file of a preset
    // saved again, whatever its file name.
    bool savePresetOver (const juce::File& file, const juce::String& name, const juce::ValueTree& state);

    // Read a preset file into tree, canonicalised; false when the file is refused.
    // A user file in a legacy or unnormalised form is rewritten in canonical form.
    bool readUserPresetFile (const juce::File& file, juce::ValueTree& tree);
    bool readPackPresetFile (const juce::File& file, juce::ValueTree& tree) const;

    // The presets of the user folder, or of the packs folder, that file lies
    // in (or would), as far as known without walking the packs folder: for the
    // browser's writes, on the message thread (listPresetsBeside).
    juce::Array<PresetInfo> getPresetsBeside (const juce::File& file) const;

    juce::Array<PresetInfo> scanPackPresets() const;
    juce::Array<PresetInfo> scanUserPresets() const;

    //==============================================================================
    // Favourites: ids trimmed; "factory.default" is never a favourite.
    bool isFavorite (const juce::String& id) const;
    // True when the list changed and was saved. When the file cannot be
    // written the list is left as it was and the answer is false.
    bool setFavorite (const juce::String& id, bool on);
    // Writes the list, first taking in what another instance changed in the
    // file since this one last read or wrote it. A file whose content cannot
    // be read or decoded is kept beside the new one (Platform::replaceKeepingOld),
    // and the ids recovered from it are kept in the list.
    bool saveFavorites();
    // The file that the last such write kept an unreadable favourites file
    // in, once (then invalid until another one is kept): for telling the user.
    juce::File takeSetAsideFavoritesFile();
    // Re-reads the file when forced or when it changed; true when the list changed.
    bool reloadFavorites (bool force);
    // The cleaned list in the state's comma-separated form (FavoritesFile::toStateText).
    juce::String getFavoritesCsv() const;
    // Adds the ids of a list in that form that are new, and saves when any were.
    // A list longer than the favourites file may be is ignored.
    void mergeFavoritesCsv (const juce::String& csv);
    juce::StringArray getFavorites() const;

private:
    // The pack folder and then the user folder, listed together.
    juce::Array<PresetInfo> scanBothPresetFolders() const;
    bool isFactoryIndex (int index) const;
    bool writeFavoritesLocked();
    void favoritesChanged();
    void verifyCurrentPresetLocked (const juce::Array<PresetInfo>& list);
    juce::Array<PresetInfo> buildFactoryEntriesLocked() const;

    mutable juce::CriticalSection lock;

    juce::Array<PresetInfo> allPresets;
    bool allPresetsValid = false;
    // Counts invalidations: a rebuild that ran while the list was invalidated
    // again does not become the cache.
    juce::uint64 listGeneration = 0;
    // Whether a rebuild is under way on some thread, and for which generation.
    bool rebuilding = false;
    juce::uint64 rebuildingGeneration = 0;
    juce::WaitableEvent rebuildFinished { true };
    bool currentUnverified = false;
    std::atomic<juce::uint32> identityRevision { 0 };

    juce::StringArray factoryNames;
    juce::StringArray factoryIds;
    juce::StringArray factoryDisplayIds;
    juce::Array<int> factoryDisplayOrders;
    juce::Array<bool> factorySequencerTags, factoryPanTags, factoryWidthTags,
                      factoryPitchTags, factoryTimeTags, factoryGrainTags;

    CurrentPreset current;

    juce::StringArray favorites;
    // The same ids, for isFavorite, which the browser asks once per row.
    FavoritesFile::IdSet favoriteSet;

    // The file as last read or written (existence, time, size and text, since
    // file times may have one-second resolution), and the ids it held: the base
    // of the merge with changes made by other instances.
    FavoritesFile::Snapshot favoritesSnapshot;
    juce::StringArray favoritesOnDisk;
    juce::File favoritesSetAside;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
