/*
 * Keeps a pattern's six lanes, step count and lock masks in step with each other while it is
 * built, repaired, resized or compared. The lanes are reached through getLane, so one loop serves
 * all six, with fill values and ranges taken from PatternLanes. Resizing first snaps to 16 or 32
 * steps and then doubles or halves lanes and masks. differsFrom and diffPatternLanes use that same
 * path on a copy to align the other pattern before comparing values within a tolerance.
 */
#include "Patterns/VolumePattern.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float comparisonTolerance = 1.0e-4f;

    // NaN never lies within the tolerance, so a NaN value always counts as a change.
    bool valuesDiffer (float a, float b, float tolerance) noexcept
    {
        return ! (std::abs (a - b) <= tolerance);
    }

    void resizeLane (juce::Array<float>& lane, int size, float fill)
    {
        if (lane.size() > size)
            lane.removeRange (size, lane.size() - size);

        lane.ensureStorageAllocated (size);
        while (lane.size() < size)
            lane.add (fill);
    }

    // Lengths 1 to 24 give 16 and 25 to 32 give 32, so a 20-step pattern loses its last four steps
    // in snapStepCount.
    int snappedCount (int length) noexcept
    {
        if (length < 1)
            return 16;
        if (length > 32)
            return 32;
        return length <= 24 ? 16 : 32;
    }

    // Growing turns bit k into bits 2k and 2k + 1; shrinking sets bit k when either bit of its
    // pair is set, so no lock is lost. Mask 0b101 grows to 0b110011 and shrinks back to 0b101.
    uint64_t followStepsOnResize (uint64_t mask, int fromSteps, int toSteps) noexcept
    {
        uint64_t result = 0;

        if (fromSteps < toSteps)
        {
            for (int k = 0; k < 32; ++k)
                if ((mask >> k) & 1u)
                    result |= (uint64_t) 3 << (2 * k);
        }
        else
        {
            for (int k = 0; k < 32; ++k)
                if ((mask >> (2 * k)) & 3u)
                    result |= (uint64_t) 1 << k;
        }

        return result;
    }

    float roundTo4Decimals (float value) noexcept
    {
        return (float) (std::round ((double) value * 10000.0) / 10000.0);
    }

    // The other pattern at this pattern's step count (16 or 32), for comparisons.
    VolumePattern alignedTo (const VolumePattern& reference, const VolumePattern& other)
    {
        VolumePattern copy (other);
        copy.snapStepCount();
        const int target = reference.length == 32 ? 32 : 16;

        if (copy.length != target)
            copy.setStepCount (target);

        return copy;
    }

    // Shared, so that a default pattern costs no allocation for its name.
    const juce::String& untitledName()
    {
        static const juce::String untitled ("Untitled");
        return untitled;
    }

    // equals and isEquivalentTo read both patterns with getUnchecked, so this check must come
    // first to keep those reads in bounds.
    bool laneSizesMatch (const VolumePattern& a, const VolumePattern& b) noexcept
    {
        for (int lane = 0; lane < PatternLanes::count; ++lane)
            if (a.getLane (lane).size() != b.getLane (lane).size())
                return false;

        return true;
    }
}

VolumePattern::VolumePattern() : VolumePattern (8, {})
{
}

VolumePattern::VolumePattern (int stepCount, const juce::String& patternName)
    : length (std::clamp (stepCount, 1, 32)),
      name (patternName.isEmpty() ? untitledName() : patternName)
{
    // Uses the clamped length, not stepCount: a request for 0 steps gives one neutral step, and
    // 100 gives 32.
    for (int lane = 0; lane < PatternLanes::count; ++lane)
        resizeLane (getLane (lane), length, PatternLanes::neutral[lane]);
}

juce::Array<float>& VolumePattern::getLane (int lane) noexcept
{
    // The object is not const here, so casting the const away is valid and the lane switch is
    // written only once.
    return const_cast<juce::Array<float>&> (static_cast<const VolumePattern&> (*this).getLane (lane));
}

const juce::Array<float>& VolumePattern::getLane (int lane) const noexcept
{
    switch (lane)
    {
        case PatternLanes::width: return widthSteps;
        case PatternLanes::pan:   return panSteps;
        case PatternLanes::pitch: return pitchSteps;
        case PatternLanes::time:  return timeSteps;
        case PatternLanes::grain: return grainSteps;
        // The volume lane and any index without a case end here, so a bad index reaches the volume
        // values instead of failing.
        default:                  return steps;
    }
}

bool VolumePattern::isValid() const noexcept
{
    if (length < 1 || length > 32 || steps.isEmpty())
        return false;

    for (int lane = 0; lane < PatternLanes::count; ++lane)
        if (getLane (lane).size() != length)
            return false;

    return true;
}

