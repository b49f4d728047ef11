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
    // Threads beside the caller's for reading this many files: none for a few.
    size_t helperCountFor (size_t files)
    {
        constexpr size_t filesPerThread = 64, maxThreads = 8;
        const auto cores = (size_t) juce::jmax (1, juce::SystemStats::getNumCpus());
        return juce::jmin (cores, maxThreads, juce::jmax ((size_t) 1, files / filesPerThread)) - 1;
    }

    struct PathHash
    {
        size_t operator() (const juce::String& path) const noexcept { return (size_t) path.hashCode64(); }
    };

    struct CachedFile
    {
        Platform::FileStat stamp;
        PresetFileFacts facts;
    };

    PresetFileFacts readFacts (const juce::File& file)
    {
        PresetFileFacts facts;
        auto tree = readPresetTree (file);
        if (! hasPresetIdentity (tree))
            return facts;

        facts.hasIdentity = true;
        facts.name = tree.getProperty (PresetKeys::presetName).toString();
        facts.id = tree.getProperty (PresetKeys::presetId).toString();
        facts.packText = tree.getProperty (PresetKeys::presetPack).toString();

        // The tree is this function's own: canonicalised in place, not copied.
        auto& canonical = tree;
        canonicalisePresetParameters (canonical);
        facts.displayId = getPresetDisplayId (canonical);
        facts.displayOrder = getPresetDisplayOrder (canonical);
        facts.tags = analysePresetTags (canonical);
        facts.description = canonical.getProperty (PresetKeys::presetDescription).toString();
        facts.type = canonical.getProperty (PresetKeys::presetType).toString();
        return facts;
    }
}

struct PresetScanCache::Impl
{
    struct Listing
    {
        juce::Array<PresetInfo> entries;
        std::unordered_multimap<juce::String, int, PathHash> byId;
    };

    mutable std::mutex mutex;
    std::unordered_map<juce::String, CachedFile, PathHash> files;
    std::unordered_map<juce::String, Listing, PathHash> listings;
};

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

    for (int i = 0; i < count; ++i)
        stamps[(size_t) i] = Platform::statFile (files.getReference (i));

    {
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
    auto* const caller = juce::Thread::getCurrentThread();
    std::vector<char> read (changed.size(), 0);
    std::atomic<size_t> next { 0 };

    const auto work = [&]
    {
        for (auto k = next++; k < changed.size() && (caller == nullptr || ! caller->threadShouldExit()); k = next++)
        {
            const auto i = (size_t) changed[k];
            facts[i] = readFacts (files.getReference ((int) i));
            read[k] = 1;
        }
    };

    // A first scan of a large library shares the files among the cores.
    std::vector<std::thread> helpers (helperCountFor (changed.size()));
    for (auto& helper : helpers)
        helper = std::thread (work);
    work();
    for (auto& helper : helpers)
        helper.join();

    const std::lock_guard<std::mutex> guard (state.mutex);

    for (size_t k = 0; k < changed.size(); ++k)
        if (read[k] != 0)
            state.files[files.getReference (changed[k]).getFullPathName()] = { stamps[(size_t) changed[k]], facts[(size_t) changed[k]] };

    if (within != juce::File() && (size_t) count < state.files.size())
    {
        std::unordered_map<juce::String, bool, PathHash> listed;
        for (const auto& file : files)
            listed.emplace (file.getFullPathName(), true);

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
    std::sort (positions.begin(), positions.end());

    juce::Array<PresetInfo> holders;
    for (const auto i : positions)
        holders.add (listing->second.entries.getReference (i));

    const auto position = holders.isEmpty() ? -1 : findPresetEntry (holders, holders.getReference (0).source, id, file, name, index);
    found = position >= 0;
    if (found)
        entry = holders.getReference (position);

    return true;
}

void PresetScanCache::forgetListing (const juce::File& folder)
{
    auto& state = impl();
    const std::lock_guard<std::mutex> guard (state.mutex);
    state.listings.erase (folder.getFullPathName());
}

void PresetScanCache::clear()
{
    auto& state = impl();
    const std::lock_guard<std::mutex> guard (state.mutex);
    state.files.clear();
    state.listings.clear();
}
