#pragma once

#include "Patterns/LaneSnapshot.h"

#include <atomic>
#include <cstdint>

// Counts the writes into a group of mailboxes, so that the reader commits the
// group only in a block after something was written into it. A write counted
// after the reader looked is committed by the next block, as if it had come
// a little later.
class MailboxWrites
{
public:
    void noteWrite() noexcept { count.fetch_add (1, std::memory_order_release); }

    // Reader: true when a write was counted since the last call.
    bool takeNew() noexcept
    {
        const auto now = count.load (std::memory_order_acquire);
        if (now == seen)
            return false;
        seen = now;
        return true;
    }

private:
    std::atomic<uint32_t> count { 0 };
    uint32_t seen = 0;
};

// Three-buffer hand-over of LaneSnapshot values from one writer at a time to
// the audio thread. The reader's index and the last written index live in one
// atomic word, so the reader's commit and a writer's publication can never
// interleave: a writer only ever fills the buffer that is neither being read
// nor the latest, and the reader never sees a half-written buffer.
class SnapshotMailbox
{
public:
    SnapshotMailbox() noexcept = default;

    SnapshotMailbox (const SnapshotMailbox&) = delete;
    SnapshotMailbox& operator= (const SnapshotMailbox&) = delete;

    // Writer side, blocking: waits for another writer (at most one snapshot copy).
    void write (const LaneSnapshot& snapshot) noexcept;

    // Writer side for the audio thread: takes the writer flag once; false (and
    // nothing changed) when another writer holds it.
    bool tryWrite (const LaneSnapshot& snapshot) noexcept;

    // Reader (audio thread), start of every block: the last written snapshot becomes current.
    void commit() noexcept;

    // Reader: the snapshot made current by the last commit.
    const LaneSnapshot& current() const noexcept;

    // Writer's own thread only: the snapshot written last. Another thread may
    // see it overwritten by the writer's next-but-one write.
    const LaneSnapshot& latest() const noexcept;

    // Reader (audio thread): commits and returns the snapshot written last, which
    // stays untouched by writers until the reader's next commit.
    const LaneSnapshot& acquireLatest() noexcept;

    // Any thread other than the reader: a copy of the current snapshot, taken
    // while holding the writer flag (blocking, like write).
    LaneSnapshot copyCurrent() const noexcept;

    // Every later write is also counted in `writes` (set once, before any write).
    void countWritesIn (MailboxWrites& writes) noexcept { writeCount = &writes; }

    uint8_t readIndex() const noexcept;
    uint8_t writtenIndex() const noexcept;

    // Holds the writer flag for its lifetime, waiting for it like write does;
    // while it lives no writer can change any buffer.
    class WriterLock
    {
    public:
        explicit WriterLock (const SnapshotMailbox& mailbox) noexcept;
        ~WriterLock();

        WriterLock (const WriterLock&) = delete;
        WriterLock& operator= (const WriterLock&) = delete;

    private:
        const SnapshotMailbox& owner;
    };

private:
    // Bits 0-1: read index; bits 2-3: written index.
    static constexpr uint32_t readOf (uint32_t word) noexcept { return word & 3u; }
    static constexpr uint32_t writtenOf (uint32_t word) noexcept { return (word >> 2) & 3u; }
    static constexpr uint32_t makeWord (uint32_t read, uint32_t written) noexcept { return read | (written << 2); }

    void releaseWriter() const noexcept;
    void writeHoldingFlag (const LaneSnapshot& snapshot) noexcept;

    LaneSnapshot buffers[3];
    std::atomic<uint32_t> indices { 0 };
    mutable std::atomic<int32_t> busy { 0 };
    MailboxWrites* writeCount = nullptr;
};

// The preview mailbox of one slot's pending edit: the snapshot and whether it
// replaces the slot's stored pattern for the players (read on both threads).
struct PendingEditMailbox
{
    SnapshotMailbox mailbox;
    std::atomic<bool> previewActive { false };
};
