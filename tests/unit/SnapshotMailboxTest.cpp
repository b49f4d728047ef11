/*
 * Checks the mailbox on one thread, where each step can be followed exactly. A write fills a
 * buffer other than the current one and moves the written index; the reader's view changes only
 * when a commit moves the read index to it. The snapshots carry one mark in all their lanes, so a
 * single number tells which write is being looked at.
 */
#include "Patterns/SnapshotMailbox.h"

#include <gtest/gtest.h>

namespace
{
    LaneSnapshot markedSnapshot (float mark, int32_t stepCount = 16)
    {
        LaneSnapshot s;
        for (int i = 0; i < LaneSnapshot::maxSteps; ++i)
        {
            s.gate[i] = mark;
            s.width[i] = mark;
            // Pan holds the negated mark, so a mix-up between pan and another lane shows.
            s.pan[i] = -mark;
            s.pitch[i] = mark;
            s.time[i] = mark;
            s.grain[i] = mark;
        }
        s.stepCount = stepCount;
        return s;
    }

    // Compares the lanes only; a test that cares about the step count checks it separately.
    bool carriesMark (const LaneSnapshot& s, float mark)
    {
        for (int i = 0; i < LaneSnapshot::maxSteps; ++i)
            if (s.gate[i] != mark || s.width[i] != mark || s.pan[i] != -mark || s.pitch[i] != mark
                || s.time[i] != mark || s.grain[i] != mark)
                return false;
        return true;
    }

    bool isDefault (const LaneSnapshot& s)
    {
        const LaneSnapshot d;
        for (int i = 0; i < LaneSnapshot::maxSteps; ++i)
            if (s.gate[i] != d.gate[i] || s.width[i] != d.width[i] || s.pan[i] != d.pan[i]
                || s.pitch[i] != d.pitch[i] || s.time[i] != d.time[i] || s.grain[i] != d.grain[i])
                return false;
        // The count is compared with a literal 32, which pins the default itself and not just
        // agreement with a fresh object.
        return s.stepCount == 32;
    }
}

TEST (SnapshotMailbox, StartsWithDefaultSnapshotAndZeroIndices)
{
    SnapshotMailbox box;
    EXPECT_EQ (box.readIndex(), 0);
    EXPECT_EQ (box.writtenIndex(), 0);
    EXPECT_TRUE (isDefault (box.current()));
    EXPECT_TRUE (isDefault (box.latest()));
}

TEST (SnapshotMailbox, WriteIsSeenOnlyAfterCommit)
{
    SnapshotMailbox box;
    box.write (markedSnapshot (0.25f, 12));

    EXPECT_TRUE (isDefault (box.current()));
    EXPECT_TRUE (carriesMark (box.latest(), 0.25f));
    // The written index moves to 1 at once, while the current snapshot stays the default until the
    // commit.
    EXPECT_EQ (box.writtenIndex(), 1);

    box.commit();
    EXPECT_EQ (box.readIndex(), 1);
    EXPECT_TRUE (carriesMark (box.current(), 0.25f));
    EXPECT_EQ (box.current().stepCount, 12);
}

TEST (SnapshotMailbox, SecondWriteBetweenBlocksWins)
{
    SnapshotMailbox box;
    // Committing before anything was written is allowed. Of the two writes that follow, 0.1 is
    // replaced before the reader ever sees it.
    box.commit();
    box.write (markedSnapshot (0.1f));
    box.write (markedSnapshot (0.2f));
    box.commit();
    EXPECT_TRUE (carriesMark (box.current(), 0.2f));

    // A commit without a new write keeps the current snapshot.
    box.commit();
    EXPECT_TRUE (carriesMark (box.current(), 0.2f));
}

TEST (SnapshotMailbox, WritersNeverTouchTheCurrentBuffer)
{
    SnapshotMailbox box;
    box.write (markedSnapshot (0.5f));
    box.commit();

    // Ten writes without a commit have to reuse buffers, and none may land in the one being read.
    // The mark 0.5 differs from each of the marks written here, so an overwrite would show.
    for (int i = 1; i <= 10; ++i)
    {
        box.write (markedSnapshot ((float) i));
        EXPECT_NE (box.writtenIndex(), box.readIndex());
        EXPECT_TRUE (carriesMark (box.current(), 0.5f)) << "after write " << i;
    }

    box.commit();
    EXPECT_TRUE (carriesMark (box.current(), 10.0f));
}

TEST (SnapshotMailbox, TryWriteFailsWhileAWriterHoldsTheFlagAndChangesNothing)
{
    SnapshotMailbox box;
    box.write (markedSnapshot (0.3f));
    box.commit();
    // Left uncommitted, so the current snapshot (0.3) and the pending one (0.4) differ and the
    // refused write can be shown to spare both.
    box.write (markedSnapshot (0.4f));

    const auto read = box.readIndex();
    const auto written = box.writtenIndex();
    {
        // Holds the writer flag until the end of this inner block; the try-write further down
        // succeeds only because it has been released by then.
        const SnapshotMailbox::WriterLock writer (box);
        EXPECT_FALSE (box.tryWrite (markedSnapshot (0.9f)));
    }

    EXPECT_EQ (box.readIndex(), read);
    EXPECT_EQ (box.writtenIndex(), written);
    EXPECT_TRUE (carriesMark (box.current(), 0.3f));
    EXPECT_TRUE (carriesMark (box.latest(), 0.4f));
    box.commit();
    EXPECT_TRUE (carriesMark (box.current(), 0.4f));

    // Once the flag is free again the try-write goes through like a write.
    EXPECT_TRUE (box.tryWrite (markedSnapshot (0.9f)));
    box.commit();
    EXPECT_TRUE (carriesMark (box.current(), 0.9f));
}

TEST (SnapshotMailbox, AcquireLatestCommitsAndCopyCurrentCopiesTheReadBuffer)
{
    SnapshotMailbox box;
    box.write (markedSnapshot (0.6f));
    EXPECT_TRUE (carriesMark (box.acquireLatest(), 0.6f));
    EXPECT_EQ (box.readIndex(), box.writtenIndex());

    // Not committed, so the copy must still be the 0.6 snapshot that acquireLatest made current.
    box.write (markedSnapshot (0.7f));
    EXPECT_TRUE (carriesMark (box.copyCurrent(), 0.6f));
}
