#include "Patterns/PatternLibrary.h"

#include "Patterns/FactoryPatterns.h"
#include "Patterns/MakeLaneSnapshot.h"
#include "Patterns/PatternNodeFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace
{
    bool inRange (int slot) noexcept
    {
        return (unsigned int) slot < (unsigned int) PatternLibrary::numSlots;
    }

    juce::String slotName (int slot)
    {
        return "PAT " + juce::String (slot + 1);
    }

    VolumePattern errorPattern()
    {
        return VolumePattern (16, "Error");
    }

    bool sameBits (float a, float b) noexcept
    {
        return std::memcmp (&a, &b, sizeof (float)) == 0;
    }

    bool sameLane (const juce::Array<float>& a, const juce::Array<float>& b) noexcept
    {
        return a.size() == b.size() && std::equal (a.begin(), a.end(), b.begin(), sameBits);
    }

    // Equal in everything the node holds, to the bit: such patterns write the same node.
    bool writeAlike (const VolumePattern& a, const VolumePattern& b) noexcept
    {
        // Stored patterns are shared between instances and slots.
        if (&a == &b)
            return true;
        if (a.name != b.name || a.locked != b.locked || a.length != b.length)
            return false;

        for (int lane = 0; lane < PatternLanes::count; ++lane)
            if (! sameLane (a.getLane (lane), b.getLane (lane)))
                return false;

        const auto& x = a.liveRandom;
        const auto& y = b.liveRandom;
        return x.enabled == y.enabled && x.locked == y.locked
            && std::equal (x.min.begin(), x.min.end(), y.min.begin(), sameBits)
            && std::equal (x.max.begin(), x.max.end(), y.max.begin(), sameBits)
            && x.intervalBars == y.intervalBars && x.pitchIntervals == y.pitchIntervals
            && sameBits (x.pitchSmoothing, y.pitchSmoothing) && sameBits (x.timeSmoothing, y.timeSmoothing) && x.seed == y.seed;
    }

    // The node written last in the process: new instances start on the same
    // patterns, and take it instead of writing their own.
    struct LastWrittenLibrary
    {
        juce::CriticalSection lock;
        // Never changed once stored: the instances' own, shared.
        std::array<std::shared_ptr<const VolumePattern>, PatternLibrary::numSlots> patterns;
        juce::ValueTree node;
        juce::uint64 serial = 0; // advances with each node written
    };

    LastWrittenLibrary& lastWrittenLibrary()
    {
        static LastWrittenLibrary last;
        return last;
    }

    // The same for every instance: made once per process.
    const std::array<VolumePattern, PatternLibrary::numSlots>& sharedFactoryPatterns()
    {
        static const auto built = []
        {
            std::array<VolumePattern, PatternLibrary::numSlots> patterns;
            for (int slot = 0; slot < PatternLibrary::numSlots; ++slot)
            {
                const auto volume = FactoryPatterns::volumeCell (slot);
                VolumePattern pattern (volume.size(), slotName (slot));
                pattern.steps = volume;
                pattern.liveRandom.sanitise (pattern.length);

                if (slot >= 16 && pattern.length == 16)
                {
                    for (int lane = 0; lane < PatternLanes::count; ++lane)
                        repeatLaneTo32 (pattern.getLane (lane));

                    pattern.length = 32;
                    pattern.liveRandom.sanitise (32);
                }

                normalizeLibraryPattern (pattern);

                if (slot >= 1)
                    pattern.liveRandom.locked[PatternLanes::volume] |= defaultLockedStepMask (slot, pattern.length);

                pattern.liveRandom.sanitise (pattern.length);
                patterns[(size_t) slot] = std::move (pattern);
            }

            return patterns;
        }();

        return built;
    }

    const std::array<LaneSnapshot, PatternLibrary::numSlots>& sharedFactorySnapshots()
    {
        static const auto built = []
        {
            std::array<LaneSnapshot, PatternLibrary::numSlots> snapshots;
            for (size_t slot = 0; slot < snapshots.size(); ++slot)
                snapshots[slot] = makeLaneSnapshot (sharedFactoryPatterns()[slot]);
            return snapshots;
        }();

        return built;
    }

    // The factory patterns as the slots hold them. They point into the
    // process's patterns without owning them: copying one costs nothing.
    const std::array<std::shared_ptr<const VolumePattern>, PatternLibrary::numSlots>& sharedFactoryPointers()
    {
        static const auto built = []
        {
            std::array<std::shared_ptr<const VolumePattern>, PatternLibrary::numSlots> pointers;
            for (size_t slot = 0; slot < pointers.size(); ++slot)
                pointers[slot] = std::shared_ptr<const VolumePattern> (std::shared_ptr<void>(), &sharedFactoryPatterns()[slot]);
            return pointers;
        }();

        return built;
    }

    // The pattern stored last in each slot by any instance, so that instances
    // loading the same preset or state share its patterns rather than each
    // holding copies. The factory patterns, which every library starts on,
    // are the first: a preset that keeps one shares the slot's own.
    struct LastStoredPatterns
    {
        std::mutex lock;
        std::array<std::shared_ptr<const VolumePattern>, PatternLibrary::numSlots> patterns = sharedFactoryPointers();
    };

    LastStoredPatterns& lastStoredPatterns()
    {
        static LastStoredPatterns last;
        return last;
    }

    // The slot's last stored pattern when it is, to the bit, the one given; else null.
    std::shared_ptr<const VolumePattern> lastStoredPattern (int slot, const VolumePattern& pattern)
    {
        auto& last = lastStoredPatterns();
        const std::lock_guard<std::mutex> guard (last.lock);
        const auto& stored = last.patterns[(size_t) slot];
        return stored != nullptr && writeAlike (*stored, pattern) ? stored : nullptr;
    }

    // A pattern in the library's form, shared and kept as the slot's last stored.
    std::shared_ptr<const VolumePattern> keepAsLastStored (int slot, VolumePattern&& pattern)
    {
        auto shared = std::make_shared<const VolumePattern> (std::move (pattern));
        auto& last = lastStoredPatterns();
        const std::lock_guard<std::mutex> guard (last.lock);
        last.patterns[(size_t) slot] = shared;
        return shared;
    }

    // Two flat snapshots so that latest and current never alias for out-of-range slots.
    const LaneSnapshot flatLatest;
    const LaneSnapshot flatCurrent;
}

