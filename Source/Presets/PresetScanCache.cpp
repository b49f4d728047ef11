/*
 * Keeps what preset scans have learned in two maps, file facts by path and folder listings by
 * folder, both behind one mutex. A scan stamps its files, takes the facts whose stamps still
 * match, reads the rest on several threads and stores them. The scanner then builds entries from
 * the facts and hands back a listing, which later lookups use without touching the disk. File
 * access happens outside the lock, so lookups are not held up by a slow read.
 */
#include "Presets/PresetScanCache.h"

#include "Platform/FileStat.h"
#include "Presets/FactoryDisplayOrder.h"
#include "Presets/PresetFile.h"
#include "Presets/PresetParameters.h"
#include "Shared/ParameterIds.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace
{
    // Each thread has its own copy, null unless a ScanOnBehalf object on that thread has set it.
    thread_local juce::Thread* scanningOnBehalfOf = nullptr;

    // Calls work for each index below count, sharing a large count among the
    // cores: the caller's thread and up to seven more. When the scan's
    // juce::Thread is asked to stop, the indices not started yet are skipped.
    template <typename Work>
    void eachInParallel (size_t count, Work&& work)
    {
        constexpr size_t perThread = 64, maxThreads = 8;
        const auto cores = (size_t) juce::jmax (1, juce::SystemStats::getNumCpus());
        // One thread for each full 64 items, within the limits: 63 items stay on the caller's
        // thread, 200 use up to 3 threads, and 1000 would give 15 but are held to 8 or the number
        // of cores.
        const auto threads = juce::jmin (cores, maxThreads, juce::jmax ((size_t) 1, count / perThread));

        // Looked up here, on the calling thread. The helpers are plain std::threads with their own
        // null scanningOnBehalfOf, so the lookup would not find the owner there.
        auto* const caller = PresetScanCache::scanOwner();
        std::atomic<size_t> next { 0 };
        const auto share = [&]
        {
            // The shared counter gives each index to one thread, and a thread that finishes early
            // simply takes the next. An item already started runs to its end even after a stop
            // request.
            for (auto i = next++; i < count && (caller == nullptr || ! caller->threadShouldExit()); i = next++)
                work (i);
        };

        std::vector<std::thread> helpers (threads - 1);
        for (auto& helper : helpers)
            helper = std::thread (share);
        share();
        // The helpers use this function's locals by reference, so they must end before it returns.
        // Joining also makes their results visible to the caller.
        for (auto& helper : helpers)
            helper.join();
    }

    struct PathHash
    {
        size_t operator() (const juce::String& path) const noexcept { return (size_t) path.hashCode64(); }
    };

    // The facts hold only as long as the file's current stamp matches this one. Files without a
    // preset identity are kept as well, so they are not parsed again on each scan.
    struct CachedFile
    {
        Platform::FileStat stamp;
        PresetFileFacts facts;
    };

    // Made once: an identifier made from text is looked up in JUCE's string
    // pool under its lock, which the threads of a scan would queue for.
    struct FactKeys
    {
        const juce::Identifier name { PresetKeys::presetName }, id { PresetKeys::presetId }, pack { PresetKeys::presetPack },
                               description { PresetKeys::presetDescription }, type { PresetKeys::presetType };
    };

    PresetFileFacts readFacts (const juce::File& file)
    {
        static const FactKeys keys;
        PresetFileFacts facts;
        auto tree = readPresetListingTree (file);
        // The default facts have hasIdentity false, which is how the list functions know to leave
        // the file out.
        if (! hasPresetIdentity (tree))
            return facts;

        facts.hasIdentity = true;
        facts.name = tree.getProperty (keys.name).toString();
        facts.id = tree.getProperty (keys.id).toString();
        facts.packText = tree.getProperty (keys.pack).toString();

        // The tree is this function's own: canonicalised in place, not copied.
        canonicaliseOwnPresetParameters (tree);
        // The display ID, order and tags are worked out after canonicalising, so they see PARAM
        // children in table order even for a file with old entries.
        facts.displayId = getPresetDisplayId (tree);
        facts.displayOrder = getPresetDisplayOrder (tree);
        facts.tags = analysePresetTags (tree);
        facts.description = tree.getProperty (keys.description).toString();
        facts.type = tree.getProperty (keys.type).toString();
        return facts;
    }
}

struct PresetScanCache::Impl
{
    struct Listing
    {
        juce::Array<PresetInfo> entries;
        // Maps a preset ID to positions in entries. It is a multimap because several files may
        // hold the same ID, and the positions are valid only for the entries stored with it.
        std::unordered_multimap<juce::String, int, PathHash> byId;
    };

    mutable std::mutex mutex;
    std::unordered_map<juce::String, CachedFile, PathHash> files;
    std::unordered_map<juce::String, Listing, PathHash> listings;
};

// The former owner is kept and put back by the destructor, so scopes can be nested. The object has
// to be destroyed on the thread that made it, since the pointer belongs to that thread.
PresetScanCache::ScanOnBehalf::ScanOnBehalf (juce::Thread* owner) noexcept
    : previous (scanningOnBehalfOf)
{
    scanningOnBehalfOf = owner;
}

PresetScanCache::ScanOnBehalf::~ScanOnBehalf()
{
    scanningOnBehalfOf = previous;
}

juce::Thread* PresetScanCache::scanOwner() noexcept
{
    return scanningOnBehalfOf != nullptr ? scanningOnBehalfOf : juce::Thread::getCurrentThread();
}

