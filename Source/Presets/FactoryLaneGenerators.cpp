/*
 * Computes the float lanes that factory presets put over library patterns, one value per step.
 * Some generators work from text, a given gate or plain numbers; the others read a factory
 * pattern's step count and volumes, so that the lane is as long as that pattern and can follow its
 * hits. Each call returns a new array and changes nothing in the library.
 */
#include "Presets/FactoryLaneGenerators.h"

#include "Patterns/PatternLibrary.h"

namespace
{
    const juce::Array<float>& factoryVolumes (const PatternLibrary& library, int p)
    {
        return library.getFactoryPattern (p).steps;
    }

    int factoryStepCount (const PatternLibrary& library, int p)
    {
        return juce::jmax (0, static_cast<int> (library.getFactoryPattern (p).length));
    }

    bool isOnsetAt (const juce::Array<float>& volumes, int step)
    {
        // A volume lane shorter than the step count reads as gaps past its end; the bounds check
        // must come before the unchecked read.
        return step < volumes.size() && isFactoryOnset (volumes.getUnchecked (step));
    }

    juce::Array<float> alternatingOnsets (const PatternLibrary& library, int p, float first, float second, float offOnset)
    {
        const int n = factoryStepCount (library, p);
        const auto& volumes = factoryVolumes (library, p);
        juce::Array<float> lane;
        int onsetCount = 0;

        for (int i = 0; i < n; ++i)
        {
            // The count moves on at onsets only, so gaps do not upset the turn: volumes 1, 0, 1, 1
            // give first, offOnset, second, first.
            if (isOnsetAt (volumes, i))
                lane.add ((onsetCount++ % 2) == 0 ? first : second);
            else
                lane.add (offOnset);
        }

        return lane;
    }
}

bool isFactoryOnset (float volume) noexcept
{
    return volume >= 0.9f;
}

juce::Array<float> bitsToSteps (const juce::String& bits)
{
    juce::Array<float> values;

    for (auto c : bits)
    {
        if (c == '0')
            values.add (0.0f);
        else if (c == '1')
            values.add (1.0f);
    }

    return values;
}

juce::Array<float> patchTailSteps (juce::Array<float> values, const juce::String& bits)
{
    // Position 24 begins the last quarter of a 32-step lane: with "11111110" steps 24 to 30 become
    // 1 and step 31 becomes 0. Digits past the end are dropped, so the length never changes.
    int position = 24;

    for (auto c : bits)
    {
        if (c != '0' && c != '1')
            continue;

        if (position < values.size())
            values.set (position, c == '1' ? 1.0f : 0.0f);

        ++position;
    }

    return values;
}

juce::Array<float> onsetValueLane (const juce::Array<float>& gate, float base, float hit)
{
    juce::Array<float> lane;

    for (auto g : gate)
        lane.add (isFactoryOnset (g) ? hit : base);

    return lane;
}

juce::Array<float> fillWithPairs (const PatternLibrary& library, int p, float fill,
                                  const std::vector<std::pair<int, float>>& pairs)
{
    const int n = factoryStepCount (library, p);
    juce::Array<float> lane;
    lane.insertMultiple (0, fill, n);

    // A step listed twice takes its last value.
    for (const auto& [step, value] : pairs)
        if (step >= 0 && step < n)
            lane.set (step, value);

    return lane;
}

juce::Array<float> onsetOrElseLane (const PatternLibrary& library, int p, float hit, float other)
{
    const int n = factoryStepCount (library, p);
    const auto& volumes = factoryVolumes (library, p);
    juce::Array<float> lane;

    for (int i = 0; i < n; ++i)
        lane.add (isOnsetAt (volumes, i) ? hit : other);

    return lane;
}

juce::Array<float> alternatingOnsetLane (const PatternLibrary& library, int p, float first, float second)
{
    return alternatingOnsets (library, p, first, second, 0.0f);
}

juce::Array<float> swingTimeLane (const PatternLibrary& library, float first, float second)
{
    return alternatingOnsets (library, 1, first, second, 0.5f);
}

juce::Array<float> ghostTimeLane (const PatternLibrary& library)
{
    const int n = factoryStepCount (library, 8);
    const auto& volumes = factoryVolumes (library, 8);
    juce::Array<float> lane;

    for (int i = 0; i < n; ++i)
    {
        const float v = i < volumes.size() ? volumes.getUnchecked (i) : 0.0f;
        // The 0.9 repeats the limit in isFactoryOnset, so the two must change together. A step
        // without a volume counts as 0 and gets 0.72.
        lane.add (v >= 0.9f ? 0.5f : (v >= 0.45f ? 0.62f : 0.72f));
    }

    return lane;
}

juce::Array<float> alternatingLane (float a, float b, int n)
{
    juce::Array<float> lane;

    for (int i = 0; i < n; ++i)
        lane.add ((i % 2) == 0 ? a : b);

    return lane;
}

juce::Array<float> rampLane (float a, float b, int n)
{
    juce::Array<float> lane;

    // One value has no span, and the formula below would divide 0 by 0.
    if (n == 1)
    {
        lane.add (a);
        return lane;
    }

    const float span = b - a;
    const float last = static_cast<float> (n - 1);

    // From -0.6 to 0.6 over 16 steps each value rises by 1.2 / 15 = 0.08. With n of 0 or less the
    // lane stays empty.
    for (int i = 0; i < n; ++i)
        lane.add (static_cast<float> (i) / last * span + a);

    return lane;
}
