#include "Presets/PresetManager.h"

#include "Platform/AtomicFileWrite.h"
#include "Platform/FileStat.h"
#include "Platform/SetAsideFile.h"
#include "Presets/FactoryPresetCatalogue.h"
#include "Presets/PresetFile.h"
#include "Presets/PresetFolders.h"
#include "Presets/PresetParameters.h"
#include "Presets/PresetScanCache.h"
#include "Presets/PresetScanner.h"
#include "Presets/PresetTags.h"
#include "Shared/ParameterIds.h"
#include "Shared/TreeEquivalence.h"

#include <algorithm>
#include <future>
#include <system_error>
#include <utility>

namespace
{
    template <typename Element>
    Element columnValue (const juce::Array<Element>& column, int index)
    {
        return juce::isPositiveAndBelow (index, column.size()) ? column.getUnchecked (index) : Element();
    }
}

PresetManager::PresetManager()
{
    refreshFactoryPresets();
    reloadFavorites (true);
}

//==============================================================================
juce::Array<PresetInfo> PresetManager::buildFactoryEntriesLocked() const
{
    auto& catalogue = getFactoryPresetCatalogue();
    juce::Array<PresetInfo> factory;

    for (int i = 0; i < factoryNames.size(); ++i)
    {
        const auto* record = i < (int) catalogue.presets.size() ? &catalogue.presets[(size_t) i] : nullptr;
        const auto pack = record != nullptr && record->pack.isNotEmpty() ? record->pack : juce::String ("Factory");
        const auto id = factoryIds[i];

        factory.add (PresetInfo (factoryNames[i], pack, PresetSource::factory, i, {}, id, factoryDisplayIds[i],
                                 columnValue (factoryDisplayOrders, i),
                                 columnValue (factorySequencerTags, i), columnValue (factoryPanTags, i),
                                 columnValue (factoryWidthTags, i), columnValue (factoryPitchTags, i),
                                 columnValue (factoryTimeTags, i), columnValue (factoryGrainTags, i),
                                 record != nullptr ? juce::String::fromUTF8 (record->description) : juce::String(),
                                 factoryPresetType (id)));
    }

    std::sort (factory.begin(), factory.end(), comparePresetInfoByDisplayOrder);
    return factory;
}

juce::Array<PresetInfo> PresetManager::getAllPresets()
{
    // How often a caller waiting for another thread's rebuild checks whether
    // its own thread is asked to stop.
    constexpr int stopCheckIntervalMs = 20;

    juce::Array<PresetInfo> list;
    juce::uint64 generation = 0;

    for (;;)
    {
        {
            const juce::ScopedLock sl (lock);
            if (allPresetsValid)
                return allPresets;

            if (! rebuilding || rebuildingGeneration != listGeneration)
            {
                list = buildFactoryEntriesLocked();
                generation = listGeneration;
                rebuilding = true;
                rebuildingGeneration = generation;
                rebuildFinished.reset();
                break;
            }
        }

        // Another thread is walking the folders for this very list (the
        // processor checking a restored preset while the editor's browser
        // asks for its list): its result becomes the cache. A thread asked to
        // stop leaves with an incomplete list, which its caller discards.
        if (PresetScanCache::stopRequested())
        {
            const juce::ScopedLock sl (lock);
            return buildFactoryEntriesLocked();
        }

        rebuildFinished.wait (stopCheckIntervalMs);
    }

    // The folders are walked without the lock: a host's state restore on
    // another thread must not wait for a scan. The two are scanned at once,
    // so that one's walk and listing, which run on one thread, overlap the
    // other's.
    list.addArray (scanBothPresetFolders());

    const juce::ScopedLock sl (lock);
    if (rebuilding && rebuildingGeneration == generation)
    {
        rebuilding = false;
        rebuildFinished.signal();
    }

    // A scan cut short by its thread's stop is incomplete: it is not kept.
    if (PresetScanCache::stopRequested())
        return list;

    verifyCurrentPresetLocked (list);

    if (generation == listGeneration)
    {
        allPresets = list;
        allPresetsValid = true;
    }

    return list;
}

