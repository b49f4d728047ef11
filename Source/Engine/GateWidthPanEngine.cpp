/*
 * Applies gain, stereo width and pan from a step pattern to a block of audio. process is plan
 * followed by render: plan looks for the cheapest path that suits the block and sets the ramp
 * lengths, then render changes the samples and moves the step player on. The two belong together,
 * because the choice rests on the ramps and current values as plan found them. A block cut into
 * stretches skips plan and goes through beginSplit, processSplitSegment and endSplit, using the
 * per-sample path. The three ramps carry unfinished moves from block to block, and the current
 * values are copied from them for the next plan.
 */
#include "Engine/GateWidthPanEngine.h"

#include "Engine/LaneBlock.h"
#include "Engine/StepSequencer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
    constexpr int panTableSize = 1024;

    struct PanTable
    {
        // One entry more than the 1024 intervals, so that interpolation can read entry i + 1 in
        // the last interval.
        std::array<float, panTableSize + 1> cosine {};
        std::array<float, panTableSize + 1> sine {};

        PanTable() noexcept
        {
            constexpr float halfPi = 1.5707964f;

            for (int i = 0; i <= panTableSize; ++i)
                cosine[(size_t) i] = (float) std::cos ((double) i / panTableSize * halfPi);

            // sin(x) = cos(pi/2 - x): mirroring keeps the centre exactly symmetric.
            for (int i = 0; i <= panTableSize; ++i)
                sine[(size_t) i] = cosine[(size_t) (panTableSize - i)];
        }
    };

    const PanTable& panTable() noexcept
    {
        static const PanTable table;
        return table;
    }

    float blendWithUnity (float gain, float mix) noexcept
    {
        // Mix 0 gives exactly 1 for a finite gain; a gain of 0.4 at mix 0.5 gives 0.7.
        return (gain - 1.0f) * mix + 1.0f;
    }

    // One sample of the sample rule: gain, mid/side width, pan gains, and the
    // peak guards that keep widening from raising the level.
    inline void applySample (float* const* channels, int numChannels, int i, float gain, float width,
                             PanGains panGains, bool midSide) noexcept
    {
        if (numChannels == 1)
        {
            channels[0][i] *= gain;
            return;
        }

        // Both inputs are read before either channel is written, since each output depends on
        // both. The gate gain comes first, so the guards below measure the gated level.
        const float l = gain * channels[0][i];
        const float r = gain * channels[1][i];
        const float k = std::clamp (width, 0.0f, 2.0f);
        float newLeft = l;
        float newRight = r;

        if (midSide)
        {
            // At k = 0 both sides become the mid signal; at k = 2 the side signal doubles. For l =
            // 0.8 and r = 0.2, mid is 0.5 and side 0.3, so k = 2 gives 1.1 and -0.1.
            const float mid = (l + r) * 0.5f;
            const float side = (l - r) * 0.5f;
            newLeft = mid + side * k;
            newRight = mid - side * k;
        }

        if (k > 1.0001f)
        {
            const float in = std::max (std::abs (l), std::abs (r));
            const float out = std::max (std::abs (newLeft), std::abs (newRight));

            // Scales both sides by one factor, which keeps their balance: 1.1 and -0.1 from an
            // input peak of 0.8 become 0.8 and about -0.073. The tiny lower limit keeps
            // near-silence out of the division.
            if (in < out && out > 1.0e-12f)
            {
                newLeft *= in / out;
                newRight *= in / out;
            }
        }

        newLeft *= panGains.left;
        newRight *= panGains.right;

        // The guard above holds the peak to that of the input and the pan gains do not exceed 1,
        // so this one acts when the gated input itself is beyond full scale.
        if (width > 1.0001f)
        {
            const float peak = std::max (std::abs (newLeft), std::abs (newRight));

            if (peak > 1.0f)
            {
                newLeft /= peak;
                newRight /= peak;
            }
        }

        channels[0][i] = newLeft;
        channels[1][i] = newRight;

        // Width and pan concern the first two channels; the rest follow the gate gain.
        for (int c = 2; c < numChannels; ++c)
            channels[c][i] *= gain;
    }

    GateWidthPan cellValues (const LaneSnapshot& snapshot, int cell) noexcept
    {
        // A stored value that is not finite falls back to neutral: gate 1, width 1, pan 0. The
        // cell index is not checked here, so callers must pass one inside the snapshot.
        const auto clampOr = [] (float value, float low, float high, float fallback)
        {
            return std::isfinite (value) ? std::clamp (value, low, high) : fallback;
        };

        return { clampOr (snapshot.gate[cell], 0.0f, 1.0f, 1.0f),
                 clampOr (snapshot.width[cell], 0.0f, 2.0f, 1.0f),
                 clampOr (snapshot.pan[cell], -1.0f, 1.0f, 0.0f) };
    }

    GateWidthPan readCell (const PlayerState& state, float phase, const SwingWarp& warp) noexcept
    {
        if (state.snapshot == nullptr)
            return {};

        return cellValues (*state.snapshot, cellIndexAt (phase, state.cellCount, warp));
    }

    // True when every cell the player can reach sounds the same, so that
    // neither a cell boundary nor swing can change anything within a block.
    bool cellsUniform (const PlayerState& state) noexcept
    {
        if (state.snapshot == nullptr)
            return true;

        const LaneSnapshot& s = *state.snapshot;
        const int cells = std::clamp (state.cellCount, 1, LaneSnapshot::maxSteps);

        // Every cell stored alike, the usual case, found by one quick scan
        // (or in the sequencer's summary of the snapshot).
        if (state.summary != nullptr && state.summary->cells == cells ? state.summary->gateWidthPanAlike
                                                                      : LaneBlock::allEqualFirst (s.gate, s.width, s.pan, cells))
            return true;

        const GateWidthPan first = cellValues (s, 0);

        for (int cell = 1; cell < cells; ++cell)
        {
            // Equal stored values sound alike; different ones may still clamp alike.
            if (s.gate[cell] == s.gate[0] && s.width[cell] == s.width[0] && s.pan[cell] == s.pan[0])
                continue;

            // Gates of 1.2 and 1.0 differ as stored but both clamp to 1. A stored NaN is unequal
            // even to itself, so it also gets here and is compared by its fallback.
            const GateWidthPan values = cellValues (s, cell);

            if (values.gate != first.gate || values.width != first.width || values.pan != first.pan)
                return false;
        }

        return true;
    }
}

