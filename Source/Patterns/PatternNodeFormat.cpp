/*
 * Turns patterns into value tree nodes and back. Writing stores each lane twice, as an array
 * property and as comma-separated text, and reading takes the array first and falls back on the
 * text. A library read goes from choosing the child for a slot, through the lanes and then the
 * rest of the pattern, to a list of optional patterns, and a separate step stores that list in the
 * library. The volume lane decides whether a node gives a pattern at all and how many steps it
 * has, so it is read before the other lanes. Both directions share one set of property
 * identifiers.
 */
#include "Patterns/PatternNodeFormat.h"

#include "Patterns/PatternLibrary.h"
#include "Shared/NumberText.h"
#include "Shared/ParameterIds.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace Keys = PatternNodeKeys;

namespace
{
    // The most steps a pattern holds: a lane read keeps no more.
    constexpr int maxLaneSteps = 32;

    // The keys as identifiers, made once: making an identifier from text looks
    // it up in JUCE's process-wide string pool, which cost more than the rest of
    // writing or reading a pattern (a state holds 32 of them).
    struct NodeIds
    {
        // The per-lane identifiers start out null and are filled here, because an array member
        // cannot take its values from another array in an initialiser.
        NodeIds()
        {
            for (int lane = 0; lane < PatternLanes::count; ++lane)
            {
                laneArrays[lane] = Keys::laneArrays[lane];
                laneTexts[lane] = Keys::laneTexts[lane];
            }
        }

        const juce::Identifier index { Keys::index };
        const juce::Identifier length { Keys::length };
        const juce::Identifier libraryType { Keys::libraryType };
        const juce::Identifier liveRandomEnabled { Keys::liveRandomEnabled };
        const juce::Identifier liveRandomEnabledCsv { Keys::liveRandomEnabledCsv };
        const juce::Identifier liveRandomIntervalBars { Keys::liveRandomIntervalBars };
        const juce::Identifier liveRandomLocked { Keys::liveRandomLocked };
        const juce::Identifier liveRandomLockedCsv { Keys::liveRandomLockedCsv };
        const juce::Identifier liveRandomMax { Keys::liveRandomMax };
        const juce::Identifier liveRandomMaxCsv { Keys::liveRandomMaxCsv };
        const juce::Identifier liveRandomMin { Keys::liveRandomMin };
        const juce::Identifier liveRandomMinCsv { Keys::liveRandomMinCsv };
        const juce::Identifier liveRandomPitchIntervals { Keys::liveRandomPitchIntervals };
        const juce::Identifier liveRandomPitchSmoothing { Keys::liveRandomPitchSmoothing };
        const juce::Identifier liveRandomSeed { Keys::liveRandomSeed };
        const juce::Identifier liveRandomTimeSmoothing { Keys::liveRandomTimeSmoothing };
        const juce::Identifier locked { Keys::locked };
        const juce::Identifier name { Keys::name };
        const juce::Identifier numPatterns { Keys::numPatterns };
        const juce::Identifier patternType { Keys::patternType };
        const juce::Identifier version { Keys::version };
        juce::Identifier laneArrays[PatternLanes::count], laneTexts[PatternLanes::count];
    };

    // The function-local static is built on the first call, and C++ makes threads that arrive
    // during that call wait, so nodes can be written and read on different threads without a
    // set-up step.
    const NodeIds& ids()
    {
        static const NodeIds identifiers;
        return identifiers;
    }