// Off any juce::Thread and without an owner this is false, so such a scan runs to its end.
bool PresetScanCache::stopRequested() noexcept
{
    const auto* owner = scanOwner();
    return owner != nullptr && owner->threadShouldExit();
}

PresetScanCache& PresetScanCache::getInstance()
{
    static PresetScanCache instance;
    return instance;
}

PresetScanCache::Impl& PresetScanCache::impl() const
{
    static Impl state;
    return state;
}

std::vector<PresetFileFacts> PresetScanCache::factsOf (const juce::Array<juce::File>& files, const juce::File& within)
{
    auto& state = impl();
    const auto count = files.size();

    std::vector<PresetFileFacts> facts ((size_t) count);
    std::vector<Platform::FileStat> stamps ((size_t) count);
    std::vector<int> changed;

    eachInParallel ((size_t) count, [&] (size_t i) { stamps[i] = Platform::statFile (files.getReference ((int) i)); });

    {
        // Held for the lookups alone and released before any file is read.
        const std::lock_guard<std::mutex> guard (state.mutex);

        for (int i = 0; i < count; ++i)
        {
            const auto found = state.files.find (files.getReference (i).getFullPathName());
            if (found != state.files.end() && found->second.stamp.sameContentStamp (stamps[(size_t) i]))
                facts[(size_t) i] = found->second.facts;
            else
                changed.push_back (i);
        }
    }

    // The stamp was taken before the read: a file that changes meanwhile is
    // read again next time. A scan on a juce::Thread asked to stop leaves the
    // rest unread.
    std::vector<char> read (changed.size(), 0);
    eachInParallel (changed.size(), [&] (size_t k)
    {
        const auto i = (size_t) changed[k];
        facts[i] = readFacts (files.getReference ((int) i));
        // Threads set neighbouring elements at the same time. That works with separate chars,
        // whereas a vector<bool> packs its flags into shared words and the writes would collide.
        read[k] = 1;
    });

    const std::lock_guard<std::mutex> guard (state.mutex);

    // Files skipped by a stop request keep their default facts in the result but are not stored,
    // or they would count as files without an identity until they changed.
    for (size_t k = 0; k < changed.size(); ++k)
        if (read[k] != 0)
            state.files[files.getReference (changed[k]).getFullPathName()] = { stamps[(size_t) changed[k]], facts[(size_t) changed[k]] };

    // Leftovers can only show as extra entries, so the set of paths is built just when the cache
    // holds more files than the list. An empty list drops all facts below the folder.
    if (within != juce::File() && (size_t) count < state.files.size())
    {
        std::unordered_map<juce::String, bool, PathHash> listed;
        for (const auto& file : files)
            listed.emplace (file.getFullPathName(), true);

        // The separator at the end keeps a sibling out: without it, "Packs" would also match files
        // in "Packs2".
        const auto prefix = within.getFullPathName() + juce::File::getSeparatorString();
        for (auto it = state.files.begin(); it != state.files.end();)
        {
            if (it->first.startsWith (prefix) && listed.find (it->first) == listed.end())
                it = state.files.erase (it);
            else
                ++it;
        }
    }

    return facts;
}

void PresetScanCache::storeListing (const juce::File& folder, const juce::Array<PresetInfo>& entries)
{
    if (folder == juce::File())
        return;

    Impl::Listing listing { entries, {} };
    // The index is built before the lock is taken, which keeps the locked part to a single move.
    for (int i = 0; i < entries.size(); ++i)
        listing.byId.emplace (entries.getReference (i).id, i);

    auto& state = impl();
    const std::lock_guard<std::mutex> guard (state.mutex);
    state.listings[folder.getFullPathName()] = std::move (listing);
}

bool PresetScanCache::findListing (const juce::File& folder, juce::Array<PresetInfo>& entries) const
{
    auto& state = impl();
    const std::lock_guard<std::mutex> guard (state.mutex);

    const auto found = state.listings.find (folder.getFullPathName());
    if (found == state.listings.end())
        return false;

    entries = found->second.entries;
    return true;
}

// The return value and found answer different questions: false means the folder has no listing
// yet, while true with found false means the listing does not hold this ID. The entry is written
// only when one is found.
bool PresetScanCache::findInListing (const juce::File& folder, const juce::String& id, const juce::String& file,
                                     const juce::String& name, int index, PresetInfo& entry, bool& found) const
{
    auto& state = impl();
    const std::lock_guard<std::mutex> guard (state.mutex);

    const auto listing = state.listings.find (folder.getFullPathName());
    if (listing == state.listings.end())
        return false;

    // In listing order, so that the first holder is the listing's first.
    std::vector<int> positions;
    const auto range = listing->second.byId.equal_range (id);
    for (auto i = range.first; i != range.second; ++i)
        positions.push_back (i->second);
    // An unordered_multimap promises no order by position among equal keys, so the positions are
    // sorted.
    std::sort (positions.begin(), positions.end());

    juce::Array<PresetInfo> holders;
    for (const auto i : positions)
        holders.add (listing->second.entries.getReference (i));

    // The position counts within holders, not the listing; the entry copied out still carries the
    // index it was listed with. The empty case is tested first because there is then no first
    // holder to take the source from.
    const auto position = holders.isEmpty() ? -1 : findPresetEntry (holders, holders.getReference (0).source, id, file, name, index);
    found = position >= 0;
    if (found)
        entry = holders.getReference (position);

    return true;
}

// A scan running at this moment can still store its results afterwards.
void PresetScanCache::clear()
{
    auto& state = impl();
    const std::lock_guard<std::mutex> guard (state.mutex);
    state.files.clear();
    state.listings.clear();
}