bool PresetManager::isPresetListCached() const
{
    const juce::ScopedLock sl (lock);
    return allPresetsValid;
}

bool PresetManager::getKnownPresets (juce::Array<PresetInfo>& list)
{
    const juce::ScopedLock sl (lock);

    if (allPresetsValid)
    {
        list = allPresets;
        return true;
    }

    list = buildFactoryEntriesLocked();

    juce::Array<PresetInfo> packs, users;
    const bool packsKnown = findKnownPresetListing (getPacksFolder(), packs);
    const bool usersKnown = findKnownPresetListing (getUserPresetsFolder(), users);
    list.addArray (packs);
    list.addArray (users);
    return packsKnown && usersKnown;
}

juce::Array<PresetInfo> PresetManager::getFactoryPresetsAndCurrent()
{
    const juce::ScopedLock sl (lock);
    auto list = buildFactoryEntriesLocked();

    if (current.source != PresetSource::factory)
    {
        const auto folder = current.source == PresetSource::pack ? getPacksFolder() : getUserPresetsFolder();
        PresetInfo entry;
        bool found = false;
        if (PresetScanCache::getInstance().findInListing (folder, current.id, current.file, current.name, current.index, entry, found)
            && found)
            list.add (entry);
    }

    return list;
}

PresetManager::Lookup PresetManager::findKnownPreset (PresetSource source, const juce::String& id, const juce::String& name,
                                                      int index, PresetInfo& entry) const
{
    // Enough to scan on a host's thread well within a few milliseconds.
    constexpr int maxFilesScannedForLookup = 64;

    const bool packs = source == PresetSource::pack;
    const auto folder = packs ? getPacksFolder() : getUserPresetsFolder();

    bool found = false;
    if (PresetScanCache::getInstance().findInListing (folder, id, {}, name, index, entry, found))
        return found ? Lookup::found : Lookup::missing;

    juce::Array<PresetInfo> listing;
    if (scanSmallPresetFolder (folder, packs, maxFilesScannedForLookup, listing))
    {
        const auto position = findPresetEntry (listing, source, id, {}, name, index);
        if (position < 0)
            return Lookup::missing;

        entry = listing.getReference (position);
        return Lookup::found;
    }

    // A user preset is saved under its name: that one file says whether it is
    // still there, unless it was renamed since (a pack's folder is not known).
    if (! packs)
    {
        PresetInfo named;
        if (describeUserPresetFile (folder, getPresetFile (name, userPackName), named) && named.id == id)
        {
            named.index = index;
            entry = named;
            return Lookup::named;
        }
    }

    return Lookup::unknown;
}

void PresetManager::markCurrentPresetUnverified()
{
    const juce::ScopedLock sl (lock);
    currentUnverified = current.source != PresetSource::factory;
}

bool PresetManager::isCurrentPresetUnverified() const
{
    const juce::ScopedLock sl (lock);
    return currentUnverified;
}

void PresetManager::verifyCurrentPresetLocked (const juce::Array<PresetInfo>& list)
{
    if (! currentUnverified)
        return;

    currentUnverified = false;
    if (current.source == PresetSource::factory)
        return;

    // The state's name and index only choose among several files holding the
    // id; what the list says of the preset replaces them.
    const auto position = findPresetEntry (list, current.source, current.id, current.file, current.name, current.index);
    if (position >= 0)
    {
        const auto& entry = list.getReference (position);
        current = { entry.name, entry.source, entry.index, entry.id, entry.displayId.trim(), entry.file };
    }
    else
    {
        const auto first = factoryIds.isEmpty() ? juce::String() : factoryIds[0];
        const auto firstDisplayId = factoryDisplayIds.isEmpty() ? juce::String() : factoryDisplayIds[0];
        current = { "Default", PresetSource::factory, 0, first, firstDisplayId.trim(), {} };
    }

    ++identityRevision;
}