    // Fixed notation, six decimals, independent of the C locale a host may have set.
    juce::String sixDecimals (float value)
    {
        // The longest float needs a sign, 39 digits, a point and six decimals, 47 characters in
        // all, so the conversion cannot run out of room.
        char buffer[64];
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), (double) value, std::chars_format::fixed, 6);
        // std::to_chars writes no terminator, so the length has to come from the end pointer it
        // returns: 0.5 gives the eight characters 0.500000.
        return juce::String (buffer, (size_t) (result.ptr - buffer));
    }

    // NaN is replaced before the clamp because it compares false with both bounds. The readers use
    // this function too, so a lane obeys the same limits in both directions.
    float clampForWriting (int lane, float value) noexcept
    {
        return std::isnan (value) ? PatternLanes::padding[lane] : PatternLanes::clampToRange (lane, value);
    }

    // Each step becomes a double, the floating-point type a juce::var holds. The lane keeps its
    // own length here and is not cut to the pattern's step count.
    juce::var laneArray (int lane, const juce::Array<float>& values)
    {
        juce::Array<juce::var> items;
        for (float v : values)
            items.add ((double) clampForWriting (lane, v));
        return items;
    }

    // Gives one token per step, a whole number for pitch and six decimals for the other lanes,
    // after the same replacement of NaN as in the array form.
    juce::String laneText (int lane, const juce::Array<float>& values)
    {
        juce::StringArray tokens;
        for (float v : values)
        {
            if (lane == PatternLanes::pitch)
            {
                // Nearest whole number, ties to even, unlike the array form's halves away from zero.
                const float clamped = std::isnan (v) ? 0.0f : PatternLanes::clampUnrounded (lane, v);
                // In the default rounding mode a clamped 2.5 is written as 2 and a clamped 3.5 as
                // 4.
                tokens.add (juce::String ((int) std::nearbyint (clamped)));
            }
            else
            {
                tokens.add (sixDecimals (clampForWriting (lane, v)));
            }
        }
        return tokens.joinIntoString (",");
    }

    // The caller's convert chooses the stored type of each element, which lets one function serve
    // flags, floats and 64-bit masks.
    template <typename Value, typename Convert>
    juce::var arrayOf (const std::array<Value, PatternLanes::count>& values, Convert convert)
    {
        juce::Array<juce::var> items;
        for (const auto& v : values)
            items.add (convert (v));
        return items;
    }

    // Counterpart of arrayOf for the text copy. Tokens stand in lane order, and the position alone
    // tells a reader which lane a token belongs to.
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
        // Looks past one sign and one point to find the first digit, so "-.5" counts as a number
        // while "-" and "abc" give 0. The pointer serves this test alone, and the conversion gets
        // the whole token with its sign.
        auto p = token.getCharPointer();
        if (*p == '-' || *p == '+')
            ++p;
        if (*p == '.')
            ++p;
        return juce::CharacterFunctions::isDigit (*p) ? readNumberText (token) : 0.0;
    }

    bool isPlainSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

    // The lanes as this plug-in writes them: plain decimals between commas, read
    // in one pass without making a string per token (a preset holds about
    // 6,000 of them). Spaces about a token and empty tokens are passed over.
    // False for anything else.
    bool parsePlainLaneText (const juce::String& text, juce::Array<float>& values)
    {
        // A string's bytes end at its terminator; JUCE's own count decodes every character.
        const auto* p = text.toRawUTF8();
        const auto* const end = p + std::strlen (p);
        // Room for a full lane is taken once, so the usual text causes no regrowth. Longer text is
        // still read whole and cut later by readLanes.
        values.ensureStorageAllocated (maxLaneSteps);

        for (;;)
        {
            while (p < end && isPlainSpace (*p))
                ++p;
            if (p == end)
                return true;
            // A comma met here ends an empty token. In "0.5, ,1" the first comma is consumed after
            // 0.5, the second one here, and the result is the two values 0.5 and 1.
            if (*p == ',')
            {
                ++p;
                continue;
            }

            double value = 0.0;
            p = readPlainDecimalPrefix (p, end, value);
            // Values read so far stay in the array on failure, so the caller has to drop it.
            if (p == nullptr)
                return false;
            while (p < end && isPlainSpace (*p))
                ++p;
            // The comma after a number is consumed as it is tested. At the end of the text the
            // first condition stops the read, and the next turn of the loop returns true.
            if (p < end && *p++ != ',')
                return false;
            values.add ((float) value);
        }
    }

    // Tries the one-pass reader first and falls back on splitting into strings. The partly filled
    // array of a failed first attempt goes out of use, so the second attempt starts from an empty
    // one.
    juce::Array<float> parseLaneText (const juce::String& text)
    {
        if (juce::Array<float> plain; parsePlainLaneText (text, plain))
            return plain;

        juce::StringArray tokens;
        // A comma between double quotes does not split. Such a token keeps its quotes, does not
        // start with a digit and so reads as 0.
        tokens.addTokens (text, ",", "\"");

        juce::Array<float> values;
        for (const auto& token : tokens)
        {
            const auto trimmed = token.trim();
            // Empty tokens are dropped here as in the one-pass reader, so both give two values for
            // "1,,2" and later values move up a step.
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

    // The var must hold an array, because the pointer from getArray is used unchecked. readLane
    // tests this before the call.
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
        const auto& array = node.getProperty (ids().laneArrays[lane]);

        // An empty array in a lane without emptyArrayWins counts as missing and sends the read to
        // the text. With the flag set the lane comes back empty and readLanes fills it with
        // neutral values.
        if (array.isArray() && (emptyArrayWins || array.size() > 0))
            return laneFromArray (array);

        return parseLaneText (node.getProperty (ids().laneTexts[lane]).toString());
    }

    // Empty tokens are kept, unlike in a step lane, because the position names the lane: in "1,,0"
    // the 0 must stay at lane 2.
    juce::StringArray splitPlain (const juce::String& text)
    {
        juce::StringArray tokens;
        tokens.addTokens (text, ",", "");
        return tokens;
    }

    // Element i of the array property when it has one, else token i of the text copy.
    template <typename FromVar, typename FromToken, typename Value>
    void readLiveRandomLane (const juce::ValueTree& node, const juce::Identifier& arrayKey, const juce::Identifier& textKey,
                             FromVar fromVar, FromToken fromToken, std::array<Value, PatternLanes::count>& target)
    {
        // The two sources are joined lane by lane: with an array of four, lanes 0 to 3 come from
        // it and lanes 4 and 5 from the text. A lane found in neither keeps the value the target
        // already had, and elements beyond the last lane are passed over.
        const auto& property = node.getProperty (arrayKey);
        const int arraySize = property.isArray() ? property.size() : 0;
        for (int lane = 0; lane < juce::jmin (arraySize, PatternLanes::count); ++lane)
            target[(size_t) lane] = fromVar (property[lane]);
        // A full array leaves nothing for the text to add, so the text is not split.
        if (arraySize >= PatternLanes::count)
            return;

        const auto tokens = splitPlain (node.getProperty (textKey).toString());
        for (int lane = arraySize; lane < juce::jmin (tokens.size(), PatternLanes::count); ++lane)
            target[(size_t) lane] = fromToken (tokens[lane]);
    }

    // Negative values and those within 0.0001 of 0.7 read as 0, and values above 1 read as 1. So
    // 0.70005 becomes 0, while 0.71 is kept.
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
        const auto name = node.getProperty (ids().name, "Untitled").toString();

        // The default given to getProperty covers a missing name, and this test covers one that is
        // stored but empty.
        if (name.isEmpty())
            return "Untitled";

        if (name.startsWith ("PAT "))
        {
            const auto digits = name.substring (4).trim();

            // Works on the text and not on an integer, so a long run of digits cannot overflow.
            // "PAT 007" becomes "PAT 7" and "PAT 000" becomes "PAT 0", while "PAT 3b" is returned
            // as it stands.
            if (digits.isNotEmpty() && digits.containsOnly ("0123456789"))
            {
                const auto number = digits.trimCharactersAtStart ("0");
                return "PAT " + (number.isEmpty() ? juce::String ("0") : number);
            }
        }

        return name;
    }

    // The result for a node without usable lanes. The lanes are cleared explicitly so that nothing
    // from a default pattern remains, and readLibraryPatterns leaves such a slot empty after
    // testing isValid.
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