// Returns the value for the present sample and moves on by one. A new target restarts the ramp at
// full length from the value last returned. With stepCount 4, going from 1 to 0 returns 1, 0.75,
// 0.5 and 0.25, and the fifth call returns 0.
float LinearRamp::step (float newTarget) noexcept
{
    if (newTarget != target)
    {
        start = current;
        stepsLeft = stepCount;
        target = newTarget;
    }

    float value = target;

    // With a stepCount of 0 this is skipped and a new target is reached at once.
    if (stepsLeft > 0 && stepCount > 0)
    {
        value = start + (target - start) * (1.0f - (float) stepsLeft / (float) stepCount);
        --stepsLeft;
    }

    current = value;
    return value;
}

void LinearRamp::setStepCount (int count) noexcept
{
    // An unchanged length leaves a running ramp alone, which lets it cross block ends.
    if (count == stepCount)
        return;

    stepCount = count;

    // stepsLeft was counted in the old length and would give a wrong fraction of the new one, so a
    // running ramp ends on its target instead.
    if (stepsLeft > 0)
    {
        current = target;
        stepsLeft = 0;
    }
}

// Ends a running ramp and leaves the target equal to the value, so a following step towards the
// same value does not start a ramp.
void LinearRamp::snap (float value) noexcept
{
    current = value;
    start = value;
    target = value;
    stepsLeft = 0;
}