void PresetManager::invalidatePresetList()
{
    const juce::ScopedLock sl (lock);
    allPresets.clearQuick();
    allPresets.minimiseStorageOverheads();
    allPresetsValid = false;
    ++listGeneration;
}

bool PresetManager::deletePresetFile (const juce::File& file)
{
    const juce::ScopedLock sl (lock);

    if (file == juce::File() || ! Platform::isExistingFile (file) || ! file.isAChildOf (getPresetsFolder()))
        return false;

    if (! Platform::removeFile (file))
        return false;

    updateKnownPresetListing (getUserPresetsFolder(), false, file);
    updateKnownPresetListing (getPacksFolder(), true, file);
    invalidatePresetList();
    return true;
}

//==============================================================================
void PresetManager::setCurrentPreset (const juce::String& name, PresetSource source, int index,
                                      const juce::String& id, const juce::String& displayId, const juce::String& file)
{
    const juce::ScopedLock sl (lock);
    current.name = name;
    current.source = source;
    current.index = index;
    current.id = id;
    current.displayId = displayId.trim();
    current.file = file;
    currentUnverified = false;
}

PresetManager::CurrentPreset PresetManager::getCurrentPreset() const
{
    const juce::ScopedLock sl (lock);
    return current;
}

juce::String PresetManager::getCurrentName() const        { return getCurrentPreset().name; }
PresetSource PresetManager::getCurrentSource() const      { return getCurrentPreset().source; }
int PresetManager::getCurrentIndex() const                { return getCurrentPreset().index; }
juce::String PresetManager::getCurrentId() const          { return getCurrentPreset().id; }
juce::String PresetManager::getCurrentDisplayId() const   { return getCurrentPreset().displayId; }

//==============================================================================
void PresetManager::refreshFactoryPresets()
{
    auto& catalogue = getFactoryPresetCatalogue();

    const juce::ScopedLock sl (lock);
    factoryNames = catalogue.names;
    factoryIds = catalogue.ids;
    factoryDisplayIds = catalogue.displayIds;
    factoryDisplayOrders = catalogue.displayOrders;
    factorySequencerTags = catalogue.sequencerTags;
    factoryPanTags = catalogue.panTags;
    factoryWidthTags = catalogue.widthTags;
    factoryPitchTags = catalogue.pitchTags;
    factoryTimeTags = catalogue.timeTags;
    factoryGrainTags = catalogue.grainTags;
}

bool PresetManager::isFactoryIndex (int index) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (index, factoryNames.size());
}

juce::ValueTree PresetManager::getFactoryPresetState (int index) const
{
    if (! isFactoryIndex (index))
        return {};

    // The catalogue guards its own cache; building a state needs no store lock.
    return getFactoryPresetCatalogue().getPresetState (index);
}

juce::ValueTree PresetManager::getFactoryPresetSettings (int index) const
{
    return isFactoryIndex (index) ? getFactoryPresetCatalogue().getPresetSettings (index) : juce::ValueTree();
}

std::shared_ptr<const PatternNodeFormat::LibraryPatterns> PresetManager::getFactoryPresetPatterns (int index) const
{
    return isFactoryIndex (index) ? getFactoryPresetCatalogue().getPresetPatterns (index) : nullptr;
}

int PresetManager::indexOfFactoryPreset (const juce::String& id) const
{
    const juce::ScopedLock sl (lock);

    if (id.isEmpty())
        return -1;

    for (int i = 0; i < factoryIds.size(); ++i)
        if (factoryIds[i] == id)
            return i;

    return -1;
}

juce::String PresetManager::getFactoryPresetName (int index) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (index, factoryNames.size()) ? factoryNames[index] : juce::String ("Unknown");
}

int PresetManager::getNumFactoryPresets() const
{
    const juce::ScopedLock sl (lock);
    return factoryNames.size();
}

juce::StringArray PresetManager::getFactoryNames() const
{
    const juce::ScopedLock sl (lock);
    return factoryNames;
}