// Builds a free-standing node with no undo manager. The slot is not known here, so writeLibrary
// adds it to the child afterwards.
juce::ValueTree VolumePattern::toValueTree() const
{
    juce::ValueTree node (ids().patternType);

    node.setProperty (ids().name, name.isEmpty() ? juce::String ("Untitled") : name, nullptr);
    node.setProperty (ids().locked, locked, nullptr);
    // Kept within 1 to 32 even for a pattern of length 0. fromValueTree does not read this
    // property back: it counts the steps in the lanes.
    node.setProperty (ids().length, juce::jlimit (1, maxLaneSteps, (int) length), nullptr);

    for (int lane = 0; lane < PatternLanes::count; ++lane)
        node.setProperty (ids().laneArrays[lane], laneArray (lane, getLane (lane)), nullptr);

    // The text copies come from the same lanes as the arrays above, so a change to one form's
    // limits has to be made in the other as well.
    for (int lane = 0; lane < PatternLanes::count; ++lane)
        node.setProperty (ids().laneTexts[lane], laneText (lane, getLane (lane)), nullptr);

    // A juce::var has no unsigned 64-bit form, so the lock masks pass through a signed integer. A
    // mask with bit 63 set is stored as a negative number, and the cast back on reading restores
    // every bit.
    const auto asVar = [] (auto v) { return juce::var (v); };
    const auto asDouble = [] (float v) { return juce::var ((double) v); };
    const auto asInt64 = [] (uint64_t v) { return juce::var ((juce::int64) v); };

    node.setProperty (ids().liveRandomEnabled, arrayOf (liveRandom.enabled, asVar), nullptr);
    node.setProperty (ids().liveRandomMin, arrayOf (liveRandom.min, asDouble), nullptr);
    node.setProperty (ids().liveRandomMax, arrayOf (liveRandom.max, asDouble), nullptr);
    node.setProperty (ids().liveRandomLocked, arrayOf (liveRandom.locked, asInt64), nullptr);

    // Flags are written as 1 and 0, which the reader takes back through an integer test and not as
    // words.
    node.setProperty (ids().liveRandomEnabledCsv, textOf (liveRandom.enabled, [] (bool e) { return juce::String (e ? "1" : "0"); }), nullptr);
    node.setProperty (ids().liveRandomMinCsv, textOf (liveRandom.min, sixDecimals), nullptr);
    node.setProperty (ids().liveRandomMaxCsv, textOf (liveRandom.max, sixDecimals), nullptr);
    node.setProperty (ids().liveRandomLockedCsv, textOf (liveRandom.locked, [] (uint64_t m) { return juce::String ((juce::int64) m); }), nullptr);

    // The settings from here on exist once per pattern and have no text copy, so the reader keeps
    // its default when one is missing.
    node.setProperty (ids().liveRandomIntervalBars, (int) liveRandom.intervalBars, nullptr);
    node.setProperty (ids().liveRandomPitchIntervals, (int) liveRandom.pitchIntervals, nullptr);
    node.setProperty (ids().liveRandomPitchSmoothing, (double) liveRandom.pitchSmoothing, nullptr);
    node.setProperty (ids().liveRandomTimeSmoothing, (double) liveRandom.timeSmoothing, nullptr);
    // Widened to 64 bits first, so a seed above 2147483647 stays positive in the node.
    node.setProperty (ids().liveRandomSeed, (juce::int64) liveRandom.seed, nullptr);
    // readLanes decides by this number whether the time lane still has to be converted, so a node
    // without it is treated as an old one.
    node.setProperty (ids().version, Keys::patternVersion, nullptr);

    return node;
}

