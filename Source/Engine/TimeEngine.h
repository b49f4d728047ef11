#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "Engine/LaneBlock.h"
#include "Engine/SincInterpolator.h"

struct LaneSnapshot;

// Replays audio per pattern cell at a changed speed, like tape: time value 0.5 is
// neutral, 0 half speed, 1 double speed (speed = 2^(2 * (value - 0.5))). The input
// is recorded into a ring and read by a head that starts a fixed latency behind
// the write head; the head is re-anchored there with a 12 ms crossfade at every
// cell change of the value, when it catches up with the write head, and before
// a slow head lags far enough to reach audio the ring has overwritten. While the
// time lane is neutral the engine only records and leaves the audio untouched.
class TimeEngine
{
public:
    // Allocates the ring for `channels` channels (at least one) and resets the state.
    void prepare (double sampleRate, int maxBlockSize, int channels);

    // Processes one (sub-)block in place, after the pitch engine and with the same
    // arguments; tempo and time signature are not used. `upstream` is the pitch
    // engine's recording, when given, with this engine's ring length and positions
    // (both engines process the same blocks and reset together): while the time
    // lane is neutral and the pitch engine left the block as it recorded it, the
    // block is not copied here a second time; the samples a head could read are
    // taken from there once the lane engages. `summary`, when given, is the
    // snapshot's lane summary.
    void process (juce::AudioBuffer<float>& buffer, const LaneSnapshot* snapshot, float phase, float cycleLength,
                  int stepCount, float swing, float mix, double bpm, int numerator, int denominator,
                  bool clockRunning, const bool* silence, const UpstreamRecording* upstream = nullptr,
                  const LaneSummary* summary = nullptr) noexcept;

    // Nothing sounds or fades: a block with a neutral time lane is only recorded.
    bool isResting() const noexcept { return wet <= 0.001f && crossfadeCount == 0 && engaged <= 1.0e-4f; }
    // What process does with a block while resting and the lane is neutral,
    // without reading the lane.
    void recordWhileResting (const juce::AudioBuffer<float>& buffer, const bool* silence,
                             const UpstreamRecording* upstream) noexcept;

    // Forgets the heads and the recording.
    void reset() noexcept;

    // Delay of the processed signal, 0 while the engine is idle.
    int getLatency() const noexcept;
    // The delay while engaged.
    int getEngagedLatency() const noexcept { return latency; }
    // The last block was processed and left as it was.
    bool leftLastBlockUntouched() const noexcept { return lastBlockUntouched; }

    // Re-anchors the read head latency samples behind the write head, fading out
    // the old one; returns the new head position.
    double startCrossfade (int step) noexcept;

    // Enough input has been recorded for the engine to engage.
    bool isReady() const noexcept { return filled >= minFill; }

    int getAllocatedLength() const noexcept { return ring.getNumSamples(); }
    int getMinFill() const noexcept { return minFill; }
    int getCrossfadeLength() const noexcept { return crossfadeLength; }

    // How far behind the write head the read head may fall before it is
    // re-anchored: the oldest recorded audio minus one crossfade and a kernel.
    int getMaxLag() const noexcept;

private:
    // What every block does first: checks it and notes silence (the first
    // silent block after a release empties the recording). False for a block
    // that cannot be processed.
    bool beginBlock (const juce::AudioBuffer<float>& buffer, const bool* silence, bool& isSilent) noexcept;
    void recordRestingBlock (const juce::AudioBuffer<float>& buffer, const UpstreamRecording* upstream) noexcept;
    // The block once the lane moves or a head is still fading: process's
    // checks done, apart so that a block that only records stays light.
    void processEngaged (juce::AudioBuffer<float>& buffer, const LaneSnapshot* snapshot, bool valid, double p,
                         double increment, int cells, float swing, float mix, bool isSilent, int channels,
                         const UpstreamRecording* upstream) noexcept;
    // Copies the owed samples a head could still read from the upstream ring.
    void takeOwedSamples (const UpstreamRecording* upstream, int numSamples, int channels) noexcept;

    // Holds the ring's samples; written pages become resident only as the audio records.
    Platform::ZeroPages ringPages;
    juce::AudioBuffer<float> ring;
    // Built on construction, so that the audio thread never builds them.
    const SincKernels* sincKernels = &buildSincKernels();
    double sampleRate = 44100.0;
    int writePos = 0;
    int filled = 0;
    juce::int64 writeCount = 0;
    int latency = 512;
    int minFill = 1024;
    double readPos = 0.0;
    double oldReadPos = 0.0;
    int crossfadeCount = 0;
    int crossfadeLength = 1;
    float engaged = 0.0f;
    int lastStep = -1;
    float lastValue = 0.5f;
    float speed = 1.0f;
    float targetSpeed = 1.0f;
    float wet = 0.0f;
    float wetCoeff = 1.0f;
    float releaseCoeff = 1.0f;
    float speedCoeff = 1.0f;
    bool started = false;
    bool silent = false;
    bool lastBlockUntouched = false;
    RingWrap readWrap;
    RingWrap oldReadWrap;
    // The newest samples before writePos that were left in the upstream ring
    // instead of being copied here.
    int owed = 0;
};