PanGains equalPowerPan (float pan, int numChannels) noexcept
{
    if (numChannels < 2)
        return {};

    // Negated so that a NaN pan lands here as well, before it could be turned into a table index.
    if (! (pan >= -1.0f))
        return { 1.0f, 0.0f };

    // Maps -1..1 to a table position in 0..1024: pan 0 gives 512 and pan 0.5 gives 768.
    const float b = (std::min (pan, 1.0f) + 1.0f) * 0.5f * (float) panTableSize;
    const int i = (int) b;

    if (i < 1)
        return { 1.0f, 0.0f };

    // The hard right end is answered without the table, which also keeps i + 1 within it.
    if (i >= panTableSize)
        return { 0.0f, 1.0f };

    const auto& table = panTable();
    const float f = b - (float) i;
    float left = table.cosine[(size_t) i] + (table.cosine[(size_t) i + 1] - table.cosine[(size_t) i]) * f;
    float right = table.sine[(size_t) i] + (table.sine[(size_t) i + 1] - table.sine[(size_t) i]) * f;
    // Scales the louder side to 1, so panning lowers the other side and does not lower both. At
    // the centre both are 0.7071 and become 1; pan 0.5 gives 0.383 and 0.924, which become 0.414
    // and 1.
    const float louder = std::max (left, right);

    if (louder > 0.0f)
    {
        left /= louder;
        right /= louder;
    }

    return { std::clamp (left, 0.0f, 1.0f), std::clamp (right, 0.0f, 1.0f) };
}

GateWidthPanEngine::GateWidthPanEngine() noexcept
{
    // Builds the shared table now, so that the first block to need a pan does not have to.
    panTable();
    snapAll (currentGain, currentPan, currentWidth);
}

void GateWidthPanEngine::prepare (double newSampleRate) noexcept
{
    // Any rate the host runs at: the engine moves the step players on at its
    // own rate, so a rate kept from before would retime the sequencer.
    if (! (std::isfinite (newSampleRate) && newSampleRate > 0.0))
        return;

    sampleRate = newSampleRate;
    reset();
}

void GateWidthPanEngine::reset() noexcept
{
    snapAll (1.0f, 0.0f, 1.0f);
}

void GateWidthPanEngine::setMix (float newMix) noexcept
{
    // A mix that is not finite counts as 1, the full effect.
    mix = std::isfinite (newMix) ? std::clamp (newMix, 0.0f, 1.0f) : 1.0f;
}

// Takes effect without a fade: the ramp is snapped along with the current value, so the two agree
// and a ramp in progress ends. setPan and setWidth work the same way.
void GateWidthPanEngine::setGain (float value) noexcept
{
    currentGain = std::clamp (value, 0.0f, 1.0f);
    gainRamp.snap (currentGain);
}

void GateWidthPanEngine::setPan (float value) noexcept
{
    currentPan = std::clamp (value, -1.0f, 1.0f);
    panRamp.snap (currentPan);
}

void GateWidthPanEngine::setWidth (float value) noexcept
{
    currentWidth = std::clamp (value, 0.0f, 2.0f);
    widthRamp.snap (currentWidth);
}

// Pan comes before width here, while cellValues and targetsFor use gate, width, pan. All are
// floats, so the compiler will not catch a swap.
void GateWidthPanEngine::snapAll (float gain, float pan, float width) noexcept
{
    setGain (gain);
    setPan (pan);
    setWidth (width);
}

int GateWidthPanEngine::rampSamples() const noexcept
{
    // The product is cut to whole samples, and less than one sample means no ramp.
    const int samples = (int) (rampTime * sampleRate);
    return samples < 1 ? 0 : samples;
}

GateWidthPanEngine::Targets GateWidthPanEngine::targetsFor (float gate, float width, float pan, int numChannels) const noexcept
{
    const float m = mix;
    Targets targets;
    // At mix 0.5 a gate of 0.2 gives 0.6 and a width of 2 gives 1.5. The pan position is not
    // blended: the mix is applied later to the pan gains, through blendWithUnity.
    targets.gain = m * gate + (1.0f - m);
    targets.width = numChannels >= 2 ? (width - 1.0f) * m + 1.0f : 1.0f;
    targets.pan = numChannels >= 2 && m > 0.0001f ? pan : 0.0f;
    return targets;
}

