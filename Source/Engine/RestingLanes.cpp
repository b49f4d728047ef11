#include "Engine/RestingLanes.h"

#include "Engine/GrainEngine.h"
#include "Engine/PitchEngine.h"
#include "Engine/StepSequencer.h"
#include "Engine/TimeEngine.h"
#include "Patterns/LaneSnapshot.h"

#include <algorithm>
#include <cmath>

bool RestingLanes::rest (const PlayerState& player, const PitchEngine& pitch, const TimeEngine& time,
                         const GrainEngine& grain) noexcept
{
    if (player.snapshot == nullptr || player.cellCount < 1 || ! std::isfinite (player.cycleLength)
        || ! (player.cycleLength > 0.0f) || player.summary == nullptr)
        return false;

    // The summary counts for the cells each engine would scan itself.
    const auto& summary = *player.summary;
    const bool summaryFits = summary.cells == std::min (player.cellCount, LaneSnapshot::maxSteps)
                             && summary.cells == std::clamp ((int) player.snapshot->stepCount, 1, LaneSnapshot::maxSteps);

    return summaryFits && ! summary.pitchShifts && ! summary.timeMoves && ! summary.grainSounds
           && pitch.isResting() && time.isResting() && grain.isIdle();
}

bool RestingLanes::record (PitchEngine& pitch, TimeEngine& time, GrainEngine& grain, juce::AudioBuffer<float>& buffer,
                           double bpm, int numerator, int denominator, const bool* silence) noexcept
{
    pitch.recordWhileResting (buffer, bpm, numerator, denominator, silence);
    // The time and grain engines keep no copy of their own of what the pitch
    // engine recorded while it reaches them unchanged.
    UpstreamRecording upstream { pitch.getRecording(), pitch.leftLastBlockUntouched() };
    time.recordWhileResting (buffer, silence, &upstream);
    upstream.blockAsRecorded = upstream.blockAsRecorded && time.leftLastBlockUntouched();

    // Write pointers, as the grain lane's full path takes: they mark the buffer as not cleared.
    if (buffer.getNumChannels() > 0)
        grain.recordWhileIdle (buffer.getWritePointer (0), buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr,
                               buffer.getNumSamples(), &upstream);
    return upstream.blockAsRecorded;
}
