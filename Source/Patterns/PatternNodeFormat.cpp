#include "Patterns/PatternNodeFormat.h"

#include "Patterns/PatternLibrary.h"
#include "Shared/NumberText.h"
#include "Shared/ParameterIds.h"

#include <charconv>
#include <cmath>

namespace Keys = PatternNodeKeys;

namespace
{
    // Fixed notation, six decimals, independent of the C locale a host may have set.
    juce::String sixDecimals (float value)
    {
        char buffer[64];
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), (double) value, std::chars_format::fixed, 6);
        return juce::String (buffer, (size_t) (result.ptr - buffer));
    }

    float clampForWriting (int lane, float value) noexcept
    {
        return std::isnan (value) ? PatternLanes::padding[lane] : PatternLanes::clampToRange (lane, value);
    }

    juce::var laneArray (int lane, const juce::Array<float>& values)
    {
        juce::Array<juce::var> items;
        for (float v : values)
            items.add ((double) clampForWriting (lane, v));
        return items;
    }

    juce::String laneText (int lane, const juce::Array<float>& values)
    {
        juce::StringArray tokens;
        for (float v : values)
        {
            if (lane == PatternLanes::pitch)
            {
                // Nearest whole number, ties to even, unlike the array form's halves away from zero.
                const float clamped = std::isnan (v) ? 0.0f : PatternLanes::clampUnrounded (lane, v);
                tokens.add (juce::String ((int) std::nearbyint (clamped)));
            }
            else
            {
                tokens.add (sixDecimals (clampForWriting (lane, v)));
            }
        }
        return tokens.joinIntoString (",");
    }

    template <typename Value, typename Convert>
    juce::var arrayOf (const std::array<Value, PatternLanes::count>& values, Convert convert)
    {
        juce::Array<juce::var> items;
        for (const auto& v : values)
            items.add (convert (v));
        return items;
    }

    template <typename Value, typename Convert>
    juce::String textOf (const std::array<Value, PatternLanes::count>& values, Convert convert)
    {
        juce::StringArray tokens;
        for (const auto& v : values)
            tokens.add (convert (v));
        return tokens.joinIntoString (",");
    }

    // A token that does not start with a number reads as 0 (so "nan" and "inf" do too).
    double parseNumberToken (const juce::String& token)
    {
        auto p = token.getCharPointer();
        if (*p == '-' || *p == '+')
            ++p;
        if (*p == '.')
            ++p;
        return juce::CharacterFunctions::isDigit (*p) ? readNumberText (token) : 0.0;
    }

    juce::Array<float> parseLaneText (const juce::String& text)
    {
        juce::StringArray tokens;
        tokens.addTokens (text, ",", "\"");

        juce::Array<float> values;
        for (const auto& token : tokens)
        {
            const auto trimmed = token.trim();
            if (trimmed.isNotEmpty())
                values.add ((float) parseNumberToken (trimmed));
        }
        return values;
    }

    // NaN takes the lane's padding value; everything else is clamped (pitch rounded).
    void clampLane (int lane, juce::Array<float>& values)
    {
        for (auto& v : values)
            v = clampForWriting (lane, v);
    }

    juce::Array<float> laneFromArray (const juce::var& array)
    {
        juce::Array<float> values;
        for (const auto& item : *array.getArray())
            values.add ((float) readNumberVar (item));
        return values;
    }

    // The array form when it holds a value (or, with emptyArrayWins, whenever it is an
    // array), else the comma-separated copy.
    juce::Array<float> readLane (const juce::ValueTree& node, int lane, bool emptyArrayWins)
    {
        const auto& array = node.getProperty (Keys::laneArrays[lane]);

        if (array.isArray() && (emptyArrayWins || array.size() > 0))
            return laneFromArray (array);

        return parseLaneText (node.getProperty (Keys::laneTexts[lane]).toString());
    }

    juce::StringArray splitPlain (const juce::String& text)
    {
        juce::StringArray tokens;
        tokens.addTokens (text, ",", "");
        return tokens;
    }

    // Element i of the array property when it has one, else token i of the text copy.
    template <typename FromVar, typename FromToken, typename Value>
    void readLiveRandomLane (const juce::ValueTree& node, const char* arrayKey, const char* textKey,
                             FromVar fromVar, FromToken fromToken, std::array<Value, PatternLanes::count>& target)
    {
        const auto& property = node.getProperty (arrayKey);
        const int arraySize = property.isArray() ? property.size() : 0;
        const auto tokens = splitPlain (node.getProperty (textKey).toString());

        for (int lane = 0; lane < PatternLanes::count; ++lane)
        {
            if (arraySize > lane)
                target[(size_t) lane] = fromVar (property[lane]);
            else if (tokens.size() > lane)
                target[(size_t) lane] = fromToken (tokens[lane]);
        }
    }

    float readSmoothing (const juce::var& value)
    {
        const auto v = (float) readNumberVar (value);
        if (v < 0.0f || std::abs (v - 0.7f) <= 1.0e-4f)
            return 0.0f;
        return v > 1.0f ? 1.0f : v;
    }

    // "PAT " followed by digits names a slot: written back in plain decimal.
    juce::String readName (const juce::ValueTree& node)
    {
        const auto name = node.getProperty (Keys::name, "Untitled").toString();

        if (name.isEmpty())
            return "Untitled";

        if (name.startsWith ("PAT "))
        {
            const auto digits = name.substring (4).trim();

            if (digits.isNotEmpty() && digits.containsOnly ("0123456789"))
            {
                const auto number = digits.trimCharactersAtStart ("0");
                return "PAT " + (number.isEmpty() ? juce::String ("0") : number);
            }
        }

        return name;
    }

    VolumePattern invalidPattern()
    {
        VolumePattern pattern;
        for (int lane = 0; lane < PatternLanes::count; ++lane)
            pattern.getLane (lane).clear();
        pattern.length = 0;
        pattern.name = "Invalid";
        return pattern;
    }
}

