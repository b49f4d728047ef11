#pragma once

#include "Presets/PresetInfo.h"
#include "Presets/PresetTags.h"

#include <juce_core/juce_core.h>

#include <vector>

// What one preset file says about itself, as far as the preset lists need it.
struct PresetFileFacts
{
    bool hasIdentity = false;   // parsed, with a non-empty "presetId" and a "presetPack"
    juce::String name;          // "presetName" as written; may be empty
    juce::String id;
    juce::String packText;      // "presetPack" as written
    juce::String displayId;
    juce::String description;
    juce::String type;
    int displayOrder = -1;
    PresetTags tags;
};

// What the scans learned, kept for the whole process and shared by every
// plug-in instance in it: the facts of each preset file, keyed by its path and
// stamped with its size, modification time in nanoseconds, device and inode, so
// that a file is read again only when it changed; and the last listing of each
// preset folder, so that a list can be shown, or a preset found, before the
// folders are walked again. Any thread.
class PresetScanCache
{
public:
    static PresetScanCache& getInstance();

    // The facts of each file, in order. Files that are new or changed are read;
    // the rest come from the cache.
    // Facts of files that are no longer below `within` are dropped. When the
    // scan's thread (see ScanOnBehalf) is asked to stop, files not read yet
    // are left unread (and unlisted): the caller is to discard the result.
    std::vector<PresetFileFacts> factsOf (const juce::Array<juce::File>& files, const juce::File& within);

    // The last listing of a folder, as the scan of that folder built it.
    void storeListing (const juce::File& folder, const juce::Array<PresetInfo>& entries);
    bool findListing (const juce::File& folder, juce::Array<PresetInfo>& entries) const;
    // The entry with this id in the folder's last listing, looked up by hash;
    // among several files holding the id, the one findPresetEntry picks for the
    // given file, name and index. False when the folder has no listing (found
    // then says nothing).
    bool findInListing (const juce::File& folder, const juce::String& id, const juce::String& file,
                        const juce::String& name, int index, PresetInfo& entry, bool& found) const;

    // Forgets everything (tests and benchmarks that need a first scan).
    void clear();

    // Makes the calling thread scan on behalf of another for its lifetime: the
    // other's stop request stops this thread's scans too.
    class ScanOnBehalf
    {
    public:
        explicit ScanOnBehalf (juce::Thread* owner) noexcept;
        ~ScanOnBehalf();

        ScanOnBehalf (const ScanOnBehalf&) = delete;
        ScanOnBehalf& operator= (const ScanOnBehalf&) = delete;

    private:
        juce::Thread* const previous;
    };

    // The juce::Thread a scan on this thread answers to: the one it scans on
    // behalf of, else this thread (null off any juce::Thread).
    static juce::Thread* scanOwner() noexcept;
    // True when that thread has been asked to stop.
    static bool stopRequested() noexcept;

private:
    PresetScanCache() = default;

    struct Impl;
    Impl& impl() const;
};
