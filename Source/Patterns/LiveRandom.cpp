/*
 * Turns a pattern and a bar number into a varied copy. Each enabled lane gets its own generator,
 * started from a hash of seed, bar, slot and lane, and its steps are then drawn in order. A draw
 * is either computed directly from random fractions or picked from a list of allowed values.
 * Generator state and previous pitch carry from step to step, so changing the number or order of
 * draws changes the later values of that lane, but not of other lanes. The countdown at the end is
 * separate and draws nothing.
 */
#include "Patterns/LiveRandom.h"

#include "Patterns/PatternLanes.h"

#include <cmath>
#include <iterator>

namespace
{
    constexpr uint64_t stateMask = (uint64_t (1) << 48) - 1;

    // Semitone offsets within one octave, ascending. PitchScale points straight into these arrays,
    // so they need static lifetime.
    constexpr int chromaticScale[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
    constexpr int majorScale[] = { 0, 2, 4, 5, 7, 9, 11 };
    constexpr int minorScale[] = { 0, 2, 3, 5, 7, 8, 10 };
    constexpr int pentatonicScale[] = { 0, 2, 4, 7, 9 };

    constexpr float panPositions[] = { -1.0f, -0.5f, 0.0f, 0.5f, 1.0f };
    constexpr float timeFractions[] = { 0.125f, 0.25f, 0.375f, 0.5f, 0.75f, 1.0f };

    // Tolerates lo > hi (unsanitised settings) without asserting.
    float clampBetween (float value, float lo, float hi) noexcept
    {
        return value < lo ? lo : (value > hi ? hi : value);
    }
}

float drawLiveRandomValue (int lane, float lo, float hi, float& previousPitch, int pitchIntervals,
                           LiveRandomGenerator& generator) noexcept
{
    // Reversed bounds give a range of 0 rather than a negative one.
    const float range = hi - lo > 0.0f ? hi - lo : 0.0f;
    const float mid = (lo + hi) * 0.5f;

    switch (lane)
    {
        case PatternLanes::volume:
            // About 35 % of steps land on the lower bound; the rest fall in the upper 70 % of the
            // range, so 0.3 to 1 for bounds 0 and 1. A step uses one draw or two depending on the
            // outcome.
            if (generator.nextFloat() < 0.35f)
                return lo;
            return lo + (0.3f + 0.7f * generator.nextFloat()) * range;

        case PatternLanes::width:
            // Stays within 30 % of the range around the middle: bounds 0 and 2 give about 0.4 to
            // 1.6.
            return mid + (2.0f * generator.nextFloat() - 1.0f) * range * 0.3f;

        case PatternLanes::pan:
        {
            const auto candidates = liveRandomPanCandidates (lo, hi);
            return candidates.isEmpty() ? mid : candidates.pick (generator);
        }

        case PatternLanes::pitch:
        {
            const auto candidates = liveRandomPitchCandidates (lo, hi, previousPitch, pitchIntervals);
            // The list is empty when the bounds lie too far from the previous pitch. With bounds
            // 10 to 12 and a previous pitch of 0, the fallback is 10, and from there the next step
            // can reach notes in the bounds again.
            const float v = candidates.isEmpty() ? clampBetween (std::round (previousPitch), lo, hi)
                                                 : candidates.pick (generator);
            previousPitch = v;
            return std::round (v);
        }

        case PatternLanes::time:
        {
            if (generator.nextFloat() < 0.45f)
                return lo;
            const auto candidates = liveRandomTimeCandidates (lo, hi);
            return candidates.isEmpty() ? lo : candidates.pick (generator);
        }

        default:
            if (generator.nextFloat() < 0.4f)
                return lo;
            return lo + (0.25f + 0.75f * generator.nextFloat()) * range;
    }
}

LiveRandomGenerator::LiveRandomGenerator (uint64_t initialState) noexcept
    : state (initialState & stateMask)
{
}

uint32_t LiveRandomGenerator::next32() noexcept
{
    // Unsigned overflow in the product is harmless: it wraps at 64 bits, and the mask keeps only
    // the low 48, which the wrap leaves intact.
    state = (state * 25214903917ull + 11ull) & stateMask;
    return (uint32_t) (state >> 16);
}

float LiveRandomGenerator::nextFloat() noexcept
{
    const float u = (float) next32() * (1.0f / 4294967296.0f);
    // Draws near the top of the 32-bit range round up to 2^32 as a float and would give exactly 1,
    // so the result is capped below it.
    return u < 0.9999999f ? u : 0.9999999f;
}

void CandidateList::add (float value) noexcept
{
    if (count < capacity)
        values[count++] = value;
}

float CandidateList::pick (LiveRandomGenerator& generator) const noexcept
{
    // Scales the 32-bit draw to 0..count - 1 without a division: with 5 values, a draw of 2^31
    // gives index 2. The product needs 64 bits.
    const auto index = (int) (((uint64_t) count * generator.next32()) >> 32);
    return values[index];
}

PitchScale liveRandomPitchScale (int pitchIntervals) noexcept
{
    switch (pitchIntervals)
    {
        case 1:  return { majorScale, (int) std::size (majorScale) };
        case 2:  return { minorScale, (int) std::size (minorScale) };
        case 3:  return { pentatonicScale, (int) std::size (pentatonicScale) };
        default: return { chromaticScale, (int) std::size (chromaticScale) };
    }
}

CandidateList liveRandomPanCandidates (float lo, float hi) noexcept
{
    CandidateList list;
    for (const float p : panPositions)
        if (lo <= p && p <= hi)
            list.add (p);
    return list;
}

CandidateList liveRandomPitchCandidates (float lo, float hi, float previous, int pitchIntervals) noexcept
{
    CandidateList list;
    const auto scale = liveRandomPitchScale (pitchIntervals);
    // The order of the notes decides which one a given draw picks, so reordering the octaves would
    // change existing variations. Even the chromatic scale adds at most 36 notes, which fits the
    // list.
    for (const int offset : { -12, 0, 12 })
    {
        for (int i = 0; i < scale.count; ++i)
        {
            const auto note = (float) (scale.notes[i] + offset);
            if (lo <= note && note <= hi && std::abs (note - previous) <= 7.0f)
                list.add (note);
        }
    }
    return list;
}

CandidateList liveRandomTimeCandidates (float lo, float hi) noexcept
{
    CandidateList list;
    const float range = hi - lo > 0.0f ? hi - lo : 0.0f;
    for (const float f : timeFractions)
    {
        const float c = clampBetween (lo + range * f, lo, hi);
        // With a range of 0 every candidate equals lo, so the list stays empty and the caller
        // falls back to lo.
        if (c > lo)
            list.add (c);
    }
    return list;
}

uint32_t liveRandomHash (uint32_t seed, int bar, int slot, int lane) noexcept
{
    // Adding 1 lets lane 0 and slot 0 contribute to the hash too; bar 0 contributes nothing.
    uint32_t h = ((uint32_t) (lane + 1) * 0xC2B2AE35u)
               ^ ((uint32_t) (slot + 1) * 0x85EBCA6Bu)
               ^ ((uint32_t) bar * 0x9E3779B9u)
               ^ seed;
    // Each of these steps is reversible, so different values of h stay different while their bits
    // are mixed.
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

VolumePattern generateLiveRandomPattern (const VolumePattern& pattern, int bar, uint32_t instanceSeed, int slot)
{
    VolumePattern result (pattern);
    const auto& config = pattern.liveRandom;
    const int n = pattern.length < 0 ? 0 : (pattern.length > 32 ? 32 : pattern.length);
    const uint32_t seed = config.seed != 0 ? config.seed : instanceSeed;

    if (n == 0)
        return result;

    for (int lane = 0; lane < PatternLanes::count; ++lane)
    {
        if (! config.enabled[(size_t) lane])
            continue;

        // Non-finite bounds fall back to the lane's full range.
        const float lo = std::isfinite (config.min[(size_t) lane]) ? config.min[(size_t) lane] : PatternLanes::minimum[lane];
        const float hi = std::isfinite (config.max[(size_t) lane]) ? config.max[(size_t) lane] : PatternLanes::maximum[lane];
        const uint64_t lockedMask = config.locked[(size_t) lane];

        LiveRandomGenerator generator (liveRandomHash (seed, bar, slot, lane));
        // Each bar's pitch lane starts from 0, not from where the previous bar ended.
        float previousPitch = 0.0f;
        auto& values = result.getLane (lane);

        // A lane shorter than the length (a malformed pattern) only has its
        // existing steps redrawn; it is never grown here.
        const int steps = n < values.size() ? n : values.size();
        for (int k = 0; k < steps; ++k)
        {
            // A locked step uses no draw and leaves previousPitch alone, so the next pitch is
            // measured from the last drawn note, not from the locked one.
            if ((lockedMask >> k) & 1u)
                continue;

            const float v = drawLiveRandomValue (lane, lo, hi, previousPitch, config.pitchIntervals, generator);
            // The configured bounds apply first, then the lane's own range, which also rounds
            // pitch.
            values.setUnchecked (k, PatternLanes::clampToRange (lane, clampBetween (v, lo, hi)));
        }
    }

    return result;
}

int barsUntilLiveChange (int intervalBars, int barIndex, float barPhase) noexcept
{
    const int interval = intervalBars < 1 ? 1 : (intervalBars > 64 ? 64 : intervalBars);

    if (barIndex < 0)
        return interval;

    // With interval 4, bar 3 at phase 0.98 gives 0. The 64-bit sum keeps the largest bar index
    // from overflowing.
    if (barPhase > 0.97f && ((int64_t) barIndex + 1) % interval == 0)
        return 0;

    // With interval 4, bar 5 gives 3, while bar 4, where a change has just happened, gives the
    // full 4.
    return interval - barIndex % interval;
}