// Fills the lanes in two stages: volume first, because its size becomes the length of every other
// wanted lane, then the rest, each cut or padded to that size. The caller's arrays are overwritten
// in place.
bool PatternNodeFormat::readLanes (const juce::ValueTree& node, LaneArrays& lanes, LaneSet wanted)
{
    if (! node.hasType (ids().patternType))
        return false;

    auto& volume = lanes[PatternLanes::volume];
    volume = readLane (node, PatternLanes::volume, false);
    if (volume.isEmpty())
        return false;

    clampLane (PatternLanes::volume, volume);
    // A lane of 40 values keeps its first 32. For a shorter lane the range to remove is empty.
    const int count = juce::jmin (volume.size(), maxLaneSteps);
    volume.removeRange (count, volume.size() - count);

    // Starting at 1 relies on volume being lane 0, which has been handled above.
    for (int lane = 1; lane < PatternLanes::count; ++lane)
    {
        auto& values = lanes[(size_t) lane];
        if (! wanted[(size_t) lane])
        {
            // Clears what a reused array may still hold from an earlier node, but keeps its
            // storage for the next read.
            values.clearQuick();
            continue;
        }

        // The time and grain lanes' array form holds even when empty.
        const bool timeOrGrain = lane == PatternLanes::time || lane == PatternLanes::grain;
        values = readLane (node, lane, timeOrGrain);
        // Has to come before the conversion of old time values, so that NaN never enters it. An
        // old value of 0.4 becomes 0.5 - 0.2 = 0.3, 1 becomes 0, and 0 or less becomes 0.5.
        clampLane (lane, values);

        // Before version 9 the time lane ran the other way from a neutral 0.
        if (lane == PatternLanes::time && (int) node.getProperty (ids().version, 0) < Keys::patternVersion)
            for (auto& v : values)
                v = v <= 0.0f ? 0.5f : 0.5f - v * 0.5f;

        // Padding follows the conversion, since neutral values are already in the present form and
        // must not be converted. With 16 volume steps, a lane of 20 loses 4 values and a lane of
        // 12 gains 4. A negative count removes nothing.
        values.removeRange (count, values.size() - count);
        while (values.size() < count)
            values.add (PatternLanes::neutral[lane]);
        // The second clamp covers the values that the conversion and the padding have just
        // produced.
        clampLane (lane, values);
    }

    return true;
}

