/*
 * Hands lane snapshots between threads through three buffers and one atomic word holding the read
 * and written indices. A writer takes the busy flag, fills a buffer that neither index names and
 * publishes it; commit later moves the read index there. The flag also holds writers off during
 * copyCurrent, while commit, current and latest ignore it.
 */
#include "Patterns/SnapshotMailbox.h"

#include <thread>

SnapshotMailbox::WriterLock::WriterLock (const SnapshotMailbox& mailbox) noexcept
    : owner (mailbox)
{
    while (owner.busy.exchange (1, std::memory_order_acquire) != 0)
        std::this_thread::yield();
}

SnapshotMailbox::WriterLock::~WriterLock()
{
    owner.releaseWriter();
}

void SnapshotMailbox::releaseWriter() const noexcept
{
    busy.store (0, std::memory_order_release);
}

void SnapshotMailbox::write (const LaneSnapshot& snapshot) noexcept
{
    const WriterLock writer (*this);
    writeHoldingFlag (snapshot);
}

bool SnapshotMailbox::tryWrite (const LaneSnapshot& snapshot) noexcept
{
    if (busy.exchange (1, std::memory_order_acquire) != 0)
        return false;

    writeHoldingFlag (snapshot);
    releaseWriter();
    return true;
}

void SnapshotMailbox::writeHoldingFlag (const LaneSnapshot& snapshot) noexcept
{
    // Only the reader changes the read index, and only to the written index,
    // which no one else changes while the flag is held: a buffer that is
    // neither of the two now stays free until this write is published.
    const auto word = indices.load (std::memory_order_acquire);
    const auto read = readOf (word);
    const auto written = writtenOf (word);

    // Two indices exclude at most two of the three buffers, so the loop finds a free one: read 1
    // and written 0 give 2.
    uint32_t target = 0;
    for (uint32_t i = 0; i < 3; ++i)
    {
        if (i != read && i != written)
        {
            target = i;
            break;
        }
    }

    buffers[target] = snapshot;

    // The reader may commit during the copy, so each try keeps the read index found in expected.
    // With target 2, word 4 (read 0, written 1) becomes 8, but 9 if a commit has made it 5.
    auto expected = indices.load (std::memory_order_relaxed);
    while (! indices.compare_exchange_weak (expected, makeWord (readOf (expected), target),
                                            std::memory_order_acq_rel, std::memory_order_relaxed))
    {
    }

    if (writeCount != nullptr)
        writeCount->noteWrite();
}

void SnapshotMailbox::commit() noexcept
{
    auto expected = indices.load (std::memory_order_acquire);
    // A publication in between makes the exchange fail and reloads expected, so the newer index is
    // taken.
    while (readOf (expected) != writtenOf (expected))
    {
        if (indices.compare_exchange_weak (expected, makeWord (writtenOf (expected), writtenOf (expected)),
                                           std::memory_order_acq_rel, std::memory_order_acquire))
            break;
    }
}

const LaneSnapshot& SnapshotMailbox::current() const noexcept
{
    return buffers[readOf (indices.load (std::memory_order_acquire))];
}

const LaneSnapshot& SnapshotMailbox::latest() const noexcept
{
    return buffers[writtenOf (indices.load (std::memory_order_acquire))];
}

const LaneSnapshot& SnapshotMailbox::acquireLatest() noexcept
{
    commit();
    return current();
}

LaneSnapshot SnapshotMailbox::copyCurrent() const noexcept
{
    // Without the flag, a commit during the copy could free this buffer for a writer to fill.
    const WriterLock writer (*this);
    return current();
}

uint8_t SnapshotMailbox::readIndex() const noexcept
{
    return (uint8_t) readOf (indices.load (std::memory_order_acquire));
}

uint8_t SnapshotMailbox::writtenIndex() const noexcept
{
    return (uint8_t) writtenOf (indices.load (std::memory_order_acquire));
}
