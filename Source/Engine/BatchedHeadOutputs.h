#pragma once

#include "Engine/SincInterpolator.h"

#include <algorithm>

// The outputs of a loop that reads a head (and, while it crossfades, an old
// head) from a two-channel ring once per stereo sample. Each sample's reads
// wait in a PairReadBatch with the output they make, and the outputs are
// written when the batch is evaluated: when it is full, or at flush. A read
// that reaches the positions the loop writes before then is evaluated at once,
// after everything kept before it, so outputs are written in sample order.
//
// Output is the loop's record of how to write one sample, with int fields
// newSlot and oldSlot (-1: no old head). The loop's writer is called as
// write (output, firstNew, secondNew, firstOld, secondOld).
template <typename Output>
class BatchedHeadOutputs
{
public:
    BatchedHeadOutputs (const float* firstChannel, const float* secondChannel, int ringLength) noexcept
        : first (firstChannel), second (secondChannel), length (ringLength)
    {
    }

    // The reads at newPosition (and at oldPosition when withOld), at read speed
    // `rate`, for a sample written just before the loop writes index writePos.
    template <typename Write>
    void add (Output out, const SincKernels& kernels, double newPosition, bool withOld, double oldPosition, double rate,
              int writePos, Write& write) noexcept
    {
        if (! batch.hasRoomFor (2))
            flush (write);

        SincRead& newRead = batch.freeSlot (0);
        SincRead& oldRead = batch.freeSlot (1);
        newRead = locateRead (kernels, length, newPosition, rate);
        if (withOld)
            oldRead = locateRead (kernels, length, oldPosition, rate);

        if (readsAfter (newRead, length, writePos, PairReadBatch::capacity)
            || (withOld && readsAfter (oldRead, length, writePos, PairReadBatch::capacity)))
        {
            // Evaluating the batch only clears its count: both reads stay where they are.
            flush (write);
            float heads[2] {};
            float oldHeads[2] {};
            readAtPair (first, second, length, newRead, heads[0], heads[1]);
            if (withOld)
                readAtPair (first, second, length, oldRead, oldHeads[0], oldHeads[1]);
            out.newSlot = 0;
            out.oldSlot = withOld ? 0 : -1;
            write (out, heads[0], heads[1], oldHeads[0], oldHeads[1]);
            return;
        }

        out.newSlot = batch.keep();
        out.oldSlot = withOld ? batch.keep() : -1;
        pending[pendingCount++] = out;
    }

    // Evaluates the kept reads and writes their outputs.
    template <typename Write>
    void flush (Write& write) noexcept
    {
        if (pendingCount == 0)
            return;

        batch.evaluate (first, second, length);

        for (int i = 0; i < pendingCount; ++i)
        {
            const auto& out = pending[i];
            const int old = std::max (out.oldSlot, 0);
            write (out, batch.firstValue (out.newSlot), batch.secondValue (out.newSlot), batch.firstValue (old),
                   batch.secondValue (old));
        }

        batch.clear();
        pendingCount = 0;
    }

private:
    const float* first;
    const float* second;
    int length;
    PairReadBatch batch;
    Output pending[PairReadBatch::capacity];
    int pendingCount = 0;
};
