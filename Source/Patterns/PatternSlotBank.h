#pragma once

#include "Patterns/LaneSnapshot.h"
#include "Patterns/VolumePattern.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <cstdint>

// The live form of one library slot: the pattern as stored and three snapshot
// buffers of which one is published (played) and one may be scheduled for the
// start of a coming bar (a live-random variation). pattern and
// lastGeneratedBar belong to the message thread (under the bank's lock);
// buffers and indices change only while the spin word is held.
struct PatternSlot
{
    // Never null, never changed once stored: it may be the library's own.
    std::shared_ptr<const VolumePattern> pattern;
    int32_t lastGeneratedBar = -1;
    LaneSnapshot buffers[3];
    // Low 8 bits: the published buffer; upper 24 bits: count of publications.
    std::atomic<uint32_t> publishedWord { 0 };
    std::atomic<uint8_t> readyIndex { 0 };
    std::atomic<int32_t> targetBar { -1 };
    // Odd while a writer changes buffers or indices.
    std::atomic<uint32_t> sequence { 0 };
    std::atomic<bool> liveRandomActive { false };
    std::atomic<int32_t> spin { 0 };

    // Message thread: waits for the audio thread's single-block hold.
    void lock() noexcept;
    // One attempt, for the audio thread.
    bool tryLock() noexcept;
    void unlock() noexcept;

    int publishedIndex() const noexcept;

    // The first buffer that is neither published nor ready; (ready + 1) mod 3 when none is.
    int pickFreeBuffer() const noexcept;
};

// The 32 live slots the audio thread plays while live random is on. Every write
// runs on the message thread under the bank's lock; the audio thread never takes
// that lock, only tries a slot's spin word once per block.
class PatternSlotBank
{
public:
    static constexpr int numSlots = 32;

    PatternSlotBank();
    PatternSlotBank (const PatternSlotBank&) = delete;
    PatternSlotBank& operator= (const PatternSlotBank&) = delete;

    // Stores the pattern and publishes it at once, dropping any scheduled variation.
    void replacePattern (int slot, VolumePattern pattern);
    // The same for a pattern that is shared and never changed (the library's):
    // the slot keeps the pointer, copying nothing. Ignored for null.
    void replacePattern (int slot, std::shared_ptr<const VolumePattern> pattern);

    // The editor's store of a pattern whose live-random settings may have changed.
    // True when this call has just turned live random on for the slot.
    bool setPattern (int slot, const VolumePattern& pattern);

    // The pattern as it sounds now: with live random on, its lanes and length are
    // those of the published snapshot. A default pattern outside 0..31.
    VolumePattern getLivePattern (int slot) const;

    // Message thread: generates and schedules the variations for currentBar + 1
    // of the slots whose interval is due. True when a slot got a new one.
    bool advanceLiveRandom (int currentBar, bool playing);

    // Audio thread, every block: publishes each variation scheduled for bar.
    // True when at least one slot was published.
    bool swapScheduledVariations (int bar) noexcept;

    bool isAnyLiveRandomActive() const noexcept;
    bool isLiveRandomActive (int slot) const noexcept;

    // The published buffer of a live-random slot. For the message thread only: a
    // reader on the audio thread could see it overwritten by two message-thread
    // stores in a row; the audio thread uses tryReadPublishedSnapshot.
    bool getPublishedSnapshot (int slot, const LaneSnapshot*& snapshot) const noexcept;

    // Audio thread: calls reader with the published buffer while holding the
    // slot's spin word, so no store can touch it. False (reader not called) when
    // the slot is out of range, not live-random active, or its spin word is taken.
    template <typename Reader>
    bool tryReadPublishedSnapshot (int slot, Reader&& reader) noexcept
    {
        if (slot < 0 || slot >= numSlots)
            return false;

        auto& s = slots[(size_t) slot];
        if (! s.tryLock())
            return false;

        const bool active = s.liveRandomActive.load (std::memory_order_acquire);
        if (active)
            reader (static_cast<const LaneSnapshot&> (s.buffers[s.publishedIndex()]));

        s.unlock();
        return active;
    }

    // The slot pattern's interval clamped to 1..64; 1 outside 0..31.
    int getIntervalBars (int slot) const;

    void setInstanceSeed (int seed);

private:
    // Message thread, under the lock: the slot's flag and its bit in liveSlots.
    void setLiveRandomActive (PatternSlot& slot, bool active) noexcept;

    std::array<PatternSlot, numSlots> slots;
    // One bit per slot whose liveRandomActive is set, so that the audio thread
    // looks at live-random slots only.
    std::atomic<uint32_t> liveSlots { 0 };
    int32_t instanceSeed = 0;
    juce::CriticalSection lock;
};
