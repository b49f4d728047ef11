/*
 * Reduces a plug-in state to a form in which two states differ only where a compared setting
 * differs, not in how a number was stored. makeComparableState() works on a deep copy: it drops
 * listed root properties, merges pending edits into the library, rewrites each pattern's lanes and
 * live settings as canonical text, and rounds parameter values. Merging must come before
 * rewriting, because rewriting removes the raw lane properties that an edit replaces.
 * comparableStatesMatch() does no such reduction itself, so raw trees given to it can differ in
 * notation alone.
 */
#include "UI/Browser/ComparablePresetState.h"

#include "Patterns/PatternLanes.h"
#include "Patterns/VolumePattern.h"
#include "Shared/NumberText.h"
#include "Shared/ParameterIds.h"
#include "Shared/TreeEquivalence.h"

#include <cmath>
#include <cstdint>

namespace
{
    namespace Keys = PatternNodeKeys;

    // Changes to these never count as a difference. They are removed from the root only; a child
    // node with a property of the same name keeps it.
    const char* const droppedRootKeys[] = {
        PresetKeys::presetName, PresetKeys::presetVersion, PresetKeys::presetId, PresetKeys::presetDisplayId,
        PresetKeys::presetDisplayOrder, PresetKeys::presetPack, PresetKeys::currentPresetName,
        PresetKeys::currentPresetSource, PresetKeys::currentPresetIndex, PresetKeys::currentPresetId,
        PresetKeys::currentPresetDisplayId, PresetKeys::favoritePresetIds, PluginStateKeys::pluginVersion,
        PresetKeys::presetDescription, PresetKeys::presetType, ParameterIds::sidechainEnabled,
        ParameterIds::sidechainRate, ParameterIds::sidechainAmount, ParameterIds::limiterEnabled,
        ParameterIds::globalBypass, ParameterIds::sequencerLiveEnabled, StateKeys::sequencerShuffleBars,
        StateKeys::sequencerLockedSteps
    };

    // Removed after liveConfigText() has put the Csv lists and the interval, smoothing and seed
    // settings into one text. The enabled, min, max and locked keys without Csv are dropped
    // unread.
    const char* const droppedLiveRandomKeys[] = {
        Keys::liveRandomEnabled, Keys::liveRandomMin, Keys::liveRandomMax, Keys::liveRandomLocked,
        Keys::liveRandomEnabledCsv, Keys::liveRandomMinCsv, Keys::liveRandomMaxCsv, Keys::liveRandomLockedCsv,
        Keys::liveRandomIntervalBars, Keys::liveRandomPitchIntervals, Keys::liveRandomPitchSmoothing,
        Keys::liveRandomTimeSmoothing, Keys::liveRandomSeed
    };

    // Lanes in the order their texts are built: volume, pan, width, pitch, time, grain.
    const int comparedLanes[] = { PatternLanes::volume, PatternLanes::pan, PatternLanes::width,
                                  PatternLanes::pitch, PatternLanes::time, PatternLanes::grain };
    // Indexed by lane number, not by position in comparedLanes, so the order here must follow the
    // PatternLanes constants.
    const char* const normalizedLaneKeys[PatternLanes::count] = {
        "stepsNormalized", "widthStepsNormalized", "panStepsNormalized",
        "pitchStepsNormalized", "timeStepsNormalized", "grainStepsNormalized"
    };

    const juce::Identifier paramType ("PARAM"), valueKey ("value");
    constexpr float smoothingIgnored = 0.7f;
    constexpr float smoothingTolerance = 1.0e-4f;

