/*
 * Builds a factory pattern's volume lane on demand from one of three compact forms: a string of
 * digits, a short cell repeated, or a formula over the step index. The switch picks the form and
 * returns a fresh array, so callers may change what they get. Names come from a constant table
 * read with the same index, so entry i of the table and case i of the switch must describe the
 * same pattern.
 */
#include "Patterns/FactoryPatterns.h"

#include <cmath>
#include <initializer_list>

namespace
{
    // One entry per slot, in slot order. The array size is fixed by the count, so leaving an entry
    // out would still compile and put a null pointer at the end.
    constexpr const char* displayNames[FactoryPatterns::count] = {
        "FLAT", "GATE 1/4", "GATE 1/8", "GATE OFFBEAT", "GATE 3:1", "GATE 2:2", "SOFT 1/4", "SOFT 1/8",
        "ACCENT BEATS", "ACCENT OFFBEAT", "STUTTER BURST", "DOUBLE HIT", "STAIR UP", "STAIR DOWN", "SWELL", "BUILD",
        "TRANCE A", "TRANCE B", "TRANCE C", "GATE 3:3:2", "GATE 1/16", "GATE 3:1 FAST", "GATE 5:3", "BEAT + UPBEAT",
        "EUCLID 5/32", "EUCLID 7/32", "EUCLID 9/32", "EUCLID 11/32", "FINE STAIR UP", "FINE SWELL", "BREAK",
        "LAST BEAT FILL"
    };

    // One value per digit: '1' full, '0' silent.
    juce::Array<float> fromDigits (const char* digits)
    {
        juce::Array<float> lane;
        for (const char* c = digits; *c != 0; ++c)
            lane.add (*c == '1' ? 1.0f : 0.0f);
        return lane;
    }

    // The lane's length is the cell's size times the repeats, so callers choose the two together:
    // 4 values x 4 or 2 values x 8 both give 16 steps.
    juce::Array<float> repeatCell (std::initializer_list<float> cell, int times)
    {
        juce::Array<float> lane;
        for (int t = 0; t < times; ++t)
            for (float v : cell)
                lane.add (v);
        return lane;
    }

    // Calls valueAt once per step, with i running from 0 to steps - 1.
    template <typename StepValue>
    juce::Array<float> generated (int steps, StepValue valueAt)
    {
        juce::Array<float> lane;
        for (int i = 0; i < steps; ++i)
            lane.add (valueAt (i));
        return lane;
    }
}

juce::Array<float> FactoryPatterns::volumeCell (int index)
{
    switch (index)
    {
        case 0:  return fromDigits ("1111111111111111");
        case 1:  return fromDigits ("1000100010001000");
        case 2:  return fromDigits ("1010101010101010");
        case 3:  return fromDigits ("0101010101010101");
        case 4:  return fromDigits ("1110111011101110");
        case 5:  return fromDigits ("1100110011001100");
        case 6:  return repeatCell ({ 0.4f, 1.0f, 1.0f, 1.0f }, 4);
        case 7:  return repeatCell ({ 0.4f, 1.0f }, 8);
        case 8:  return repeatCell ({ 1.0f, 0.55f, 0.35f, 0.55f }, 4);
        case 9:  return repeatCell ({ 0.5f, 1.0f }, 8);
        case 10: return repeatCell ({ 1.0f, 0.6f, 0.3f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f }, 2);
        case 11: return fromDigits ("1100000011000000");
        // Dividing by 15, the last index, makes the ramp reach both ends: step 0 gives 0 and step
        // 15 gives 1.
        case 12: return generated (16, [] (int i) { return (float) i / 15.0f; });
        case 13: return generated (16, [] (int i) { return 1.0f - (float) i / 15.0f; });
        // A V shape: 1 at step 0, 0 at step 8, then up to 0.875 at step 15. The full value returns
        // only when the pattern wraps to step 0.
        case 14: return generated (16, [] (int i) { return std::abs ((float) (i - 8)) / 8.0f; });
        case 15: return fromDigits ("1000101011001111");
        case 16: return fromDigits ("1101101101101011");
        case 17: return fromDigits ("1011011010110110");
        case 18: return fromDigits ("1110111011101010");
        case 19: return fromDigits ("1101101011011010");
        case 20: return fromDigits ("1010101010101010");
        case 21: return fromDigits ("1110111011101110");
        case 22: return fromDigits ("1111100011111000");
        case 23: return repeatCell ({ 1.0f, 0.0f, 0.0f, 0.0f, 0.6f, 0.0f, 0.0f, 0.0f }, 2);
        // Five hits over 32 steps, at 0, 6, 13, 19 and 25, so the gaps are 6, 7, 6, 6 and 7.
        case 24: return fromDigits ("10000010000001000001000001000000");
        case 25: return fromDigits ("10000100010000100010000100010000");
        case 26: return fromDigits ("10001001000100100010010001001000");
        case 27: return fromDigits ("10010010010010010010010010010100");
        case 28: return generated (32, [] (int i) { return (float) i / 31.0f; });
        case 29: return generated (32, [] (int i) { return std::abs ((float) (i - 16)) / 16.0f; });
        case 30: return fromDigits ("1111111100001111");
        case 31: return fromDigits ("1111111111111010");
        default: return {};
    }
}

const char* factoryPatternName (int index)
{
    // The unsigned cast lets one comparison reject both ends: -1 turns into a huge value and fails
    // just as 32 does.
    return (unsigned int) index < (unsigned int) FactoryPatterns::count ? displayNames[index] : "";
}