PatternLibrary::PatternLibrary()
    : workingPatterns (sharedFactoryPointers()),
      factoryPatterns (sharedFactoryPatterns()),
      savedPatterns (sharedFactoryPointers())
{
    for (auto& mailbox : snapshots)
        mailbox.countWritesIn (snapshotWrites);
    publishFactorySnapshots();
}

PatternLibrary::~PatternLibrary() = default;

VolumePattern PatternLibrary::getPattern (int slot) const
{
    if (! inRange (slot))
        return errorPattern();

    const juce::ScopedLock sl (lock);
    return *workingPatterns[(size_t) slot];
}

std::shared_ptr<const VolumePattern> PatternLibrary::getSharedPattern (int slot) const
{
    if (! inRange (slot))
        return {};

    const juce::ScopedLock sl (lock);
    return workingPatterns[(size_t) slot];
}

void PatternLibrary::getPatternWithSaved (int slot, VolumePattern& working, VolumePattern& saved) const
{
    if (! inRange (slot))
    {
        working = errorPattern();
        saved = errorPattern();
        return;
    }

    const juce::ScopedLock sl (lock);
    working = *workingPatterns[(size_t) slot];
    saved = *savedPatterns[(size_t) slot];
}

void PatternLibrary::setPattern (int slot, const VolumePattern& pattern)
{
    if (! inRange (slot))
        return;

    // A pattern in the library's form already, as a preset or state written
    // from a library holds it, is compared as it comes; anything else once
    // brought to that form.
    auto shared = lastStoredPattern (slot, pattern);
    if (shared == nullptr)
    {
        VolumePattern stored (pattern);
        stored.name = slotName (slot);
        normalizeLibraryPattern (stored);
        shared = lastStoredPattern (slot, stored);
        if (shared == nullptr)
            shared = keepAsLastStored (slot, std::move (stored));
    }

    const juce::ScopedLock sl (lock);
    // The pattern the slot holds already (a preset or state on the same
    // patterns) keeps its written node and the audio thread's snapshot.
    if (writeAlike (*workingPatterns[(size_t) slot], *shared))
        return;

    workingPatterns[(size_t) slot] = std::move (shared);
    writtenNode = {};
    snapshots[(size_t) slot].write (makeLaneSnapshot (*workingPatterns[(size_t) slot]));
}