    // Fixed notation with the given number of decimals, rounded half away from
    // zero; a value that rounds to zero never carries a minus sign. Values no
    // lane or setting can hold (not finite, or beyond 64-bit units) are written
    // as the framework writes them.
    juce::String fixedDecimals (double value, int decimals)
    {
        // The limit lies below the largest int64_t (about 9.22e18), so neither llround() nor the
        // negation below can overflow.
        const auto scale = std::pow (10.0, decimals);
        if (! std::isfinite (value) || std::abs (value * scale) >= 9.0e18)
            return juce::String (value);

        // The sign is taken from the rounded units, not from the value: with 4 decimals, -0.00004
        // gives 0 units and "0.0000", while -0.5 gives -5000 units and "-0.5000".
        const auto units = (int64_t) std::llround (value * scale);
        auto magnitude = (uint64_t) (units < 0 ? -units : units);

        // Written backwards into one buffer: a state has thousands of these,
        // and joining strings for each was most of comparing two states.
        char text[48];
        auto* start = text + sizeof (text);
        // At least one digit follows the point, so 3 with no decimals becomes "3.0"; that zero is
        // made up and must not use up a digit of magnitude.
        for (int digit = 0; digit < juce::jmax (decimals, 1); ++digit)
        {
            *--start = (char) ('0' + (int) (decimals > 0 ? magnitude % 10 : 0));
            if (decimals > 0)
                magnitude /= 10;
        }
        *--start = '.';
        // The body runs once even when nothing is left, which gives 0.25 its leading zero:
        // "0.2500".
        do
        {
            *--start = (char) ('0' + (int) (magnitude % 10));
            magnitude /= 10;
        } while (magnitude != 0);
        if (units < 0)
            *--start = '-';
        // The buffer has no terminator, so the length has to be passed.
        return juce::String (start, (size_t) (text + sizeof (text) - start));
    }

    // Whole number, an exact half going to the even neighbour.
    juce::String wholeNumber (float value)
    {
        if (! std::isfinite (value))
            return juce::String (value);
        // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
        return juce::String ((int) std::nearbyint (value));
    }

    // Items split at commas; with keepEmpty false, empty and blank items are dropped.
    juce::StringArray splitItems (const juce::String& text, bool keepEmpty)
    {
        juce::StringArray items;
        if (text.isEmpty())
            return items;

        items.addTokens (text, ",", {});
        // Runs from the end so that a removal doesn't shift items still to be tested.
        if (! keepEmpty)
            for (int i = items.size(); --i >= 0;)
                if (items[i].trim().isEmpty())
                    items.remove (i);

        return items;
    }

    // Gives one text for a lane whichever way it is stored: for values inside the lane's range,
    // the array [0.5, 1] and the text "0.5,1" both become "0.5000,1.0000". The array wins when it
    // has items; the text is read only when the array is missing or empty. With neither, the
    // result is empty.
    juce::String laneText (const juce::ValueTree& node, int lane)
    {
        juce::Array<float> values;

        const auto* array = node.getProperty (Keys::laneArrays[lane]).getArray();
        if (array != nullptr && ! array->isEmpty())
        {
            for (const auto& value : *array)
                values.add ((float) readNumberVar (value));
        }
        else
        {
            for (const auto& item : splitItems (node.getProperty (Keys::laneTexts[lane]).toString(), false))
                values.add ((float) readNumberText (item));
        }

        juce::StringArray written;
        for (const auto value : values)
        {
            // Clamping comes before rounding, so two values beyond the same limit compare as
            // equal. Pitch is compared in whole numbers and the other lanes to four decimals,
            // where 0.12341 and 0.12344 are the same.
            const auto clamped = PatternLanes::clampUnrounded (lane, value);
            written.add (lane == PatternLanes::pitch ? wholeNumber (clamped) : fixedDecimals (clamped, 4));
        }

        return written.joinIntoString (",");
    }

    // The first comma-separated item of the property's text (of the fallback
    // text when the property is missing) read as an integer; noItem when the
    // text is empty.
    juce::int64 firstInteger (const juce::ValueTree& node, const char* key, const char* fallback, juce::int64 noItem)
    {
        // The fallback stands in only for a missing property; one that is present but empty gives
        // noItem. From "4,2" the result is 4.
        const auto text = node.hasProperty (key) ? node.getProperty (key).toString() : juce::String (fallback);
        const auto items = splitItems (text, true);
        return items.isEmpty() ? noItem : items[0].getLargeIntValue();
    }