juce::ValueTree VolumePattern::toValueTree() const
{
    juce::ValueTree node (Keys::patternType);

    node.setProperty (Keys::name, name.isEmpty() ? juce::String ("Untitled") : name, nullptr);
    node.setProperty (Keys::locked, locked, nullptr);
    node.setProperty (Keys::length, juce::jlimit (1, 32, (int) length), nullptr);

    for (int lane = 0; lane < PatternLanes::count; ++lane)
        node.setProperty (Keys::laneArrays[lane], laneArray (lane, getLane (lane)), nullptr);

    for (int lane = 0; lane < PatternLanes::count; ++lane)
        node.setProperty (Keys::laneTexts[lane], laneText (lane, getLane (lane)), nullptr);

    const auto asVar = [] (auto v) { return juce::var (v); };
    const auto asDouble = [] (float v) { return juce::var ((double) v); };
    const auto asInt64 = [] (uint64_t v) { return juce::var ((juce::int64) v); };

    node.setProperty (Keys::liveRandomEnabled, arrayOf (liveRandom.enabled, asVar), nullptr);
    node.setProperty (Keys::liveRandomMin, arrayOf (liveRandom.min, asDouble), nullptr);
    node.setProperty (Keys::liveRandomMax, arrayOf (liveRandom.max, asDouble), nullptr);
    node.setProperty (Keys::liveRandomLocked, arrayOf (liveRandom.locked, asInt64), nullptr);

    node.setProperty (Keys::liveRandomEnabledCsv, textOf (liveRandom.enabled, [] (bool e) { return juce::String (e ? "1" : "0"); }), nullptr);
    node.setProperty (Keys::liveRandomMinCsv, textOf (liveRandom.min, sixDecimals), nullptr);
    node.setProperty (Keys::liveRandomMaxCsv, textOf (liveRandom.max, sixDecimals), nullptr);
    node.setProperty (Keys::liveRandomLockedCsv, textOf (liveRandom.locked, [] (uint64_t m) { return juce::String ((juce::int64) m); }), nullptr);

    node.setProperty (Keys::liveRandomIntervalBars, (int) liveRandom.intervalBars, nullptr);
    node.setProperty (Keys::liveRandomPitchIntervals, (int) liveRandom.pitchIntervals, nullptr);
    node.setProperty (Keys::liveRandomPitchSmoothing, (double) liveRandom.pitchSmoothing, nullptr);
    node.setProperty (Keys::liveRandomTimeSmoothing, (double) liveRandom.timeSmoothing, nullptr);
    node.setProperty (Keys::liveRandomSeed, (juce::int64) liveRandom.seed, nullptr);
    node.setProperty (Keys::version, Keys::patternVersion, nullptr);

    return node;
}