//==============================================================================
juce::File PresetManager::getPresetFile (const juce::String& name, const juce::String& pack) const
{
    const auto packPath = normalizePackName (pack);
    auto folder = getUserPresetsFolder();

    if (packPath != userPackName)
    {
        folder = existingPackFolder (getPacksFolder(), pack);

        if (folder == juce::File())
        {
            folder = getPacksFolder();
            for (const auto& piece : splitPackPath (packPath))
                folder = childFileInside (folder, piece);
        }
    }

    return childFileInside (folder, presetFileNameFor (name));
}

bool PresetManager::saveUserPreset (const juce::String& name, const juce::ValueTree& state)
{
    const juce::ScopedLock sl (lock);

    ensurePresetFolders();
    const auto folder = getUserPresetsFolder();

    if (! folder.isDirectory() || state.getProperty (PresetKeys::presetId).toString().isEmpty())
        return false;

    const auto target = childFileInside (folder, presetFileNameFor (name));
    if (target == juce::File())
        return false;

    if (! writePresetFile (target, preparePresetTree (state, name, userPackName, presetSourceToString (PresetSource::user))))
        return false;

    updateKnownPresetListing (folder, false, target);
    invalidatePresetList();
    return true;
}

bool PresetManager::savePresetToPack (const juce::String& name, const juce::String& pack, const juce::ValueTree& state)
{
    const juce::ScopedLock sl (lock);

    ensurePresetFolders();
    const auto packsFolder = getPacksFolder();

    if (! packsFolder.isDirectory() || state.getProperty (PresetKeys::presetId).toString().isEmpty())
        return false;

    auto packPath = normalizePackName (pack);
    if (packPath == userPackName)
        return false;

    // A pack whose folders exist as named (one listed from disk) is written
    // into them; any other pack name is sanitised into folders.
    auto folder = existingPackFolder (packsFolder, pack);
    if (folder != juce::File())
        packPath = splitPackPath (pack).joinIntoString ("/");
    else
        folder = createPackFolder (packsFolder, packPath);

    const auto target = childFileInside (folder, presetFileNameFor (name));
    if (target == juce::File())
        return false;

    if (! writePresetFile (target, preparePresetTree (state, name, packPath, presetSourceToString (PresetSource::pack))))
        return false;

    updateKnownPresetListing (packsFolder, true, target);
    invalidatePresetList();
    return true;
}

bool PresetManager::savePresetOver (const juce::File& file, const juce::String& name, const juce::ValueTree& state)
{
    const juce::ScopedLock sl (lock);

    if (file == juce::File() || ! Platform::isExistingFile (file) || state.getProperty (PresetKeys::presetId).toString().isEmpty())
        return false;

    const bool inUserFolder = file.getParentDirectory() == getUserPresetsFolder();
    const auto packPath = inUserFolder ? juce::String (userPackName) : folderPackOfFile (file, getPacksFolder());
    if (packPath.isEmpty())
        return false;

    const auto source = inUserFolder ? PresetSource::user : PresetSource::pack;
    if (! writePresetFile (file, preparePresetTree (state, name, packPath, presetSourceToString (source))))
        return false;

    updateKnownPresetListing (inUserFolder ? getUserPresetsFolder() : getPacksFolder(), ! inUserFolder, file);
    invalidatePresetList();
    return true;
}

bool PresetManager::readUserPresetFile (const juce::File& file, juce::ValueTree& tree)
{
    const juce::ScopedLock sl (lock);

    if (file == juce::File() || ! Platform::isExistingFile (file))
        return false;

    tree = readPresetTree (file);
    if (! hasPresetIdentity (tree) || ! isUserPresetTree (tree))
        return false;

    const bool legacy = hasLegacyParameterChildren (tree);
    const auto asRead = tree.createCopy();

    tree.setProperty (PresetKeys::presetPack, userPackName, nullptr);
    canonicalisePresetParameters (tree);

    // Only files in the user folder are brought to the canonical form on disk.
    if ((legacy || ! equivalentTrees (tree, asRead)) && file.isAChildOf (getUserPresetsFolder()))
        writePresetFile (file, tree);

    return true;
}