// Reads the lanes first and gives up before anything else when they are unusable. The live-random
// settings then overwrite the defaults of a fresh pattern, so an incomplete node still gives a
// full one.
VolumePattern VolumePattern::fromValueTree (const juce::ValueTree& node)
{
    PatternNodeFormat::LaneArrays lanes;
    if (! PatternNodeFormat::readLanes (node, lanes))
        return invalidPattern();

    VolumePattern pattern;
    pattern.name = readName (node);
    pattern.locked = (bool) node.getProperty (ids().locked, false);
    for (int lane = 0; lane < PatternLanes::count; ++lane)
        pattern.getLane (lane) = std::move (lanes[(size_t) lane]);
    // All lanes have the same size by now, so any of them would give the step count.
    pattern.length = pattern.steps.size();

    auto& lr = pattern.liveRandom;
    // The text form takes any non-zero integer as on, and a token that is no number as off.
    readLiveRandomLane (node, ids().liveRandomEnabled, ids().liveRandomEnabledCsv,
                        [] (const juce::var& v) { return (bool) v; },
                        [] (const juce::String& t) { return t.getIntValue() != 0; }, lr.enabled);
    readLiveRandomLane (node, ids().liveRandomMin, ids().liveRandomMinCsv,
                        [] (const juce::var& v) { return (float) readNumberVar (v); },
                        [] (const juce::String& t) { return (float) readNumberText (t); }, lr.min);
    readLiveRandomLane (node, ids().liveRandomMax, ids().liveRandomMaxCsv,
                        [] (const juce::var& v) { return (float) readNumberVar (v); },
                        [] (const juce::String& t) { return (float) readNumberText (t); }, lr.max);
    // Both forms go through a signed 64-bit integer and back, the reverse of how toValueTree
    // stores the masks.
    readLiveRandomLane (node, ids().liveRandomLocked, ids().liveRandomLockedCsv,
                        [] (const juce::var& v) { return (uint64_t) (juce::int64) v; },
                        [] (const juce::String& t) { return (uint64_t) t.getLargeIntValue(); }, lr.locked);

    if (node.hasProperty (ids().liveRandomIntervalBars))
        lr.intervalBars = (int) node.getProperty (ids().liveRandomIntervalBars);
    // Out-of-range choices go to the nearest end, so 7 becomes 3 and -1 becomes 0.
    if (node.hasProperty (ids().liveRandomPitchIntervals))
        lr.pitchIntervals = juce::jlimit (0, 3, (int) node.getProperty (ids().liveRandomPitchIntervals));
    if (node.hasProperty (ids().liveRandomPitchSmoothing))
        lr.pitchSmoothing = readSmoothing (node.getProperty (ids().liveRandomPitchSmoothing));
    if (node.hasProperty (ids().liveRandomTimeSmoothing))
        lr.timeSmoothing = readSmoothing (node.getProperty (ids().liveRandomTimeSmoothing));
    // Keeps the low 32 bits of the stored number: 4294967297 gives 1.
    if (node.hasProperty (ids().liveRandomSeed))
        lr.seed = (uint32_t) (uint64_t) (juce::int64) node.getProperty (ids().liveRandomSeed);

    // Has to stay last, because it needs the final step count and works on all the settings read
    // above.
    lr.sanitise (pattern.length);
    return pattern;
}

