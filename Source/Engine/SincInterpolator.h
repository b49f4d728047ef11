#pragma once

#include <cmath>
#include <cstdint>

// Windowed-sinc reads of a circular buffer at fractional positions, shared by the
// pitch, time and grain engines. The kernel narrows its bandwidth as the read
// speed grows so that fast reads do not alias.

// Lanczos-windowed sinc kernels, 256 sub-phases each. One 8-tap table at full
// bandwidth serves reads at speed 1 or slower; five 16-tap tables cut off at
// pi / divisor for faster reads. Every row is normalised to sum to 1.
struct SincKernels
{
    static constexpr int subPhases = 256;
    static constexpr int shortTaps = 8;
    static constexpr int longTaps = 16;
    static constexpr int numLongTables = 5;
    static constexpr double longDivisors[numLongTables] { 1.0, 1.19, 1.41, 1.68, 2.0 };
    // Integer arithmetic gives fmod's result exactly below this magnitude.
    static constexpr double exactIntegers = 9.0e15;

    float shortTable[subPhases][shortTaps];
    float longTables[numLongTables][subPhases][longTaps];
};

// The process-wide kernels, built on the first call (thread-safe); engines call
// this from prepare so that the audio thread never builds them.
const SincKernels& buildSincKernels() noexcept;

// A read position resolved against a buffer length: the first tap and the
// kernel row. Resolved once, it serves every channel read at that position.
struct SincRead
{
    int index = 0;
    int taps = 0;                  // 0: the stored sample at index, exactly
    const float* kernel = nullptr;
};

// The floor of a position outside 0..length and its index wrapped into the buffer.
void locateOutside (double position, int length, double& whole, int64_t& wrapped) noexcept;

// Resolves `position` with `kernels` (from buildSincKernels) in a circular buffer of `length` (at least 1) samples.
// Positions within 1e-6 of an integer read the stored sample exactly. `rate`
// is the read speed and chooses the kernel.
inline SincRead locateRead (const SincKernels& kernels, int length, double position, double rate) noexcept
{
    if (! std::isfinite (position))
        position = 0.0;

    // Positions inside the buffer, the usual case: truncation is the floor and
    // the index needs no wrap.
    double whole;
    int64_t wrapped;

    if (position >= 0.0 && position < length)
    {
        wrapped = (int64_t) position;
        whole = (double) wrapped;
    }
    else
    {
        locateOutside (position, length, whole, wrapped);
    }

    const double fraction = position - whole;

    SincRead read;
    read.index = (int) wrapped;

    if (fraction < 1.0e-6 || fraction > 0.999999)
    {
        if (fraction > 0.5 && ++read.index == length)
            read.index = 0;

        return read;
    }

    // Rounds half away from zero like lround: the scaled fraction is positive
    // and its distance to the integer below is exact.
    const double scaled = fraction * SincKernels::subPhases;
    auto subPhase = (int) scaled;

    if (scaled - subPhase >= 0.5)
        ++subPhase;

    if (subPhase == SincKernels::subPhases)
    {
        subPhase = 0;

        if (++read.index == length)
            read.index = 0;
    }

    const double speed = std::abs (rate);

    if (speed <= 1.0)
    {
        read.taps = SincKernels::shortTaps;
        read.kernel = kernels.shortTable[subPhase];
        return read;
    }

    int table = 4;

    if (speed <= 1.19)
        table = 1;
    else if (speed <= 1.41)
        table = 2;
    else if (speed <= 1.68)
        table = 3;

    read.taps = SincKernels::longTaps;
    read.kernel = kernels.longTables[table][subPhase];
    return read;
}

// The value of the circular buffer `samples` (of the `length` the read was
// located with) at that read.
float readAt (const float* samples, int length, const SincRead& read) noexcept;

// readAt for two buffers of the same length at one read. Their sums run side
// by side, so neither waits on the other; each value is exactly readAt's.
void readAtPair (const float* first, const float* second, int length, const SincRead& read,
                 float& firstValue, float& secondValue) noexcept;

// The value of the circular buffer `samples` (of `length` samples) at `position`,
// wrapped into the buffer: locateRead and readAt in one.
float readInterpolated (const float* samples, int length, double position, double rate) noexcept;

// std::fmod (position, length), computed faster for positions from 0 on.
double wrapPosition (double position, int length) noexcept;

// Reads of a two-channel ring whose values a loop needs only some samples
// later, kept and then evaluated together: four reads at a time run their
// kernel sums side by side instead of each waiting on its own. Every value is
// exactly readAtPair's. Fixed size: the owner evaluates before it is full.
class PairReadBatch
{
public:
    static constexpr int capacity = 32;

    bool hasRoomFor (int more) const noexcept { return count + more <= capacity; }
    // Reads are located straight into the free slots (a read copied in whole
    // just after it was built would be loaded wider than it was stored, which
    // stalls); keep takes the next free one into the batch.
    SincRead& freeSlot (int offset) noexcept { return reads[count + offset]; }
    int keep() noexcept { return count++; }
    void evaluate (const float* first, const float* second, int length) noexcept;
    void clear() noexcept { count = 0; }
    float firstValue (int slot) const noexcept { return firstValues[slot]; }
    float secondValue (int slot) const noexcept { return secondValues[slot]; }

private:
    SincRead reads[capacity];
    float firstValues[capacity];
    float secondValues[capacity];
    int count = 0;
};

// Whether a read takes any sample from the `span` positions after writePos in
// a ring of `length`: the positions a loop writes before a batched read of it
// is evaluated.
inline bool readsAfter (const SincRead& read, int length, int writePos, int span) noexcept
{
    const int lowest = read.taps > 0 ? read.index - read.taps / 2 + 1 : read.index;
    const int count = read.taps > 0 ? read.taps : 1;
    int distance = lowest - writePos - 1;

    if (distance < 0)
        distance += length;

    if (distance < 0 || distance >= length)
    {
        distance %= length;

        if (distance < 0)
            distance += length;
    }

    // The taps cover [lowest, lowest + count); the written run [writePos + 1, writePos + span].
    return distance < span || distance > length - count;
}

// wrapPosition for a position that moves a little at a time: while it stays
// within the same turn of the ring, the wrap is a subtraction. Gives exactly
// wrapPosition's value.
class RingWrap
{
public:
    double operator() (double position, int length) noexcept
    {
        if (! (position >= 0.0 && position < SincKernels::exactIntegers && length > 0))
            return wrapPosition (position, length);

        // From 0 on, truncation is the floor.
        const auto w = (int64_t) position;
        const double whole = (double) w;

        // turnStart is a multiple of the length, so within the turn the remainder is w - turnStart.
        if (length != turnLength || w < turnStart || w - turnStart >= length)
        {
            turnStart = w - w % length;
            turnLength = length;
        }

        return (double) (w - turnStart) + (position - whole);
    }

private:
    int64_t turnStart = 0;
    int turnLength = 0;
};

// Moves a circular read position by `delta` and wraps it back into 0..length.
inline void wrapAdvance (int length, double& position, double delta) noexcept
{
    position += delta;

    if (length < 1 || ! std::isfinite (position))
    {
        position = 0.0;
        return;
    }

    while (position >= length)
        position -= length;

    while (position < 0.0)
        position += length;
}