// Jumps to the values at the player's present position, so the next block starts there and does
// not ramp towards them.
void GateWidthPanEngine::snapToPlayer (const StepSequencer& sequencer, int player, int numChannels) noexcept
{
    const GateWidthPan values = sequencer.getGateWidthPan (player);
    const Targets targets = targetsFor (values.gate, values.width, values.pan, numChannels);
    snapAll (targets.gain, targets.pan, targets.width);
}

void GateWidthPanEngine::process (juce::AudioBuffer<float>& buffer, StepSequencer& sequencer, int player, bool advance) noexcept
{
    render (plan (buffer.getNumChannels(), buffer.getNumSamples(), sequencer, player, advance), buffer, sequencer, player, advance);
}

GateWidthPanEngine::Plan GateWidthPanEngine::plan (int numChannels, int numSamples, const StepSequencer& sequencer,
                                                   int player, bool advance) noexcept
{
    Plan result;

    if (numChannels < 1 || numSamples < 1)
    {
        result.untouched = true;
        return result;
    }

    // Tried first because it needs neither the player's state nor a look at the cells. The targets
    // in the result stay unset, as the unity path does not use them.
    if (restsOnUnity (sequencer, player))
    {
        result.path = Plan::Path::unity;
        result.untouched = true;
        return result;
    }

    // A held clock reads one phase for the whole block, so neither cell
    // boundaries nor swing can move anything inside it.
    PlayerState state;
    const bool valid = sequencer.getPlayerState (player, state);
    const bool uniform = valid && cellsUniform (state);
    bool boundaryInBlock = false;

    const GateWidthPan values = uniform ? cellValues (*state.snapshot, 0) : sequencer.getGateWidthPanAt (state.snapshot, state.phase);
    const Targets targets = targetsFor (values.gate, values.width, values.pan, numChannels);
    const bool swingActive = sequencer.isSwingActive();
    result.gain = targets.gain;
    result.width = targets.width;
    result.pan = targets.pan;

    // Works out how many samples are left in the present cell. With 16 cells, a cycle of 96000
    // samples and phase 0.1, the position is 0.6 into a cell of 6000 samples, so a block longer
    // than 2400 crosses a boundary. Swing moves the boundaries, so a swung, running player is kept
    // off the constant path by the condition below.
    if (advance && ! swingActive && valid)
    {
        const double cells = state.cellCount;
        const double scaled = cells * state.phase;
        const double intoCell = std::clamp (scaled - std::floor (scaled), 0.0, 1.0);
        boundaryInBlock = numSamples > state.cycleLength / cells * (1.0 - intoCell);
    }

    // Compared with the values last applied, so a ramp still on its way counts as unsteady unless
    // it is within 0.0001 of its target.
    const bool steady = std::abs (targets.gain - currentGain) <= 0.0001f
                        && std::abs (targets.pan - currentPan) <= 0.0001f
                        && std::abs (targets.width - currentWidth) <= 0.0001f;

    if (steady && ! boundaryInBlock && (! swingActive || ! advance))
    {
        // Uses the same clamped values as render, so that untouched agrees with what
        // renderConstant will do to the samples.
        const Targets applied = constantValues (targets, numChannels);
        result.path = Plan::Path::constant;
        result.untouched = std::abs (applied.gain - 1.0f) < 0.0001f && applied.width == 1.0f && applied.pan == 0.0f;
        return result;
    }

    // Must come before the test below: a changed length ends running ramps on their targets, which
    // can let the block take the held path.
    const int count = rampSamples();
    gainRamp.setStepCount (count);
    panRamp.setStepCount (count);
    widthRamp.setStepCount (count);

    // Every cell alike and every ramp resting on its target: whatever cell
    // boundaries the block crosses, swung or not, each sample gets these values.
    if (uniform && rampsRestOn (targets))
    {
        const bool stereo = numChannels >= 2;
        result.path = Plan::Path::held;
        // Exact comparisons, unlike the tolerance above, because renderHeld decides by exact ones
        // whether to touch the samples.
        result.untouched = targets.gain == 1.0f && (stereo ? targets.width : 1.0f) == 1.0f
                           && (stereo && mix > 0.0001f ? targets.pan : 0.0f) == 0.0f;
        return result;
    }

    // No shortcut fits, so the path stays the one a new Plan starts with.
    return result;
}