    // A value within 0.0001 of 0.7 counts as 0, so a state holding 0.7 matches one holding 0 or
    // lacking the property. Any other value keeps three decimals: 0.71 becomes "0.710".
    juce::String smoothingText (const juce::ValueTree& node, const char* key)
    {
        const auto text = node.hasProperty (key) ? node.getProperty (key).toString() : juce::String ("0.0");
        auto value = (float) readNumberText (text);
        if (std::abs (value - smoothingIgnored) <= smoothingTolerance)
            value = 0.0f;
        return fixedDecimals (value, 3);
    }

    // Packs the live settings of a pattern into one text that serves only for comparison; the
    // marks between fields keep neighbouring numbers from running together. A lane missing from a
    // list is written as off, 0 or an empty mask, so a short list matches one that spells those
    // values out.
    juce::String liveConfigText (const juce::ValueTree& node, int slot, int length)
    {
        // Empty items are kept because the position in the list is the lane number: dropping the
        // gap in "1,,0" would move the last item from lane 2 to lane 1.
        const auto enabled = splitItems (node.getProperty (Keys::liveRandomEnabledCsv).toString(), true);
        const auto minimum = splitItems (node.getProperty (Keys::liveRandomMinCsv).toString(), true);
        const auto maximum = splitItems (node.getProperty (Keys::liveRandomMaxCsv).toString(), true);
        const auto locked = splitItems (node.getProperty (Keys::liveRandomLockedCsv).toString(), true);

        juce::String text;
        for (int lane = 0; lane < PatternLanes::count; ++lane)
        {
            const bool on = lane < enabled.size() && enabled[lane].getIntValue() != 0;
            const auto low = lane < minimum.size() ? (float) readNumberText (minimum[lane]) : 0.0f;
            const auto high = lane < maximum.size() ? (float) readNumberText (maximum[lane]) : 0.0f;
            // The mask uses all 64 bits, so it is read and written as a signed number but handled
            // unsigned. The volume lane's default locked steps are cleared from it below, so
            // whether one of those is locked makes no difference.
            auto mask = (uint64_t) (lane < locked.size() ? locked[lane].getLargeIntValue() : 0);

            // Slots 2 to 32 come with the beat steps of the volume lane locked.
            if (lane == PatternLanes::volume)
                mask &= ~defaultLockedStepMask (slot, length);

            text << (on ? "1" : "0") << ":" << fixedDecimals (low, 4) << "/" << fixedDecimals (high, 4)
                 << ":" << juce::String ((juce::int64) mask) << ";";
        }

        // The seed keeps its 64 bits, while the two interval settings are cut to int.
        text << "@" << (int) firstInteger (node, Keys::liveRandomIntervalBars, "1", 1)
             << "%" << (int) firstInteger (node, Keys::liveRandomPitchIntervals, "0", 0)
             << "^" << smoothingText (node, Keys::liveRandomPitchSmoothing)
             << "&" << smoothingText (node, Keys::liveRandomTimeSmoothing)
             << "#" << firstInteger (node, Keys::liveRandomSeed, "0", 0);
        return text;
    }

