/*
 * Applies edits to a pending pattern and tells the caller whether to report them. Grid heights
 * from 0 to 1 are snapped, turned into lane units and clamped on the way in, and turned back into
 * heights for display. Successful edits finish in refreshEditedFlag, which compares the pending
 * edit with the baseline and hides the live view. Reset and restore read the factory pattern and
 * the default volume locks read the slot index, so both must be set before those operations are
 * used.
 */
#include "UI/Pattern/PatternEditModel.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float laneTolerance = 1.0e-4f;
    constexpr float writeTolerance = 5.0e-4f;

    // Written as a negated "within tolerance" test so that a NaN on either side counts as a
    // difference; a plain greater-than would call it equal.
    bool differ (float a, float b, float tolerance) noexcept
    {
        return ! (std::abs (a - b) <= tolerance);
    }

    // The range check comes first because shifting a 64-bit mask by a negative or too large count
    // is undefined. Steps from 32 upwards read as not set.
    bool hasBit (uint64_t mask, int step) noexcept
    {
        return step >= 0 && step < 32 && ((mask >> step) & 1u) != 0;
    }
}

void PatternEditModel::loadPattern (const VolumePattern& pattern)
{
    // Both patterns get the same normalised copy, so clamping an out-of-range value on load does
    // not itself show up as an edit.
    pendingEdit = normalise (pattern);
    baselinePattern = pendingEdit;
    refreshEditedFlag();
    lastWrittenStep = noStep;
    selectedLane = PatternLanes::volume;
}

void PatternEditModel::setBaselinePattern (const VolumePattern& pattern)
{
    // Normalised like the pending edit, so that the comparison sees real edits and not differences
    // in rounding or step count.
    baselinePattern = normalise (pattern);
    refreshEditedFlag();
}

void PatternEditModel::setFactoryPattern (const VolumePattern& pattern)
{
    factoryPattern = pattern;
    factoryPattern.snapStepCount();
}

bool PatternEditModel::setPanAvailable (bool available)
{
    if (available == panAvailable)
        return false;

    panAvailable = available;
    if (! panAvailable && selectedLane == PatternLanes::pan)
        selectedLane = PatternLanes::volume;
    return true;
}

bool PatternEditModel::selectLane (int lane)
{
    if (lane < 0 || lane >= PatternLanes::count || lane == selectedLane)
        return false;
    if (lane == PatternLanes::pan && ! panAvailable)
        return false;

    selectedLane = lane;
    return true;
}

bool PatternEditModel::setStepValue (int step, float value)
{
    if (pendingEdit.locked || step < 0 || step >= getStepCount()
        || isStepLocked (pendingEdit, selectedLane, step))
        return false;

    pendingEdit.snapStepCount();
    const float target = PatternLanes::clampToRange (selectedLane,
                                                     laneValueFor (selectedLane, snapValue (juce::jlimit (0.0f, 1.0f, value))));
    auto& lane = pendingEdit.getLane (selectedLane);

    // A drag sends many events inside one cell; those that leave the value within the tolerance
    // are not reported as new edits.
    if (! differ (lane[step], target, writeTolerance))
        return false;

    lane.set (step, target);
    lastWrittenStep = step;
    refreshEditedFlag();
    return true;
}

bool PatternEditModel::toggleStepCount()
{
    if (pendingEdit.locked)
        return false;

    // Any count other than 16 goes to 16, so the result is 16 or 32.
    pendingEdit.setStepCount (getStepCount() == 16 ? 32 : 16);
    lastWrittenStep = noStep;
    refreshEditedFlag();
    return true;
}

bool PatternEditModel::restoreFactoryPattern()
{
    // Replaces the whole pending edit, including its live-random settings and locks, and not just
    // the selected lane. The baseline stays, so the result can still count as edited.
    pendingEdit = normalise (factoryPattern);
    lastWrittenStep = noStep;
    refreshEditedFlag();
    return true;
}

bool PatternEditModel::laneSettingsAtDefaults (int lane) const noexcept
{
    const LiveRandomConfig defaults;
    const auto& config = pendingEdit.liveRandom;
    const auto l = (size_t) lane;

    if (config.enabled[l] || config.locked[l] != 0)
        return false;
    if (differ (config.min[l], defaults.min[l], laneTolerance) || differ (config.max[l], defaults.max[l], laneTolerance))
        return false;
    return ! (lane == PatternLanes::pitch && config.pitchIntervals != 0);
}