void GateWidthPanEngine::render (const Plan& plan, juce::AudioBuffer<float>& buffer, StepSequencer& sequencer,
                                 int player, bool advance) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numChannels < 1 || numSamples < 1)
        return;

    // Carries over what plan read from the pattern for the constant and held paths; the per-sample
    // path reads the player itself.
    const Targets targets { plan.gain, plan.width, plan.pan };

    switch (plan.path)
    {
        case Plan::Path::unity:
            // The samples stay as they are, but the player must still move on or the pattern would
            // stand still during neutral blocks.
            if (advance && sampleRate > 0.0)
                sequencer.advance (numSamples, sampleRate, player);
            return;

        case Plan::Path::constant:
            renderConstant (buffer, constantValues (targets, numChannels));

            if (advance && sampleRate > 0.0)
                sequencer.advance (numSamples, sampleRate, player);
            return;

        case Plan::Path::held:
            renderHeld (buffer, targets, sequencer, player, advance);
            return;

        case Plan::Path::perSample:
            // No advance call follows here, because renderPerSample stores the new phase itself; a
            // second move would run the pattern too fast.
            renderPerSample (buffer.getArrayOfWritePointers(), numChannels, 0, numSamples, sequencer, player, advance, false);
            return;
    }
}

bool GateWidthPanEngine::rampsRestOn (const Targets& targets) const noexcept
{
    // A ramp with no steps left has yet to reach its target when its last
    // step was the one before it: the next sample takes the target.
    const auto restsOn = [] (const LinearRamp& ramp, float target)
    {
        // In a ramp from 1 to 0 over four steps, the fourth leaves stepsLeft at 0 and current at
        // 0.25; the fifth makes this true.
        return ramp.stepsLeft == 0 && ramp.target == target && ramp.current == target;
    };
    return restsOn (gainRamp, targets.gain) && restsOn (panRamp, targets.pan) && restsOn (widthRamp, targets.width);
}

// Every cell of the player's pattern at gate 1, width 1 and pan 0, a mix that
// blends a unity gate to exactly 1, and the values and ramps resting there:
// the constant and held paths would then leave every sample and every value
// as it is (the ramps' lengths are set again before any ramp starts).
bool GateWidthPanEngine::restsOnUnity (const StepSequencer& sequencer, int player) const noexcept
{
    // The range test comes first so that getPlayer is not called with an index outside the
    // players. The sum of mix and its complement is tested because rounding could leave it just
    // off 1.
    return player >= 0 && player < StepSequencer::numPlayers && sequencer.getPlayer (player).summary.gateWidthPanNeutral
           && mix + (1.0f - mix) == 1.0f && currentGain == 1.0f && currentWidth == 1.0f && currentPan == 0.0f
           && gainRamp.stepsLeft == 0 && gainRamp.current == 1.0f && gainRamp.target == 1.0f
           && widthRamp.stepsLeft == 0 && widthRamp.current == 1.0f && widthRamp.target == 1.0f
           && panRamp.stepsLeft == 0 && panRamp.current == 0.0f && panRamp.target == 0.0f;
}