    // The node is passed by value, but a ValueTree is a reference to shared data, so the changes
    // reach the caller's tree.
    void normalisePatternNode (juce::ValueTree node, int slot)
    {
        // Has to be read before the property is removed below, because liveConfigText() needs it
        // for the default locked steps. It goes through text so that a stored number and a stored
        // string give the same length.
        const auto length = node.hasProperty (Keys::length) ? node.getProperty (Keys::length).toString().getIntValue() : 16;

        node.removeProperty (Keys::index, nullptr);
        node.removeProperty (Keys::version, nullptr);
        node.removeProperty (Keys::length, nullptr);

        for (const auto lane : comparedLanes)
        {
            const auto text = laneText (node, lane);
            // An empty lane gets no property, so a pattern with an empty lane matches one that
            // lacks the lane.
            if (text.isNotEmpty())
                node.setProperty (normalizedLaneKeys[lane], text, nullptr);
        }

        node.setProperty ("liveConfigNormalized", liveConfigText (node, slot, length), nullptr);

        // The raw forms may go only now that the lane texts are built; left in, they would bring
        // back the differences in notation.
        for (int lane = 0; lane < PatternLanes::count; ++lane)
        {
            node.removeProperty (Keys::laneArrays[lane], nullptr);
            node.removeProperty (Keys::laneTexts[lane], nullptr);
        }

        for (const auto* key : droppedLiveRandomKeys)
            node.removeProperty (key, nullptr);
    }

    // Unsaved pattern edits, the optional "PendingPatternEdits" child of the
    // plug-in state, stand in for the library patterns of their slots: the
    // state compared is the one the user hears and sees.
    void applyPendingEdits (juce::ValueTree& state)
    {
        const auto pending = state.getChildWithName (StateKeys::pendingPatternEdits);
        if (! pending.isValid())
            return;

        auto library = state.getChildWithName (Keys::libraryType);
        for (const auto& edit : pending)
        {
            // The index names a position among the library's children. An edit without one gets -1
            // and is skipped, as is one beyond the last pattern.
            const auto slot = (int) edit.getProperty (Keys::index, -1);
            if (library.isValid() && edit.hasType (Keys::patternType) && juce::isPositiveAndBelow (slot, library.getNumChildren()))
                library.getChild (slot).copyPropertiesFrom (edit, nullptr);
        }

        // With its edits merged, the node itself must go, or a state with pending edits could
        // never match one where the same edits are already in the library.
        state.removeChild (pending, nullptr);
    }

    // Looks at direct children of the root only and writes each value back as a double, so a
    // number stored as text ends up in the same form as one stored as a number.
    void roundParameterValues (juce::ValueTree& state)
    {
        for (auto child : state)
        {
            if (child.getType() != paramType || ! child.hasProperty (valueKey))
                continue;

            const auto value = readNumberVar (child.getProperty (valueKey));
            // Values that are not finite stay as stored, since rounding can't bring them to a
            // common form.
            if (! std::isfinite (value))
                continue;

            // Rounds to four decimals: 0.50004 becomes 5000.4, then 5000, then 0.5.
            const auto rounded = (float) (std::round ((float) value * 10000.0f) / 10000.0f);
            child.setProperty (valueKey, (double) rounded, nullptr);
        }
    }
}

juce::ValueTree makeComparableState (const juce::ValueTree& state)
{
    // All edits below are made on this deep copy, so the caller's tree stays unchanged. Copying an
    // invalid tree gives an invalid one, which is returned as it is.
    auto copy = state.createCopy();
    if (! copy.isValid())
        return copy;

    for (const auto* key : droppedRootKeys)
        copy.removeProperty (key, nullptr);

    applyPendingEdits (copy);

    auto library = copy.getChildWithName (Keys::libraryType);
    if (library.isValid())
    {
        // The stored pattern count is dropped, but a differing number of pattern nodes still
        // shows, because equivalentTrees() compares child counts.
        library.removeProperty (Keys::version, nullptr);
        library.removeProperty (Keys::numPatterns, nullptr);

        // The child's position serves as its slot, as it does in applyPendingEdits().
        for (int i = 0; i < library.getNumChildren(); ++i)
            normalisePatternNode (library.getChild (i), i);
    }

    roundParameterValues (copy);
    return copy;
}

bool comparableStatesMatch (const juce::ValueTree& a, const juce::ValueTree& b)
{
    // Lane and live texts must match character for character here, while rounded parameter values
    // are compared as doubles within an epsilon.
    return equivalentTrees (a, b);
}