bool VolumePattern::isValidForCount (int count) const noexcept
{
    return (count == 16 || count == 32) && length == count && isValid();
}

// The name takes no part, and values are compared as stored, without the clamping isEquivalentTo
// does.
bool VolumePattern::equals (const VolumePattern& other) const
{
    if (length != other.length || locked != other.locked || ! laneSizesMatch (*this, other))
        return false;

    for (int lane = 0; lane < PatternLanes::count; ++lane)
    {
        const auto& mine = getLane (lane);
        const auto& theirs = other.getLane (lane);

        for (int i = 0; i < mine.size(); ++i)
            if (valuesDiffer (mine.getUnchecked (i), theirs.getUnchecked (i), comparisonTolerance))
                return false;
    }

    return liveRandom == other.liveRandom;
}

bool VolumePattern::isEquivalentTo (const VolumePattern& other) const
{
    if (locked != other.locked || ! laneSizesMatch (*this, other))
        return false;

    for (int lane = 0; lane < PatternLanes::count; ++lane)
    {
        const auto& mine = getLane (lane);
        const auto& theirs = other.getLane (lane);

        // Clamping makes an out-of-range value equal to its limit: volume 1.2 matches 1.0.
        for (int i = 0; i < mine.size(); ++i)
            if (valuesDiffer (PatternLanes::clampUnrounded (lane, mine.getUnchecked (i)),
                              PatternLanes::clampUnrounded (lane, theirs.getUnchecked (i)),
                              comparisonTolerance))
                return false;
    }

    // Normalises a copy of the settings so that an exact == will do: bounds 0.30001 and 0.3 both
    // round to 0.3. Factory locks are removed according to each pattern's own name and length.
    auto comparable = [] (const VolumePattern& pattern)
    {
        LiveRandomConfig config (pattern.liveRandom);

        for (size_t lane = 0; lane < (size_t) PatternLanes::count; ++lane)
        {
            config.min[lane] = roundTo4Decimals (config.min[lane]);
            config.max[lane] = roundTo4Decimals (config.max[lane]);
        }

        config.locked[PatternLanes::volume] = clearFactoryLockedSteps (config.locked[PatternLanes::volume], pattern);
        return config;
    };

    return comparable (*this) == comparable (other);
}

bool VolumePattern::differsFrom (const VolumePattern& other) const
{
    if (length != other.length)
        return true;

    // Lengths are equal by now. A well-formed 16- or 32-step pattern is compared directly, which
    // saves the copy that alignment needs.
    if (other.isValidForCount (length))
        return ! isEquivalentTo (other);

    return ! isEquivalentTo (alignedTo (*this, other));
}

void VolumePattern::sanitise()
{
    // Comes first because the lanes and the live-random settings are both fitted to this length.
    length = std::clamp (length, 1, 32);

    for (int lane = 0; lane < PatternLanes::count; ++lane)
    {
        auto& values = getLane (lane);
        resizeLane (values, length, PatternLanes::neutral[lane]);

        for (auto& value : values)
            value = std::isnan (value) ? PatternLanes::neutral[lane] : PatternLanes::clampToRange (lane, value);
    }

    liveRandom.sanitise (length);

    if (name.isEmpty())
        name = "Untitled";
}

void VolumePattern::snapStepCount()
{
    length = snappedCount (length);

    // Added steps take the padding values, not the neutral ones that sanitise uses, so 8 steps
    // become 16 with the last eight silent.
    for (int lane = 0; lane < PatternLanes::count; ++lane)
        resizeLane (getLane (lane), length, PatternLanes::padding[lane]);
}

void VolumePattern::setStepCount (int count)
{
    // Resampling needs an exact doubling or halving, so odd lengths are snapped first: 8 steps set
    // to 32 are padded to 16, then each is doubled. This happens even when the early return below
    // follows.
    snapStepCount();
    const int oldCount = length;
    const int target = count == 32 ? 32 : 16;

    if (oldCount == target)
        return;

    for (int lane = 0; lane < PatternLanes::count; ++lane)
        getLane (lane) = resampleLane (getLane (lane), oldCount, target);

    for (auto& mask : liveRandom.locked)
        mask = followStepsOnResize (mask, oldCount, target);

    // Must precede snapStepCount, which would otherwise cut freshly grown lanes back to the old
    // count.
    length = target;
    snapStepCount();
    liveRandom.sanitise (target);
}