void GateWidthPanEngine::renderHeld (juce::AudioBuffer<float>& buffer, const Targets& targets,
                                     StepSequencer& sequencer, int player, bool advance) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    const bool stereo = numChannels >= 2;
    const float pan = stereo && mix > 0.0001f ? targets.pan : 0.0f;
    const float width = stereo ? targets.width : 1.0f;

    // The same sample rule as renderPerSample without the cell lookups; unity
    // gain, width and centre pan leave every sample as it is. The phase moves
    // on in one step, as in renderConstant.
    if (targets.gain != 1.0f || width != 1.0f || pan != 0.0f)
    {
        PanGains gains;

        if (pan != 0.0f)
        {
            const PanGains raw = equalPowerPan (pan, numChannels);
            gains = { blendWithUnity (raw.left, mix), blendWithUnity (raw.right, mix) };
        }

        float* const* channels = buffer.getArrayOfWritePointers();
        const int usedChannels = std::min (numChannels, 64);

        for (int i = 0; i < numSamples; ++i)
            applySample (channels, usedChannels, i, targets.gain, width, gains, width != 1.0f);
    }

    if (advance && sampleRate > 0.0)
        sequencer.advance (numSamples, sampleRate, player);

    currentGain = gainRamp.current;
    currentPan = panRamp.current;
    currentWidth = widthRamp.current;
}

GateWidthPanEngine::Targets GateWidthPanEngine::constantValues (const Targets& targets, int numChannels) const noexcept
{
    const bool stereo = numChannels >= 2;
    Targets values;
    values.gain = std::clamp (targets.gain, 0.0f, 1.0f);
    values.width = stereo ? std::clamp (targets.width, 0.0f, 2.0f) : 1.0f;
    values.pan = stereo && mix > 0.0001f ? std::clamp (targets.pan, -1.0f, 1.0f) : 0.0f;
    return values;
}

void GateWidthPanEngine::renderConstant (juce::AudioBuffer<float>& buffer, const Targets& values) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    const float m = mix;
    const float gain = values.gain;
    const bool stereo = numChannels >= 2;
    const float width = values.width;
    const float pan = values.pan;

    // Done before the early return, so that a remainder within the 0.0001 tolerance is settled and
    // the ramps rest on the values in use.
    snapAll (gain, pan, width);

    if (std::abs (gain - 1.0f) < 0.0001f && width == 1.0f && pan == 0.0f)
        return;

    if (! stereo)
    {
        if (std::abs (gain - 1.0f) >= 0.0001f)
        {
            // A gain this small counts as silence and the channel is cleared, unless the buffer is
            // already marked as cleared.
            if (gain < 0.0001f)
            {
                if (! buffer.hasBeenCleared())
                    buffer.clear (0, 0, numSamples);
            }
            else
            {
                buffer.applyGain (0, 0, numSamples, gain);
            }
        }

        return;
    }

    const PanGains rawGains = equalPowerPan (pan, numChannels);
    // Pan 1 at mix 0.5 leaves the left side at 0.5 and not at 0.
    const PanGains gains { blendWithUnity (rawGains.left, m), blendWithUnity (rawGains.right, m) };
    const bool midSide = std::abs (width - 1.0f) > 0.0001f;
    float* const* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
        applySample (channels, numChannels, i, gain, width, gains, midSide);
}