bool PatternEditModel::canResetLane() const
{
    // Live-random settings are checked first because a lane can hold factory values and still have
    // something to reset.
    if (! laneSettingsAtDefaults (selectedLane))
        return true;

    const auto& mine = pendingEdit.getLane (selectedLane);
    const auto& factory = factoryPattern.getLane (selectedLane);
    // A different step count is enough to offer the reset, and it keeps the loop below from
    // reading past the shorter lane.
    if (mine.size() != factory.size())
        return true;

    for (int i = 0; i < mine.size(); ++i)
        if (differ (mine.getUnchecked (i), factory.getUnchecked (i), laneTolerance))
            return true;

    return false;
}

bool PatternEditModel::resetLane (int lane)
{
    if (lane < 0 || lane >= PatternLanes::count)
        return false;

    pendingEdit.snapStepCount();
    factoryPattern.snapStepCount();

    // The factory pattern is fitted to the pending step count in a copy, so resetting one lane
    // neither changes the edit's length nor resizes the stored factory pattern.
    auto reference = factoryPattern;
    if (reference.length != pendingEdit.length)
        reference.setStepCount (pendingEdit.length);

    bool changed = false;
    auto& values = pendingEdit.getLane (lane);
    const auto& factoryValues = reference.getLane (lane);

    // Stops at the first difference, since one is enough for the whole lane to be copied below.
    for (int i = 0; i < getStepCount() && ! changed; ++i)
        changed = differ (values[i], factoryValues[i], laneTolerance);

    if (changed)
        for (int i = 0; i < values.size(); ++i)
            values.set (i, PatternLanes::clampToRange (lane, factoryValues[i]));

    const LiveRandomConfig defaults;
    auto& config = pendingEdit.liveRandom;
    const auto l = (size_t) lane;
    // Must run before the assignments below, which would make the settings look like defaults and
    // hide the change.
    changed = ! laneSettingsAtDefaults (lane) || changed;

    config.enabled[l] = false;
    config.locked[l] = 0;
    config.min[l] = defaults.min[l];
    config.max[l] = defaults.max[l];
    if (lane == PatternLanes::pitch)
        config.pitchIntervals = 0;

    if (! changed)
        return false;

    refreshEditedFlag();
    lastWrittenStep = noStep;
    return true;
}

bool PatternEditModel::toggleStepLock (int step)
{
    if (step < 0 || step >= std::min (getStepCount(), 32))
        return false;

    // XOR flips just this step's bit: step 5 toggles the value 32 and leaves the other locks
    // alone. The cast makes the shift 64 bits wide like the mask.
    pendingEdit.liveRandom.locked[(size_t) selectedLane] ^= (uint64_t) 1 << step;
    refreshEditedFlag();
    return true;
}

bool PatternEditModel::toggleLaneLiveRandom()
{
    if (pendingEdit.locked)
        return false;

    auto& config = pendingEdit.liveRandom;
    const auto l = (size_t) selectedLane;
    config.enabled[l] = ! config.enabled[l];

    // Turning volume on adds the slot's default locks; turning it off leaves them in the mask.
    if (selectedLane == PatternLanes::volume && config.enabled[l])
        addDefaultGateLocks (config, slotIndex, getStepCount());

    refreshEditedFlag();
    return true;
}

bool PatternEditModel::setLiveRandomConfig (const LiveRandomConfig& config)
{
    if (pendingEdit.locked)
        return false;

    pendingEdit.liveRandom = config;
    pendingEdit.liveRandom.sanitise (getStepCount());
    refreshEditedFlag();
    return true;
}