// The pointer must lead to at least count patterns. A count of 0 gives a node with its two
// properties and no children.
juce::ValueTree PatternNodeFormat::writeLibrary (const VolumePattern* patterns, int count)
{
    juce::ValueTree node (ids().libraryType);
    node.setProperty (ids().version, Keys::libraryVersion, nullptr);
    node.setProperty (ids().numPatterns, count, nullptr);

    for (int slot = 0; slot < count; ++slot)
    {
        auto child = patterns[slot].toValueTree();
        // The stored slot lets chooseLibraryChild find the pattern even when the children are in
        // another order.
        child.setProperty (ids().index, slot, nullptr);
        node.appendChild (child, nullptr);
    }

    return node;
}

// The first match wins when two children carry the same index. The match by index comes before the
// position, so children in a changed order still reach their own slots.
juce::ValueTree PatternNodeFormat::chooseLibraryChild (const juce::ValueTree& libraryNode, int slot)
{
    for (const auto& child : libraryNode)
        if (child.hasProperty (ids().index) && (int) child.getProperty (ids().index) == slot)
            return child;

    // Serves nodes whose children have no index. A position past the end gives an invalid tree.
    // The child found here may carry another slot's index, so one child can fill two slots.
    return libraryNode.getChild (slot);
}

PatternNodeFormat::LibraryPatterns PatternNodeFormat::readLibraryPatterns (const juce::ValueTree& libraryNode)
{
    // The header spells the size out because it knows PatternLibrary by a forward declaration
    // alone; this stops the build if the two numbers drift apart.
    static_assert (std::tuple_size_v<LibraryPatterns> == PatternLibrary::numSlots);
    LibraryPatterns patterns;

    for (int slot = 0; slot < PatternLibrary::numSlots; ++slot)
    {
        const auto child = chooseLibraryChild (libraryNode, slot);

        // An invalid tree has no type, so this one test covers both a missing child and a child of
        // another kind.
        if (! child.hasType (ids().patternType))
            continue;

        auto pattern = VolumePattern::fromValueTree (child);

        if (pattern.isValid())
            patterns[(size_t) slot] = std::move (pattern);
    }

    return patterns;
}

// Each store goes through setPattern, which names the pattern after its slot, so the name read
// from the node does not survive here. Saved copies stay as they are until markAllSaved is called.
int PatternNodeFormat::storeLibraryPatterns (const LibraryPatterns& patterns, PatternLibrary& library)
{
    int stored = 0;

    for (int slot = 0; slot < PatternLibrary::numSlots; ++slot)
    {
        if (const auto& pattern = patterns[(size_t) slot])
        {
            library.setPattern (slot, *pattern);
            ++stored;
        }
    }

    return stored;
}

// The whole node is read before the first slot is stored, so the library does not change while
// parsing is still going on.
int PatternNodeFormat::readLibrary (const juce::ValueTree& libraryNode, PatternLibrary& library)
{
    return storeLibraryPatterns (readLibraryPatterns (libraryNode), library);
}