void GateWidthPanEngine::renderPerSample (float* const* channels, int numChannels, int startSample, int numSamples,
                                          StepSequencer& sequencer, int player, bool advance, bool splitForm) noexcept
{
    const float m = mix;
    // In the split form a mix of 0.9999 or more counts as 1 for gate and pan gains, so a closed
    // gate reaches exact silence. Width keeps using the mix as it is.
    const float gainMix = splitForm && m >= 0.9999f ? 1.0f : m;
    const bool panActive = numChannels >= 2 && m > 0.0001f;
    const bool stereo = numChannels >= 2;
    PlayerState state;
    const bool valid = sequencer.getPlayerState (player, state);
    const SwingWarp warp (state.cellCount, sequencer.getSwing());
    // A held clock gets an increment of 0, so the whole stretch reads one phase.
    const double increment = valid && advance ? 1.0 / state.cycleLength : 0.0;
    double phase = valid ? state.phase : 0.0;
    // A result of 0 or above means that the stretch stays in one cell, whose values are then
    // fetched once; -1 makes the loop look up the cell for each sample.
    const int blockCell = valid ? uniformCellIndex (phase, increment, numSamples, state.cellCount, warp) : -1;
    const GateWidthPan blockValues = blockCell >= 0 ? cellValues (*state.snapshot, blockCell) : GateWidthPan {};

    float gainsPan = 0.0f;
    PanGains gains;

    float* shifted[64];
    // Matches the room in the pointer array; channels beyond the 64th are left as they are.
    const int usedChannels = std::min (numChannels, 64);

    for (int c = 0; c < usedChannels; ++c)
        shifted[c] = channels[c] + startSample;

    for (int i = 0; i < numSamples; ++i)
    {
        const GateWidthPan values = blockCell >= 0 ? blockValues : readCell (state, (float) phase, warp);
        // Moved on after the read, so the first sample uses the starting phase. One subtraction is
        // enough to wrap as long as a cycle lasts at least one sample.
        phase += increment;

        if (phase >= 1.0)
            phase -= 1.0;

        const float gainTarget = gainMix * values.gate + (1.0f - gainMix);
        const float widthTarget = stereo ? (values.width - 1.0f) * m + 1.0f : 1.0f;
        const float panTarget = panActive ? values.pan : 0.0f;

        // Stepped once per sample even when the target has not changed, since a ramp in progress
        // moves by these calls. In mono the pan and width ramps are not stepped and stay where
        // they are.
        const float gain = gainRamp.step (gainTarget);
        const float pan = panActive ? panRamp.step (panTarget) : 0.0f;
        const float width = stereo ? widthRamp.step (widthTarget) : 1.0f;

        // The pan holds still between ramps: its gains are worked out when it moves.
        if (pan != gainsPan)
        {
            gainsPan = pan;
            gains = {};

            if (pan != 0.0f)
            {
                const PanGains raw = equalPowerPan (pan, numChannels);
                gains = { blendWithUnity (raw.left, gainMix), blendWithUnity (raw.right, gainMix) };
            }
        }

        // Tested exactly, so that a width ramp is applied right up to 1 and does not jump over its
        // last small part.
        applySample (shifted, usedChannels, i, gain, width, gains, width != 1.0f);
    }

    // Stores the phase for the next block or split segment to start from; a held clock leaves the
    // player's phase alone.
    if (valid && advance)
        sequencer.setPhase (player, (float) phase);

    currentGain = gainRamp.current;
    currentPan = panRamp.current;
    currentWidth = widthRamp.current;
}

// Call before the first segment of a split block: it sets the ramp lengths, which plan does for
// blocks rendered whole.
void GateWidthPanEngine::beginSplit() noexcept
{
    // Ramps in progress go on where they are: restarted from the value reached,
    // a ramp that crosses a block's end would take longer than its length.
    const int count = rampSamples();
    gainRamp.setStepCount (count);
    panRamp.setStepCount (count);
    widthRamp.setStepCount (count);
}

// Renders one stretch and moves the player past it. The next segment takes up the phase and ramps
// left here, so segments must come in time order, without gaps or overlaps.
void GateWidthPanEngine::processSplitSegment (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                              StepSequencer& sequencer, int player) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int available = buffer.getNumSamples() - startSample;

    if (numChannels < 1 || startSample < 0 || numSamples < 1 || available < 1)
        return;

    // A segment that runs past the buffer is cut short: start 500 and length 64 in a buffer of 512
    // render 12 samples, and the player moves on by 12.
    renderPerSample (buffer.getArrayOfWritePointers(), numChannels, startSample, std::min (numSamples, available),
                     sequencer, player, true, true);
}

// Leaves the current values equal to those the ramps reached, which is what plan compares its
// targets with when the next block is rendered whole.
void GateWidthPanEngine::endSplit() noexcept
{
    currentGain = gainRamp.current;
    currentPan = panRamp.current;
    currentWidth = widthRamp.current;
}
