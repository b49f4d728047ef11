/*
 * Keeps one pattern per slot and, for slots with live random on, prepares a random variation one
 * bar ahead and switches to it when that bar starts. Each slot has three snapshot buffers: one
 * published, one ready and one free to write. advanceLiveRandom fills the free one and sets its
 * target bar, and swapScheduledVariations then makes it the published one without waiting for a
 * lock. Methods that need both locks take the bank's lock first and the slot's spin word second. A
 * slot's sequence number is odd while its buffers or target are being changed.
 */
#include "Patterns/PatternSlotBank.h"

#include "Patterns/LiveRandom.h"
#include "Patterns/MakeLaneSnapshot.h"
#include "Patterns/PatternLanes.h"

#include <limits>
#include <thread>

namespace
{
    bool inRange (int slot) noexcept { return slot >= 0 && slot < PatternSlotBank::numSlots; }

    // The lower limit also protects the remainder in advanceLiveRandom from a division by zero: 0
    // becomes 1 and 100 becomes 64.
    int clampInterval (int bars) noexcept { return bars < 1 ? 1 : (bars > 64 ? 64 : bars); }

    // The next publication count with buffer as the published one.
    uint32_t nextPublishedWord (uint32_t word, int buffer) noexcept
    {
        // The low byte holds the buffer and the bits above it a count: 0x301 with buffer 2 gives
        // 0x300 + 0x100 + 2 = 0x402. The count changes the word even when the same buffer is
        // published again, so a compare-exchange notices it.
        return (word & ~0xFFu) + 256u + (uint32_t) buffer;
    }
}

void PatternSlot::lock() noexcept
{
    // The acquire order pairs with the release in unlock, so the new holder sees what the last one
    // wrote. Yielding lets a holder on the same core finish.
    while (spin.exchange (1, std::memory_order_acquire) != 0)
        std::this_thread::yield();
}

// Returns at once when the word is taken, which suits a caller that must not wait.
bool PatternSlot::tryLock() noexcept
{
    return spin.exchange (1, std::memory_order_acquire) == 0;
}

void PatternSlot::unlock() noexcept
{
    spin.store (0, std::memory_order_release);
}

int PatternSlot::publishedIndex() const noexcept
{
    // The remainder keeps the index inside the three buffers whatever the low byte holds.
    return (int) (publishedWord.load (std::memory_order_acquire) & 0xFFu) % 3;
}

// At most two of the three buffers are excluded, so one is left: published 0 and ready 1 give 2,
// and both at 0 give 1. The slot's spin word must be held, or a swap could change the published
// buffer after the choice.
int PatternSlot::pickFreeBuffer() const noexcept
{
    const int published = publishedIndex();
    const int ready = readyIndex.load (std::memory_order_acquire);

    for (int i = 0; i < 3; ++i)
        if (i != published && i != ready)
            return i;

    return (ready + 1) % 3;
}

// The slot must be an element of slots, since its index comes from the pointer difference. The
// flag answers for one slot, and the mask lets the swap visit active slots alone, so the two have
// to change together here.
void PatternSlotBank::setLiveRandomActive (PatternSlot& slot, bool active) noexcept
{
    const auto bit = 1u << (uint32_t) (&slot - slots.data());
    slot.liveRandomActive.store (active, std::memory_order_release);
    if (active)
        liveSlots.fetch_or (bit, std::memory_order_acq_rel);
    else
        liveSlots.fetch_and (~bit, std::memory_order_acq_rel);
}

PatternSlotBank::PatternSlotBank()
{
    // A default pattern shared by every slot of every bank until one is stored.
    static const VolumePattern initial;
    // Sharing with an empty owner gives a pointer that counts and deletes nothing, which suits a
    // static object. It also means a slot's pattern is never null, and the other methods use it
    // unchecked.
    const std::shared_ptr<const VolumePattern> shared (std::shared_ptr<void>(), &initial);
    for (auto& s : slots)
        s.pattern = shared;
}

void PatternSlotBank::replacePattern (int slot, VolumePattern pattern)
{
    if (inRange (slot))
        replacePattern (slot, std::make_shared<const VolumePattern> (std::move (pattern)));
}