void PatternEditModel::showLivePattern (const VolumePattern& live, bool keepSelectedLane)
{
    auto copy = live;
    if (copy.length != pendingEdit.length)
        copy.setStepCount (pendingEdit.length);

    // Starts again from the pending edit on each call, so lanes that are not live and locked steps
    // show the edit, and no values from an earlier live pattern linger.
    liveView = pendingEdit;
    showingLive = true;
    const int n = std::min (getStepCount(), copy.steps.size());

    for (int lane = 0; lane < PatternLanes::count; ++lane)
    {
        if (! isLaneLiveRandom (lane) || (keepSelectedLane && lane == selectedLane))
            continue;

        const auto& source = copy.getLane (lane);
        auto& target = liveView.getLane (lane);

        // Bounded by the shortest of the three sizes, because the lanes are indexed without a
        // check on the source side.
        for (int step = 0; step < std::min ({ n, source.size(), target.size() }); ++step)
            if (! isStepLocked (pendingEdit, lane, step))
                target.set (step, source.getUnchecked (step));
    }
}

bool PatternEditModel::clearLiveView()
{
    if (! showingLive)
        return false;

    showingLive = false;
    return true;
}

bool PatternEditModel::isLaneLiveRandom (int lane) const noexcept
{
    return lane >= 0 && lane < PatternLanes::count && pendingEdit.liveRandom.enabled[(size_t) lane];
}

bool PatternEditModel::isStepLocked (const VolumePattern& pattern, int lane, int step) const noexcept
{
    return lane >= 0 && lane < PatternLanes::count && hasBit (pattern.liveRandom.locked[(size_t) lane], step);
}

bool PatternEditModel::isGhostLane (int lane) const
{
    if (lane < 0 || lane >= PatternLanes::count || lane == selectedLane)
        return false;
    // Volume is drawn even when flat, and a live lane even when its stored values are neutral,
    // since its live values may differ.
    if (lane == PatternLanes::volume || isLaneLiveRandom (lane))
        return true;

    const auto& values = pendingEdit.getLane (lane);
    return std::any_of (values.begin(), values.end(),
                        [lane] (float v) { return differ (v, PatternLanes::neutral[lane], laneTolerance); });
}

float PatternEditModel::snapValue (float value) noexcept
{
    // The lines lie 0.25 apart and each catches less than 0.04, so at most one can match: 0.27
    // becomes 0.25, while 0.30 stays.
    for (const float line : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
        if (std::abs (value - line) < 0.04f)
            return line;
    return value;
}

VolumePattern PatternEditModel::normalise (const VolumePattern& pattern)
{
    auto result = pattern;
    result.snapStepCount();

    for (const int lane : { (int) PatternLanes::width, (int) PatternLanes::pan, (int) PatternLanes::pitch, (int) PatternLanes::time })
        for (auto& value : result.getLane (lane))
            value = PatternLanes::clampToRange (lane, value);

    return result;
}

// Inverse of the conversion in normalisedValue. A height of 0.75 gives width 1.5, pan 0.5 and
// pitch 24 * 0.75 - 12 = 6.
float PatternEditModel::laneValueFor (int lane, float normalised) noexcept
{
    switch (lane)
    {
        case PatternLanes::width: return 2.0f * normalised;
        case PatternLanes::pan:   return 2.0f * normalised - 1.0f;
        case PatternLanes::pitch: return std::round (24.0f * normalised - 12.0f);
        default:                  return normalised;
    }
}

float PatternEditModel::normalisedValue (const VolumePattern& pattern, int lane, int step) noexcept
{
    const auto& values = pattern.getLane (lane);

    if (step < 0 || step >= values.size())
        return (lane == PatternLanes::volume || lane == PatternLanes::grain) ? 0.0f : 0.5f;

    // Clamped without rounding, so the height follows the stored value; pitch 6 gives (6 + 12) /
    // 24 = 0.75.
    const float v = PatternLanes::clampUnrounded (lane, values.getUnchecked (step));

    switch (lane)
    {
        case PatternLanes::width: return v * 0.5f;
        case PatternLanes::pan:   return (v + 1.0f) * 0.5f;
        case PatternLanes::pitch: return (v + 12.0f) / 24.0f;
        default:                  return v;
    }
}

void PatternEditModel::addDefaultGateLocks (LiveRandomConfig& config, int slot, int stepCount) noexcept
{
    // OR keeps the locks already set by the user.
    config.locked[PatternLanes::volume] |= defaultLockedStepMask (slot, stepCount);
}

void PatternEditModel::refreshEditedFlag()
{
    // The live view is a copy of the pending edit as it was, so it is dropped after a change until
    // showLivePattern builds a new one.
    showingLive = false;
    edited = ! pendingEdit.isEquivalentTo (baselinePattern);
}