const VolumePattern& PatternLibrary::getFactoryPattern (int slot) const
{
    if (! inRange (slot))
    {
        static const VolumePattern error = errorPattern();
        return error;
    }

    return factoryPatterns[(size_t) slot];
}

void PatternLibrary::markAllSaved()
{
    const juce::ScopedLock sl (lock);
    savedPatterns = workingPatterns;
}

juce::uint64 PatternLibrary::toValueTree (juce::ValueTree& parent) const
{
    juce::ValueTree node;
    const auto serial = getWrittenNode (node);
    parent.appendChild (node.createCopy(), nullptr);
    return serial;
}

juce::uint64 PatternLibrary::getWrittenNode (juce::ValueTree& node) const
{
    const juce::ScopedLock sl (lock);
    if (! writtenNode.isValid())
        takeOrWriteNode();

    node = writtenNode;
    return writtenSerial;
}

void PatternLibrary::takeOrWriteNode() const
{
    auto& last = lastWrittenLibrary();
    const juce::ScopedLock sl (last.lock);

    const auto same = [] (const std::shared_ptr<const VolumePattern>& a, const std::shared_ptr<const VolumePattern>& b)
    {
        return writeAlike (*a, *b);
    };
    if (! last.node.isValid() || ! std::equal (workingPatterns.begin(), workingPatterns.end(), last.patterns.begin(), same))
    {
        last.patterns = workingPatterns;
        std::array<VolumePattern, numSlots> patterns;
        for (int slot = 0; slot < numSlots; ++slot)
            patterns[(size_t) slot] = *workingPatterns[(size_t) slot];
        last.node = PatternNodeFormat::writeLibrary (patterns.data(), numSlots);
        ++last.serial;
    }

    // Shared between instances: nothing changes it.
    writtenNode = last.node;
    writtenSerial = last.serial;
}

const LaneSnapshot& PatternLibrary::getSnapshot (int slot) const
{
    return inRange (slot) ? snapshots[(size_t) slot].latest() : flatLatest;
}

const LaneSnapshot& PatternLibrary::getCurrentSnapshot (int slot) const
{
    return inRange (slot) ? snapshots[(size_t) slot].current() : flatCurrent;
}

const LaneSnapshot& PatternLibrary::acquireLatestSnapshot (int slot) noexcept
{
    return inRange (slot) ? snapshots[(size_t) slot].acquireLatest() : flatCurrent;
}

void PatternLibrary::commitSnapshots() noexcept
{
    if (! snapshotWrites.takeNew())
        return;

    for (auto& mailbox : snapshots)
        mailbox.commit();
}

void PatternLibrary::publishFactorySnapshots()
{
    // Nothing reads the mailboxes yet: two writes, a commit, a third write and a commit
    // leave the snapshot in all three buffers with both indices back at 0.
    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto& snapshot = sharedFactorySnapshots()[(size_t) slot];
        auto& mailbox = snapshots[(size_t) slot];
        mailbox.write (snapshot);
        mailbox.write (snapshot);
        mailbox.commit();
        mailbox.write (snapshot);
        mailbox.commit();
    }
}

void normalizeLibraryPattern (VolumePattern& pattern)
{
    // The pattern model's own snapping, so that a stored pattern reads back with
    // the step count it was stored with, and live-random settings that fit it.
    pattern.snapStepCount();

    for (int lane = 0; lane < PatternLanes::count; ++lane)
        for (auto& value : pattern.getLane (lane))
            value = std::isfinite (value) ? PatternLanes::clampToRange (lane, value) : PatternLanes::padding[lane];

    pattern.liveRandom.sanitise (pattern.length);
}
