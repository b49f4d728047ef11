#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class StepSequencer;

// A linear ramp towards a target over a fixed number of samples; a new target
// restarts the ramp from the value reached.
struct LinearRamp
{
    float current = 0.0f;
    float start = 0.0f;
    float target = 0.0f;
    int stepsLeft = 0;
    int stepCount = 0;

    // The value of the next sample on the way to newTarget.
    float step (float newTarget) noexcept;
    // Sets a new ramp length; a ramp in progress jumps to its target.
    void setStepCount (int count) noexcept;
    // Holds the value with nothing left to ramp.
    void snap (float value) noexcept;
};

struct PanGains
{
    float left = 1.0f;
    float right = 1.0f;
};

// Equal-power pan gains normalised so that the louder side stays at unity:
// centre gives (1, 1), a hard pan silences the other side. (1, 1) for mono.
PanGains equalPowerPan (float pan, int numChannels) noexcept;

// Renders the gate (level), width (mid/side) and pan lanes of one step player
// on a buffer, blended with neutral by the mix. Every change of value is
// spread over a 1 ms linear ramp. Audio thread only; never allocates.
class GateWidthPanEngine
{
public:
    GateWidthPanEngine() noexcept;

    // Ignored for a rate that is not finite and positive; otherwise stores the rate and snaps to unity.
    void prepare (double newSampleRate) noexcept;
    // Snaps to unity gain, centre pan and width 1.
    void reset() noexcept;

    // How process will render a block, chosen before any sample changes.
    struct Plan
    {
        // unity: every sample stays as it is and no value moves; only the phase does.
        enum class Path { unity, constant, held, perSample };
        Path path = Path::perSample;
        float gain = 1.0f, width = 1.0f, pan = 0.0f;
        // Every sample of the block stays as it is.
        bool untouched = false;
    };

    // Renders one block for a player. With advance set the player's phase moves
    // through the block (and is stored); with it clear (transport stopped) the
    // lanes hold the values of the player's current phase for the whole block.
    void process (juce::AudioBuffer<float>& buffer, StepSequencer& sequencer, int player, bool advance = true) noexcept;

    // process in two halves, so that the caller can learn before the block is
    // rendered whether it will be left untouched.
    Plan plan (int numChannels, int numSamples, const StepSequencer& sequencer, int player, bool advance) noexcept;
    void render (const Plan& plan, juce::AudioBuffer<float>& buffer, StepSequencer& sequencer, int player, bool advance) noexcept;

    // Snaps the current values to what the player's current cell asks for, so
    // that a transport start or a sequencer toggle begins without a ramp.
    void snapToPlayer (const StepSequencer& sequencer, int player, int numChannels) noexcept;

    // A block split at sequencer-step boundaries: beginSplit, then one
    // processSplitSegment per sub-block (the player re-phased before each), then
    // endSplit. Ramps run across the seams; a mix of 0.9999 or more counts as 1.
    void beginSplit() noexcept;
    void processSplitSegment (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                              StepSequencer& sequencer, int player) noexcept;
    void endSplit() noexcept;

    void setMix (float newMix) noexcept;
    float getMix() const noexcept { return mix; }

    void setGain (float value) noexcept;
    void setPan (float value) noexcept;
    void setWidth (float value) noexcept;

    float getGain() const noexcept { return currentGain; }
    float getPan() const noexcept { return currentPan; }
    float getWidth() const noexcept { return currentWidth; }
    double getRampTime() const noexcept { return rampTime; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    struct Targets
    {
        float gain = 1.0f;
        float width = 1.0f;
        float pan = 0.0f;
    };

    Targets targetsFor (float gate, float width, float pan, int numChannels) const noexcept;
    // The values renderConstant applies for the targets.
    Targets constantValues (const Targets& targets, int numChannels) const noexcept;
    void snapAll (float gain, float pan, float width) noexcept;
    int rampSamples() const noexcept;
    void renderConstant (juce::AudioBuffer<float>& buffer, const Targets& values) noexcept;
    bool rampsRestOn (const Targets& targets) const noexcept;
    bool restsOnUnity (const StepSequencer& sequencer, int player) const noexcept;
    void renderHeld (juce::AudioBuffer<float>& buffer, const Targets& targets,
                     StepSequencer& sequencer, int player, bool advance) noexcept;
    void renderPerSample (float* const* channels, int numChannels, int startSample, int numSamples,
                          StepSequencer& sequencer, int player, bool advance, bool splitForm) noexcept;

    float mix = 1.0f;
    const double rampTime = 0.001;
    float currentGain = 1.0f;
    float currentPan = 0.0f;
    float currentWidth = 1.0f;
    double sampleRate = 44100.0;
    LinearRamp gainRamp;
    LinearRamp panRamp;
    LinearRamp widthRamp;
};
