#pragma once

#include "Engine/GrainVoice.h"
#include "Engine/LaneBlock.h"
#include "Engine/SincInterpolator.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

struct PlayerState;

// Settings for one chunk of the grain engine. The defaults are the values the
// audio callback uses for the grain lane.
struct GrainParams
{
    float amount = 0.0f;          // grain lane value, 0..1: spawn rate and wet level
    float mix = 1.0f;             // scales the wet level, 0..1
    float grainMs = 140.0f;       // grain length
    float density = 24.0f;        // grains per second at full amount
    float delayMs = 320.0f;       // mean distance of a grain's start behind the newest input
    float delayJitterMs = 80.0f;  // +- random deviation of that distance
    float densityJitter = 0.1f;   // +- random fraction of the interval between grains
    float pitch = 0.0f;           // grain transposition in semitones, -24..24
    float spread = 0.65f;         // stereo spread of the grains, 0..1
    int32_t window = 0;           // 0 Hann, 1 triangle, 2 flat
};

// Granular lane: records the input into an eight-second ring and, while the
// grain amount is above 0, plays up to 64 short windowed grains read a few
// hundred milliseconds back, mixed with the dry signal on an equal-power curve.
// Everything after prepare runs on the audio thread and never allocates.
class GrainEngine
{
public:
    static constexpr int maxVoices = 64;
    static constexpr int maxChunk = 32;

    GrainEngine();

    // Sizes the ring for the rate (1 or 2 channels) and resets. Allocates: call
    // only while no audio is processed.
    void prepare (double newSampleRate, int numChannels);

    // Forgets all grains and the recorded history.
    void reset() noexcept;

    // Fades sounding grains out over about 90 ms (transport stop).
    void requestFadeOut() noexcept;

    // Processes up to 32 samples; inputs and outputs may alias. A null right
    // input reads the left one for both sides.
    void processChunk (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                       int numSamples, const GrainParams& params) noexcept;

    // A whole block with amount 0: lets sounding grains finish, else passes the
    // audio through. A null right output is allowed (mono).
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept;

    // Records audio without producing output.
    void writeInput (const float* left, const float* right, int numSamples) noexcept;

    // Renders the grain lane of one step player over a block in place, in chunks
    // of 32 samples, each with the grain value of the pattern cell at its phase
    // (the phase advancing through the block when `advance` is set). `right` is
    // null for a mono buffer. A player without a snapshot, cells or a valid cycle
    // length only lets sounding grains finish. `upstream`, when given, is the
    // pitch engine's recording, whose newest samples are this block: while the
    // lane only records a stereo block that reached it as recorded there, the
    // block is not copied here; the samples a grain could start from are taken
    // from there once the lane sounds. Returns whether the audio was left as it was.
    bool renderLane (float* left, float* right, int numSamples, const PlayerState& player,
                     float swing, float mix, bool advance, const UpstreamRecording* upstream = nullptr) noexcept;

    // What renderLane does with a block of a player whose grain lane is all
    // zeros while the engine is idle, without reading the lane.
    void recordWhileIdle (const float* left, const float* right, int numSamples,
                          const UpstreamRecording* upstream = nullptr) noexcept;

    // True when nothing sounds and the ring exists: grain value 0 only records.
    bool isIdle() const noexcept;

    int getActiveCount() const noexcept { return activeCount; }
    const GrainVoice& getVoice (int index) const noexcept { return grains[(std::size_t) std::clamp (index, 0, maxVoices - 1)]; }
    uint64_t getWriteCount() const noexcept { return writeCount; }
    int getRingSize() const noexcept { return ringSize; }
    int getMaxGrainLength() const noexcept { return maxGrainLength; }

private:
    float* ringLeft() const noexcept { return static_cast<float*> (ringPages.get()); }
    float* ringRight() const noexcept { return ringLeft() + ringSize; }

    static constexpr float silenceThreshold = 0.00001f;
    static constexpr float idleLevel = 0.000001f;

    double sampleRate = 48000.0;
    int32_t channels = 2;
    int32_t ringSize = 0;
    int32_t ringMask = 0;
    int32_t maxDelay = 0;
    int32_t maxGrainLength = 0;
    int32_t margin = 40;
    uint64_t writeCount = 0;
    int32_t filled = 0;
    // Both channels of the ring, left then right, on zero pages (ZeroPageBuffer):
    // resident only as the audio records.
    Platform::ZeroPages ringPages;
    // Built on construction, so that the audio thread never builds them.
    const SincKernels* sincKernels = &buildSincKernels();
    std::array<GrainVoice, maxVoices> grains {};
    int32_t activeCount = 0;
    double spawnCountdown = 0.0;
    float wet = 0.0f;
    float normGain = 1.0f;
    float wetCoeff = 0.1f;
    float normCoeff = 0.1f;
    uint32_t rng = 0x9e3779b9u;
    uint32_t nextSerial = 1;
    int32_t windowType = 0;
    bool fadeOutRequested = false;
    float fadeGain = 1.0f;
    int32_t silentChunks = 0;

    float nextRandom() noexcept;
    void spawnGrain (const GrainParams& params) noexcept;
    // Adds every active grain to the interleaved left and right sums.
    void renderGrains (float* accumulated, int numSamples) noexcept;
    // Returns whether the chunk was only recorded.
    bool processLaneChunk (float* left, float* right, int numSamples, float amount, float mix) noexcept;
    void takeOwedSamples (const UpstreamRecording* upstream, int numSamples) noexcept;

    // How far back from the newest input a grain of the lane can start (its
    // delay with the jitter, the margin and the reader's kernel).
    int32_t laneReach = 0;
    // The newest samples before writeCount that were left in the upstream
    // recording instead of being copied here.
    int32_t owed = 0;
};