bool PresetManager::readPackPresetFile (const juce::File& file, juce::ValueTree& tree) const
{
    if (file == juce::File() || ! Platform::isExistingFile (file))
        return false;

    tree = readPresetTree (file);
    if (! hasPresetIdentity (tree))
        return false;

    const auto pack = acceptedPackOf (file, tree, getPacksFolder());
    if (pack.isEmpty())
        return false;

    canonicalisePresetParameters (tree);
    tree.setProperty (PresetKeys::presetPack, pack, nullptr);
    return true;
}

juce::Array<PresetInfo> PresetManager::scanBothPresetFolders() const
{
    auto* const owner = PresetScanCache::scanOwner();
    std::future<juce::Array<PresetInfo>> packs;
    try
    {
        packs = std::async (std::launch::async, [this, owner]
        {
            const PresetScanCache::ScanOnBehalf onBehalf (owner);
            return scanPackPresets();
        });
    }
    catch (const std::system_error&)
    {
        auto list = scanPackPresets();
        list.addArray (scanUserPresets());
        return list;
    }

    const auto user = scanUserPresets();
    auto list = packs.get();
    list.addArray (user);
    return list;
}

juce::Array<PresetInfo> PresetManager::getPresetsBeside (const juce::File& file) const
{
    const bool inUserFolder = file.getParentDirectory() == getUserPresetsFolder();
    return listPresetsBeside (inUserFolder ? getUserPresetsFolder() : getPacksFolder(), ! inUserFolder, file);
}

juce::Array<PresetInfo> PresetManager::scanPackPresets() const
{
    return scanPackPresetFolder (getPacksFolder());
}

juce::Array<PresetInfo> PresetManager::scanUserPresets() const
{
    return scanUserPresetFolder (getUserPresetsFolder());
}

//==============================================================================
bool PresetManager::isFavorite (const juce::String& id) const
{
    const auto trimmed = id.trim();

    const juce::ScopedLock sl (lock);
    return isFavoritableId (trimmed) && favoriteSet.count (trimmed) > 0;
}

void PresetManager::favoritesChanged()
{
    favoriteSet = FavoritesFile::IdSet (favorites.begin(), favorites.end());
}

bool PresetManager::setFavorite (const juce::String& id, bool on)
{
    const auto trimmed = id.trim();
    if (! isFavoritableId (trimmed))
        return false;

    const juce::ScopedLock sl (lock);

    const auto position = favorites.indexOf (trimmed);
    if (on == (position >= 0))
        return false;

    if (on)
        favorites.add (trimmed);
    else
        favorites.remove (position);

    if (writeFavoritesLocked())
        return true;

    // A star that is not in the file would be gone at the next start: keep the
    // list as the file has it.
    if (on)
        favorites.removeString (trimmed);
    else
        favorites.insert (position, trimmed);

    favoritesChanged();
    return false;
}

bool PresetManager::saveFavorites()
{
    const juce::ScopedLock sl (lock);
    return writeFavoritesLocked();
}

