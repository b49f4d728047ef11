#pragma once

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

// Resolves `position` with `kernels` (from buildSincKernels) in a circular buffer of `length` (at least 1) samples.
// Positions within 1e-6 of an integer read the stored sample exactly. `rate`
// is the read speed and chooses the kernel.
SincRead locateRead (const SincKernels& kernels, int length, double position, double rate) noexcept;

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

// wrapPosition for a position that moves a little at a time: while it stays
// within the same turn of the ring, the wrap is a subtraction. Gives exactly
// wrapPosition's value.
class RingWrap
{
public:
    double operator() (double position, int length) noexcept;

private:
    int64_t turnStart = 0;
    int turnLength = 0;
};

// Moves a circular read position by `delta` and wraps it back into 0..length.
void wrapAdvance (int length, double& position, double delta) noexcept;