// Starts the slot afresh: a waiting variation is dropped and, with live random on, the plain
// pattern is published at once. setPattern is the gentler form, which leaves a running variation
// in place.
void PatternSlotBank::replacePattern (int slot, std::shared_ptr<const VolumePattern> pattern)
{
    if (! inRange (slot) || pattern == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    auto& s = slots[(size_t) slot];
    s.lock();

    s.pattern = std::move (pattern);
    s.sequence.fetch_add (1, std::memory_order_acq_rel);
    s.targetBar.store (-1, std::memory_order_release);
    // Turned off while the buffers change, so getPublishedSnapshot offers nothing from this slot
    // until the new snapshot is published.
    setLiveRandomActive (s, false);

    // Only a live-random slot's buffers are read, and turning live random on
    // later publishes a fresh snapshot: a slot without it needs none. Most
    // patterns are such, and an instance stores all 32 as it starts.
    if (s.pattern->liveRandom.anyLaneEnabled())
    {
        const int i = s.pickFreeBuffer();
        s.buffers[i] = makeLaneSnapshot (*s.pattern);
        // Ready and published both name the new buffer, which leaves two buffers free for the next
        // variation.
        s.readyIndex.store ((uint8_t) i, std::memory_order_release);
        s.publishedWord.store (nextPublishedWord (s.publishedWord.load (std::memory_order_acquire), i),
                               std::memory_order_release);
        setLiveRandomActive (s, true);
    }

    // Forgets the last generated bar, so a variation for that same bar can be made again from the
    // new pattern.
    s.lastGeneratedBar = -1;
    s.sequence.fetch_add (1, std::memory_order_acq_rel);

    s.unlock();
}

// Returns true when the store turns live random on, and false for a bad slot or any other store.
// The plain snapshot is published in the first case alone; a slot already running keeps the buffer
// it plays.
bool PatternSlotBank::setPattern (int slot, const VolumePattern& pattern)
{
    if (! inRange (slot))
        return false;

    // Copied before either lock is taken, so the allocation does not lengthen the time they are
    // held.
    auto stored = std::make_shared<const VolumePattern> (pattern);
    const juce::ScopedLock sl (lock);
    auto& s = slots[(size_t) slot];
    s.lock();

    const bool wasActive = s.liveRandomActive.load (std::memory_order_acquire);
    // A copy, because the next line may release the last reference to the old pattern.
    const LiveRandomConfig previousConfig = s.pattern->liveRandom;
    s.pattern = std::move (stored);
    bool turnedOn = false;

    if (! pattern.liveRandom.anyLaneEnabled())
    {
        setLiveRandomActive (s, false);
    }
    else if (! wasActive)
    {
        s.sequence.fetch_add (1, std::memory_order_acq_rel);
        const int d = s.pickFreeBuffer();
        s.buffers[d] = makeLaneSnapshot (*s.pattern);
        s.targetBar.store (-1, std::memory_order_release);
        s.readyIndex.store ((uint8_t) d, std::memory_order_release);
        s.publishedWord.store (nextPublishedWord (s.publishedWord.load (std::memory_order_acquire), d),
                               std::memory_order_release);
        setLiveRandomActive (s, true);
        s.lastGeneratedBar = -1;
        s.sequence.fetch_add (1, std::memory_order_acq_rel);
        turnedOn = true;
    }
    else
    {
        setLiveRandomActive (s, true);
        // Changed settings cancel the waiting variation, which was made with the old ones. With
        // equal settings it stays scheduled, even if the steps were edited.
        if (! (pattern.liveRandom == previousConfig))
        {
            s.sequence.fetch_add (1, std::memory_order_acq_rel);
            s.targetBar.store (-1, std::memory_order_release);
            s.sequence.fetch_add (1, std::memory_order_acq_rel);
        }
        s.lastGeneratedBar = -1;
    }

    s.unlock();
    return turnedOn;
}

// Gives the stored pattern with its lanes replaced by those now published, so name and settings
// stay those of the user's pattern. The bank's lock keeps the buffer intact during the copy,
// because all writers of buffers hold it.
VolumePattern PatternSlotBank::getLivePattern (int slot) const
{
    if (! inRange (slot))
        return {};

    const juce::ScopedLock sl (lock);
    const auto& s = slots[(size_t) slot];
    VolumePattern result (*s.pattern);

    if (s.liveRandomActive.load (std::memory_order_acquire))
    {
        const auto& published = s.buffers[s.publishedIndex()];
        const int n = published.stepCount < 1 ? 1 : (published.stepCount > LaneSnapshot::maxSteps ? LaneSnapshot::maxSteps : published.stepCount);
        // The order must match the lane numbers of PatternLanes, since the loop below pairs the
        // two by index.
        const float* const lanes[PatternLanes::count] = { published.gate, published.width, published.pan,
                                                          published.pitch, published.time, published.grain };
        result.length = n;

        for (int lane = 0; lane < PatternLanes::count; ++lane)
        {
            auto& values = result.getLane (lane);
            values.resize (n);
            for (int i = 0; i < n; ++i)
                values.setUnchecked (i, lanes[lane][i]);
        }
    }

    return result;
}

bool PatternSlotBank::advanceLiveRandom (int currentBar, bool playing)
{
    // The largest int is refused because adding 1 to it would overflow.
    if (! playing || currentBar == std::numeric_limits<int>::max())
        return false;

    // Bars before the start all prepare bar 0: both -1 and -5 give 0.
    const int next = currentBar + 1 > 0 ? currentBar + 1 : 0;
    bool scheduled = false;
    const juce::ScopedLock sl (lock);

    for (int index = 0; index < numSlots; ++index)
    {
        auto& s = slots[(size_t) index];

        if (! s.liveRandomActive.load (std::memory_order_acquire) || ! s.pattern->liveRandom.anyLaneEnabled())
            continue;
        if (s.lastGeneratedBar == next)
            continue;

        // A target equal to the current bar is still waiting for its swap, and writing over it
        // would lose that variation.
        const auto alreadyScheduled = [&s, currentBar]
        {
            const int target = s.targetBar.load (std::memory_order_acquire);
            return target == currentBar || target == currentBar + 1;
        };

        if (alreadyScheduled())
            continue;
        // With an interval of 4, bar 6 looks at 7 and skips it, and bar 7 looks at 8 and
        // generates.
        if (next % clampInterval (s.pattern->liveRandom.intervalBars) != 0)
            continue;

        // Generation allocates: done with the spin word free so the audio thread is never held up by it.
        const auto variation = generateLiveRandomPattern (*s.pattern, next, (uint32_t) instanceSeed, index);

        s.lock();
        // The target is tested again now that the spin word is held, since the first test was made
        // without it.
        if (! alreadyScheduled())
        {
            s.sequence.fetch_add (1, std::memory_order_acq_rel);
            const int k = s.pickFreeBuffer();
            s.buffers[k] = makeLaneSnapshot (variation);
            // The buffer is complete before its target bar and index appear. The published word is
            // left alone, so the present variation plays on until the swap.
            s.targetBar.store (next, std::memory_order_release);
            s.readyIndex.store ((uint8_t) k, std::memory_order_release);
            s.lastGeneratedBar = next;
            s.sequence.fetch_add (1, std::memory_order_acq_rel);
            scheduled = true;
        }
        s.unlock();
    }

    return scheduled;
}

// Skips whatever it cannot do at once. Each turn clears the lowest set bit of the mask, so 0b10100
// visits slots 2 and 4, and the loop condition keeps zero away from the bit count.
bool PatternSlotBank::swapScheduledVariations (int bar) noexcept
{
    bool published = false;

    for (auto live = liveSlots.load (std::memory_order_acquire); live != 0; live &= live - 1)
    {
        auto& s = slots[(size_t) __builtin_ctz (live)];
        if (! s.liveRandomActive.load (std::memory_order_acquire) || s.targetBar.load (std::memory_order_acquire) != bar)
            continue;
        // A slot being written is passed over with its target intact, so a later call for the same
        // bar can still publish it.
        if (! s.tryLock())
            continue;

        const uint32_t seq = s.sequence.load (std::memory_order_acquire);
        if ((seq & 1u) == 0 && s.targetBar.load (std::memory_order_acquire) == bar)
        {
            const int ready = s.readyIndex.load (std::memory_order_acquire);
            uint32_t word = s.publishedWord.load (std::memory_order_acquire);

            // Publishes if the sequence has not moved since the ready index was read and the word
            // is still the one loaded.
            if (s.sequence.load (std::memory_order_acquire) == seq
                && s.publishedWord.compare_exchange_strong (word, nextPublishedWord (word, ready), std::memory_order_acq_rel))
            {
                int expected = bar;
                // Clears the target so that a second call in this bar does not publish again, but
                // leaves it alone if it no longer names this bar.
                s.targetBar.compare_exchange_strong (expected, -1, std::memory_order_acq_rel);
                published = true;
            }
        }

        s.unlock();
    }

    return published;
}

bool PatternSlotBank::isAnyLiveRandomActive() const noexcept
{
    return liveSlots.load (std::memory_order_acquire) != 0;
}

bool PatternSlotBank::isLiveRandomActive (int slot) const noexcept
{
    return inRange (slot) && slots[(size_t) slot].liveRandomActive.load (std::memory_order_acquire);
}

// Leaves the caller's pointer untouched on false. On true it points into the slot itself, at a
// buffer that pickFreeBuffer passes over for as long as it is published.
bool PatternSlotBank::getPublishedSnapshot (int slot, const LaneSnapshot*& snapshot) const noexcept
{
    if (! isLiveRandomActive (slot))
        return false;

    const auto& s = slots[(size_t) slot];
    snapshot = &s.buffers[s.publishedIndex()];
    return true;
}

// Gives the limited value that advanceLiveRandom works with, which can differ from the stored one.
int PatternSlotBank::getIntervalBars (int slot) const
{
    if (! inRange (slot))
        return 1;

    const juce::ScopedLock sl (lock);
    return clampInterval (slots[(size_t) slot].pattern->liveRandom.intervalBars);
}

// Takes the lock under which advanceLiveRandom reads the seed. A variation already scheduled is
// kept, so the new seed counts from the next one generated.
void PatternSlotBank::setInstanceSeed (int seed)
{
    const juce::ScopedLock sl (lock);
    instanceSeed = seed;
}
