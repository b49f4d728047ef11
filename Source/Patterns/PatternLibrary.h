#pragma once

#include "Patterns/LaneSnapshot.h"
#include "Patterns/SnapshotMailbox.h"
#include "Patterns/VolumePattern.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <memory>

// The 32 editable pattern slots "PAT 1".."PAT 32" with their factory and last-saved
// copies, and one mailbox per slot through which the audio thread hears each slot.
// Every method except the snapshot accessors and getFactoryPattern runs on the
// message thread; the audio thread only commits and reads the mailboxes.
class PatternLibrary
{
public:
    static constexpr int numSlots = 32;

    PatternLibrary();
    ~PatternLibrary();

    PatternLibrary (const PatternLibrary&) = delete;
    PatternLibrary& operator= (const PatternLibrary&) = delete;

    // A copy of the working pattern; the "Error" pattern for a slot outside 0..31.
    VolumePattern getPattern (int slot) const;

    // The working pattern itself, shared and never changed: a store gives the
    // slot a new one. Null for a slot outside 0..31.
    std::shared_ptr<const VolumePattern> getSharedPattern (int slot) const;

    // Working and saved copies taken together; both "Error" for a slot outside 0..31.
    void getPatternWithSaved (int slot, VolumePattern& working, VolumePattern& saved) const;

    // Stores a copy named after the slot and normalised, and hands its snapshot to the
    // audio thread. Ignored for a slot outside 0..31. The saved copy is not touched.
    void setPattern (int slot, const VolumePattern& pattern);

    // Never changes after construction; a process-wide "Error" pattern outside 0..31.
    const VolumePattern& getFactoryPattern (int slot) const;

    // Every saved copy becomes its working pattern (after a load or a preset save).
    void markAllSaved();

    // Appends the "PatternLibrary" node of the 32 working patterns to parent and
    // returns its serial: nodes with equal serials are equal, in any instance of
    // the process. Any thread. Hosts ask for the state often, so the node is
    // written once per change and copied out, or taken from another instance
    // on the same patterns.
    juce::uint64 toValueTree (juce::ValueTree& parent) const;
    // The same node itself, shared by every instance on the same patterns: to
    // be read, never changed. Returns its serial.
    juce::uint64 getWrittenNode (juce::ValueTree& node) const;

    // Message thread: the snapshot written last for the slot; a flat snapshot outside 0..31.
    const LaneSnapshot& getSnapshot (int slot) const;

    // Audio thread: the snapshot made current by the last commitSnapshots; a flat snapshot outside 0..31.
    const LaneSnapshot& getCurrentSnapshot (int slot) const;

    // Audio thread: commits the slot's mailbox and returns its snapshot written
    // last, so a push that follows a store finished mid-block plays the store.
    // A flat snapshot outside 0..31.
    const LaneSnapshot& acquireLatestSnapshot (int slot) noexcept;

    // Audio thread, start of every block: makes every slot's latest snapshot
    // current (nothing to do when no slot was written since the last block).
    void commitSnapshots() noexcept;

private:
    void publishFactorySnapshots();
    void takeOrWriteNode() const;

    // Shared and never changed once stored: a slot given a new pattern gets a
    // new object, and saving or starting on the factory patterns copies none.
    std::array<std::shared_ptr<const VolumePattern>, numSlots> workingPatterns;
    juce::CriticalSection lock; // guards working and saved patterns and the written node
    mutable juce::ValueTree writtenNode; // the working patterns' node, once written; invalid after a change
    mutable juce::uint64 writtenSerial = 0;
    // The process's factory patterns, the same for every instance.
    const std::array<VolumePattern, numSlots>& factoryPatterns;
    std::array<std::shared_ptr<const VolumePattern>, numSlots> savedPatterns;
    std::array<SnapshotMailbox, numSlots> snapshots;
    MailboxWrites snapshotWrites;
};

// Brings a pattern to the library's form: snapped to 16 or 32 steps as
// VolumePattern::snapStepCount does (lanes sized and padded), non-finite values
// replaced, every value clamped and the live-random settings sanitised for the
// step count. The name is left alone.
void normalizeLibraryPattern (VolumePattern& pattern);