VolumePattern VolumePattern::fromValueTree (const juce::ValueTree& node)
{
    if (! node.hasType (Keys::patternType))
        return invalidPattern();

    VolumePattern pattern;
    pattern.name = readName (node);
    pattern.locked = (bool) node.getProperty (Keys::locked, false);

    for (int lane : { PatternLanes::volume, PatternLanes::width, PatternLanes::pan, PatternLanes::pitch })
    {
        auto values = readLane (node, lane, false);
        clampLane (lane, values);
        pattern.getLane (lane) = values;
    }

    const int version = (int) node.getProperty (Keys::version, 0);

    auto time = readLane (node, PatternLanes::time, true);
    clampLane (PatternLanes::time, time);

    // Before version 9 the time lane ran the other way from a neutral 0.
    if (version < Keys::patternVersion)
        for (auto& v : time)
            v = v <= 0.0f ? 0.5f : 0.5f - v * 0.5f;

    pattern.timeSteps = time;

    auto grain = readLane (node, PatternLanes::grain, true);
    clampLane (PatternLanes::grain, grain);
    pattern.grainSteps = grain;

    auto& lr = pattern.liveRandom;
    readLiveRandomLane (node, Keys::liveRandomEnabled, Keys::liveRandomEnabledCsv,
                        [] (const juce::var& v) { return (bool) v; },
                        [] (const juce::String& t) { return t.getIntValue() != 0; }, lr.enabled);
    readLiveRandomLane (node, Keys::liveRandomMin, Keys::liveRandomMinCsv,
                        [] (const juce::var& v) { return (float) readNumberVar (v); },
                        [] (const juce::String& t) { return (float) readNumberText (t); }, lr.min);
    readLiveRandomLane (node, Keys::liveRandomMax, Keys::liveRandomMaxCsv,
                        [] (const juce::var& v) { return (float) readNumberVar (v); },
                        [] (const juce::String& t) { return (float) readNumberText (t); }, lr.max);
    readLiveRandomLane (node, Keys::liveRandomLocked, Keys::liveRandomLockedCsv,
                        [] (const juce::var& v) { return (uint64_t) (juce::int64) v; },
                        [] (const juce::String& t) { return (uint64_t) t.getLargeIntValue(); }, lr.locked);

    if (node.hasProperty (Keys::liveRandomIntervalBars))
        lr.intervalBars = (int) node.getProperty (Keys::liveRandomIntervalBars);
    if (node.hasProperty (Keys::liveRandomPitchIntervals))
        lr.pitchIntervals = juce::jlimit (0, 3, (int) node.getProperty (Keys::liveRandomPitchIntervals));
    if (node.hasProperty (Keys::liveRandomPitchSmoothing))
        lr.pitchSmoothing = readSmoothing (node.getProperty (Keys::liveRandomPitchSmoothing));
    if (node.hasProperty (Keys::liveRandomTimeSmoothing))
        lr.timeSmoothing = readSmoothing (node.getProperty (Keys::liveRandomTimeSmoothing));
    if (node.hasProperty (Keys::liveRandomSeed))
        lr.seed = (uint32_t) (uint64_t) (juce::int64) node.getProperty (Keys::liveRandomSeed);

    if (pattern.steps.isEmpty())
        return invalidPattern();

    const int count = juce::jmin (pattern.steps.size(), 32);
    pattern.length = count;
    pattern.steps.removeRange (count, pattern.steps.size() - count);

    for (int lane = 1; lane < PatternLanes::count; ++lane)
    {
        auto& values = pattern.getLane (lane);
        values.removeRange (count, values.size() - count);
        while (values.size() < count)
            values.add (PatternLanes::neutral[lane]);
        clampLane (lane, values);
    }

    lr.sanitise (pattern.length);
    return pattern;
}

juce::ValueTree PatternNodeFormat::writeLibrary (const VolumePattern* patterns, int count)
{
    juce::ValueTree node (Keys::libraryType);
    node.setProperty (Keys::version, Keys::libraryVersion, nullptr);
    node.setProperty (Keys::numPatterns, count, nullptr);

    for (int slot = 0; slot < count; ++slot)
    {
        auto child = patterns[slot].toValueTree();
        child.setProperty (Keys::index, slot, nullptr);
        node.appendChild (child, nullptr);
    }

    return node;
}

juce::ValueTree PatternNodeFormat::chooseLibraryChild (const juce::ValueTree& libraryNode, int slot)
{
    for (const auto& child : libraryNode)
        if (child.hasProperty (Keys::index) && (int) child.getProperty (Keys::index) == slot)
            return child;

    return libraryNode.getChild (slot);
}

int PatternNodeFormat::readLibrary (const juce::ValueTree& libraryNode, PatternLibrary& library)
{
    int stored = 0;

    for (int slot = 0; slot < PatternLibrary::numSlots; ++slot)
    {
        const auto child = chooseLibraryChild (libraryNode, slot);

        if (! child.hasType (Keys::patternType))
            continue;

        const auto pattern = VolumePattern::fromValueTree (child);

        if (pattern.isValid())
        {
            library.setPattern (slot, pattern);
            ++stored;
        }
    }

    return stored;
}