PatternLaneDiff diffPatternLanes (const VolumePattern& a, const VolumePattern& b, float tolerance)
{
    PatternLaneDiff diff;
    const VolumePattern aligned = b.isValidForCount (a.length) ? b : alignedTo (a, b);

    // Ordered by lane index, width before pan, unlike the struct's fields, because the loops below
    // index it by lane.
    bool* flags[PatternLanes::count] = { &diff.volume, &diff.width, &diff.pan, &diff.pitch, &diff.time, &diff.grain };
    bool sizesDiffer = false;

    for (int lane = 0; lane < PatternLanes::count; ++lane)
    {
        *flags[lane] = a.getLane (lane).size() != aligned.getLane (lane).size();
        sizesDiffer = sizesDiffer || *flags[lane];
    }

    // With any size mismatch only the mismatched lanes are flagged and no values are compared.
    // Otherwise the volume lane sets the step range, and a shorter lane reads as 0 past its end
    // through operator[].
    if (! sizesDiffer)
    {
        for (int i = 0; i < a.steps.size(); ++i)
            for (int lane = 0; lane < PatternLanes::count; ++lane)
                if (valuesDiffer (a.getLane (lane)[i], aligned.getLane (lane)[i], tolerance))
                    *flags[lane] = true;
    }

    diff.any = diff.volume || diff.pan || diff.width || diff.pitch || diff.time || diff.grain;
    return diff;
}

juce::Array<float> resampleLane (const juce::Array<float>& lane, int fromSteps, int toSteps)
{
    juce::Array<float> result;

    if (toSteps <= 0)
        return result;

    // Gives setUnchecked its slots and makes an empty source yield toSteps zeros.
    result.insertMultiple (0, 0.0f, toSteps);

    if (fromSteps <= 0 || lane.isEmpty())
        return result;

    if (fromSteps <= toSteps)
    {
        // Integer division repeats steps: from 16 to 32, targets 0 and 1 read step 0 and target 31
        // reads step 15.
        for (int i = 0; i < toSteps; ++i)
            result.setUnchecked (i, lane[(i * fromSteps) / toSteps]);

        return result;
    }

    // A lane of 1, 0, 1, 0 and so on has matching halves and differing pairs, so its first half is
    // kept; merging pairs would turn every step on. When all pairs are equal, merging them loses
    // nothing, so that path is used even if the halves match.
    bool secondHalfRepeats = true;
    bool somePairDiffers = false;

    for (int i = 0; i < toSteps; ++i)
    {
        secondHalfRepeats = secondHalfRepeats && lane[i] == lane[toSteps + i];
        somePairDiffers = somePairDiffers || lane[2 * i] != lane[2 * i + 1];
    }

    if (secondHalfRepeats && somePairDiffers)
    {
        for (int i = 0; i < toSteps; ++i)
            result.setUnchecked (i, lane[i]);

        return result;
    }

    // On/off is judged over the whole lane, within the tolerance of 0 or 1. Then a pair 1, 0 stays
    // 1, while a single in-between value elsewhere makes the same pair average to 0.5.
    const int used = std::min (lane.size(), fromSteps);
    bool onOff = true;

    for (int i = 0; i < used && onOff; ++i)
    {
        const float v = lane.getUnchecked (i);
        onOff = std::abs (v) <= comparisonTolerance || std::abs (v - 1.0f) <= comparisonTolerance;
    }

    for (int k = 0; k < toSteps; ++k)
    {
        const float first = lane[2 * k];
        const float second = lane[2 * k + 1];
        result.setUnchecked (k, onOff ? std::max (first, second) : (first + second) * 0.5f);
    }

    return result;
}

void repeatLaneTo32 (juce::Array<float>& lane)
{
    // Appends a temporary copy, since growing the array could move the storage being read.
    if (lane.size() == 16)
        lane.addArray (juce::Array<float> (lane));
}

uint64_t defaultLockedStepMask (int patternIndex, int stepCount)
{
    if (patternIndex <= 0)
        return 0;

    const int spacing = stepCount == 32 ? 8 : 4;
    uint64_t mask = 0;

    // 16 steps give bits 0, 4, 8 and 12 (0x1111), 32 steps give bits 0, 8, 16 and 24. The limit of
    // 64 keeps the shift within the mask's width.
    for (int step = 0; step < std::min (stepCount, 64); step += spacing)
        mask |= (uint64_t) 1 << step;

    return mask;
}

uint64_t clearFactoryLockedSteps (uint64_t mask, const VolumePattern& pattern)
{
    if (! pattern.name.startsWith ("PAT "))
        return mask;

    const auto digits = pattern.name.substring (4).trim();

    if (digits.isEmpty() || ! digits.containsOnly ("0123456789"))
        return mask;

    // Compared as text so that any length of digits is safe: n >= 2 unless it reads 0 or 1.
    const auto significant = digits.trimCharactersAtStart ("0");

    // "PAT 07" reads as 7 and goes on, while "PAT 1" and "PAT 000" keep their mask.
    if (significant.isEmpty() || significant == "1")
        return mask;

    // Any index above 0 gives the same mask, so 1 stands for them all. Locks on other steps
    // survive: 0x1113 at 16 steps becomes 0x0002.
    return mask & ~defaultLockedStepMask (1, pattern.length);
}