bool PresetManager::writeFavoritesLocked()
{
    const auto file = getFavoritesFile();
    const auto folder = getDataFolder();

    if (file == juce::File() || (! folder.isDirectory() && folder.createDirectory().failed()))
        return false;

    // Another instance may have written since this one last read: keep its
    // changes. A file whose content could not be read is kept beside the new
    // one under a name of its own, and the ids recovered from it that this
    // instance had not seen join the list. Something that is no regular file
    // (a pipe) is taken to hold what the file held last: merging it as an
    // empty list would drop every id seen there.
    auto list = favorites;
    const auto onDisk = FavoritesFile::read (file);
    juce::StringArray diskIds;
    const auto onDiskResult = FavoritesFile::parse (onDisk, diskIds);
    const bool setAside = onDiskResult == FavoritesFile::ParseResult::damaged && onDisk.regularFile;

    if (setAside)
    {
        FavoritesFile::IdSet known (favoritesOnDisk.begin(), favoritesOnDisk.end());
        known.insert (list.begin(), list.end());
        for (const auto& id : FavoritesFile::clean (diskIds))
            if (known.insert (id).second)
                list.add (id);
    }
    else if (onDiskResult == FavoritesFile::ParseResult::ids && ! onDisk.sameAs (favoritesSnapshot))
    {
        list = FavoritesFile::merge (favoritesOnDisk, list, FavoritesFile::clean (diskIds));
    }

    // A file the reader would refuse would lose every star at the next start.
    const auto text = FavoritesFile::toJson (list);
    if (text.getNumBytesAsUTF8() > (size_t) FavoritesFile::maxFileBytes)
        return false;

    if (setAside)
    {
        const auto kept = Platform::replaceKeepingOld (file, text);
        if (kept == juce::File())
            return false;
        favoritesSetAside = kept;
    }
    else if (! Platform::writeFileAtomically (file, text))
    {
        return false;
    }

    favorites = std::move (list);
    favoritesOnDisk = favorites;
    favoritesChanged();

    // The text is the one written, even if another writer has replaced the
    // file since: a difference then shows up at the next reload.
    auto written = FavoritesFile::read (file);
    written.text = text;
    favoritesSnapshot = written;
    return true;
}

bool PresetManager::reloadFavorites (bool force)
{
    const juce::ScopedLock sl (lock);

    const auto snapshot = FavoritesFile::read (getFavoritesFile());

    if (! force && snapshot.sameAs (favoritesSnapshot))
        return false;

    favoritesSnapshot = snapshot;

    // Text that cannot be read, or JSON that is not our object, is left alone:
    // the list keeps what it holds rather than adopting junk. Only a list
    // that holds nothing yet, as at start, takes the ids that could be
    // recovered from it, so that they keep their stars.
    juce::StringArray ids;
    if (FavoritesFile::parse (snapshot, ids) == FavoritesFile::ParseResult::damaged)
    {
        if (! favorites.isEmpty() || ids.isEmpty())
            return false;

        favorites = FavoritesFile::clean (ids);
        favoritesOnDisk = favorites;
        favoritesChanged();
        return ! favorites.isEmpty();
    }

    const auto cleaned = FavoritesFile::clean (ids);
    favoritesOnDisk = cleaned;

    if (favorites.joinIntoString (",") == cleaned.joinIntoString (","))
        return false;

    favorites = cleaned;
    favoritesChanged();
    return true;
}

juce::String PresetManager::getFavoritesCsv() const
{
    const juce::ScopedLock sl (lock);
    return FavoritesFile::toStateText (FavoritesFile::clean (favorites));
}

void PresetManager::mergeFavoritesCsv (const juce::String& csv)
{
    // Its JSON form is longer still, so no list this long could ever have been
    // saved to the favourites file: not a list of ours.
    if (csv.getNumBytesAsUTF8() > (size_t) FavoritesFile::maxFileBytes)
        return;

    const juce::ScopedLock sl (lock);

    FavoritesFile::IdSet seen (favorites.begin(), favorites.end());
    juce::StringArray taken;

    for (const auto& id : FavoritesFile::fromStateText (csv))
        if (isFavoritableId (id) && seen.insert (id).second)
            taken.add (id);

    if (taken.isEmpty())
        return;

    favorites.addArray (taken);

    // As with a star: ids the file does not hold are not kept.
    if (! writeFavoritesLocked())
    {
        favorites.removeRange (favorites.size() - taken.size(), taken.size());
        favoritesChanged();
    }
}

juce::File PresetManager::takeSetAsideFavoritesFile()
{
    const juce::ScopedLock sl (lock);
    return std::exchange (favoritesSetAside, juce::File());
}

juce::StringArray PresetManager::getFavorites() const
{
    const juce::ScopedLock sl (lock);
    return favorites;
}
