#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "Engine/LaneBlock.h"
#include "Engine/SincInterpolator.h"

struct LaneSnapshot;

// Transposes audio by whole semitones per pattern cell with a delay-line shifter:
// the input is recorded into a ring and read back at 2^(semitones/12) by a head
// that starts a fixed latency behind the write head and is re-anchored with a
// short smoothstep crossfade when it drifts too close to either end of the
// two-bar window or the cell's pitch jumps. While the pitch lane is neutral the
// engine only records and leaves the audio untouched.
class PitchEngine
{
public:
    // Allocates the ring for `channels` channels (at least one) and resets the state.
    void prepare (double sampleRate, int maxBlockSize, int channels);

    // Processes one (sub-)block in place. `phase` is the player's cycle phase,
    // `cycleLength` its cycle in samples, `stepCount` the cells of `snapshot`;
    // the phase advances through the block only while `clockRunning`. `silence`
    // is the caller's silence flag for the block, or null to measure it here;
    // `summary`, when given, is the snapshot's lane summary.
    void process (juce::AudioBuffer<float>& buffer, const LaneSnapshot* snapshot, float phase, float cycleLength,
                  int stepCount, float swing, float mix, double bpm, int numerator, int denominator,
                  bool clockRunning, const bool* silence, const LaneSummary* summary = nullptr) noexcept;

    // Nothing sounds or fades: a block with a neutral pitch lane is only recorded.
    bool isResting() const noexcept { return wet <= 0.001f && crossfadeCount == 0 && engaged <= 1.0e-4f; }
    // What process does with a block while resting and the lane is neutral,
    // without reading the lane.
    void recordWhileResting (const juce::AudioBuffer<float>& buffer, double bpm, int numerator, int denominator,
                             const bool* silence) noexcept;

    // Forgets the heads and the recording state (the recorded samples stay).
    void reset() noexcept;

    // Delay of the processed signal, 0 while the engine is idle.
    int getLatency() const noexcept;
    // The delay while engaged.
    int getEngagedLatency() const noexcept { return latency; }

    // Every sample processed since the last reset is in the ring in order: the
    // later engines and the bypass history take their input from it while it
    // passes them unchanged.
    RingRecording getRecording() const noexcept { return { &ring, writePos }; }
    // The last block was recorded and left as it was.
    bool leftLastBlockUntouched() const noexcept { return lastBlockUntouched; }

    // Speed ratio for a semitone offset, from the 256-point table.
    double ratioForSemitones (float semitones) const noexcept;

    // Two bars at the last block's tempo, within the allocated ring.
    int getRingLength() const noexcept { return ringLength; }
    int getAllocatedLength() const noexcept { return ring.getNumSamples(); }

private:
    static constexpr int ratioTableSize = 256;

    void resetState() noexcept;
    // What every block does first: checks it, follows the tempo, notes
    // silence. False for a block that cannot be processed.
    bool beginBlock (const juce::AudioBuffer<float>& buffer, double bpm, int numerator, int denominator,
                     const bool* silence, bool& isSilent) noexcept;
    void recordRestingBlock (const juce::AudioBuffer<float>& buffer, bool isSilent) noexcept;
    void copyBlockToRing (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept;
    int anchoredHead() const noexcept;

    // Holds the ring's samples; written pages become resident only as the audio records.
    Platform::ZeroPages ringPages;
    juce::AudioBuffer<float> ring;
    // Built on construction, so that the audio thread never builds them.
    const SincKernels* sincKernels = &buildSincKernels();
    double sampleRate = 44100.0;
    int ringLength = 0;
    // The two-bar window of the last tempo and time signature, worked out again when they change.
    int windowLength = 0;
    double windowBpm = 0.0;
    int windowNumerator = 0;
    int windowDenominator = 0;
    float ratioTable[ratioTableSize] {};
    int writePos = 0;
    int filled = 0;
    double readPos = 0.0;
    int latency = 512;
    int minFill = 1024;
    bool started = false;
    float slowCoeff = 1.0f;
    float fastCoeff = 1.0f;
    int crossfadeLength = 1;
    float wet = 0.0f;
    float engaged = 0.0f;
    float silenceGain = 1.0f;
    int reportedLatency = 512;
    double ratio = 1.0;
    double oldReadPos = 0.0;
    double oldRatio = 1.0;
    int crossfadeCount = 0;
    bool silent = false;
    int lastStep = -1;
    float lastPitch = 0.0f;
    bool lastBlockUntouched = false;
};
