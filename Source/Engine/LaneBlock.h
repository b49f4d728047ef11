#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "Engine/SwingWarp.h"
#include "Platform/ZeroPages.h"

struct LaneSnapshot;

// A ring recording: every recorded sample in order, the newest just before
// index `end`, wrapping at the ring's length.
struct RingRecording
{
    const juce::AudioBuffer<float>* ring = nullptr;
    int end = 0;
};

// What the lane engine upstream recorded of its input (the pitch engine's
// ring) and whether the block now reaching the next engine is exactly what it
// recorded there (every engine before left the block untouched). An engine
// that only records may then skip its own copy and take the samples from this
// recording later, when it needs them.
struct UpstreamRecording
{
    RingRecording recording;
    bool blockAsRecorded = false;
};

// What the lane scans below find in the playing cells of one snapshot, taken
// once when the snapshot starts to play instead of by every engine in every
// block. An engine uses it only when `cells` is the count it would scan.
struct LaneSummary
{
    int cells = 0;
    bool pitchShifts = false;         // anyFiniteAtLeastHalf of the pitch lane
    bool timeMoves = false;           // anyFiniteNotHalf of the time lane
    bool grainSounds = false;         // anyAboveZero of the grain lane
    bool grainAlike = false;          // allEqualFirst of the grain lane
    bool gateWidthPanAlike = false;   // allEqualFirst of the gate, width and pan lanes
    bool gateWidthPanNeutral = false; // alike, with gate 1, width 1 and pan 0 in every cell
};

// Block-level helpers shared by the ring-buffer lane engines (pitch, time).
namespace LaneBlock
{
    // Sizes the recording ring on fresh zero pages (ZeroPageBuffer): 8 s plus
    // one block (at least 8192 samples) per channel, so no tempo ever needs a
    // larger one. Returns its length.
    int allocateRecordingRing (juce::AudioBuffer<float>& ring, Platform::ZeroPages& pages, double sampleRate,
                               int maxBlockSize, int channels);

    // Per-sample coefficient of a one-pole smoother with the given time constant.
    float onePoleCoefficient (double sampleRate, double milliseconds) noexcept;

    // The swing warp of a lane loop; unreadable swing counts as straight.
    SwingWarp laneWarp (int cells, float swing) noexcept;

    // The step cell the swung phase falls in, 0..cells-1, with the loop's laneWarp.
    int swungCell (float phase, int cells, const SwingWarp& warp) noexcept;

    // The cell that every sample of a block reads when the phase starts at
    // `phase` and grows by `increment` per sample as the engines' loops add it
    // (in double precision, each sample's cell read at the phase in single),
    // or -1 when the cell may change within the block (or the phase wraps).
    int uniformCell (double phase, double increment, int numSamples, int cells, const SwingWarp& warp) noexcept;

    // Copies `count` samples of one channel of a recording, those that end `skip`
    // samples before its newest, into the circular `dest` (destLength samples)
    // so that they end just before index destEnd.
    void copyRecorded (const RingRecording& source, int sourceChannel, int skip, float* dest,
                       int destLength, int destEnd, int count) noexcept;

    // Writes the first `channels` channels of a block of numSamples into the
    // circular `ring` from index writePos (within the ring) on; a block longer
    // than the ring leaves its last ring-length samples there.
    void writeToRing (juce::AudioBuffer<float>& ring, const juce::AudioBuffer<float>& buffer, int channels,
                      int writePos, int numSamples) noexcept;

    // Asks the CPU for the cache lines of `count` samples from `samples` on,
    // with intent to write them. A recording ring sweeps megabytes, so each
    // block's lines are cold; hinted one block ahead, the next copy does not
    // wait for their ownership. Only a hint: it changes no memory.
    void prefetchForWriting (const float* samples, int count) noexcept;

    // Scans of a lane's first `count` values (count at most LaneSnapshot::maxSteps),
    // four at a time. Each gives exactly what the plain loop in its comment gives.
    // Any finite |value| >= 0.5: any (isfinite (v) && std::abs (v) >= 0.5f).
    bool anyFiniteAtLeastHalf (const float* values, int count) noexcept;
    // Any finite value other than 0.5: any (isfinite (v) && v != 0.5f).
    bool anyFiniteNotHalf (const float* values, int count) noexcept;
    // Any value above 0: any (v > 0.0f).
    bool anyAboveZero (const float* values, int count) noexcept;
    // Every value of the three lanes bitwise-equal to the lane's first under ==:
    // all (a[i] == a[0] && b[i] == b[0] && c[i] == c[0]).
    bool allEqualFirst (const float* a, const float* b, const float* c, int count) noexcept;

    // The summary of a snapshot's first stepCount cells, stepCount clamped to 1..32.
    LaneSummary summarise (const LaneSnapshot& snapshot) noexcept;

    // The caller's silence flag when given, else whether the block's peak is below -100 dB.
    bool isSilent (const juce::AudioBuffer<float>& buffer, int numSamples, const bool* silence) noexcept;
}
