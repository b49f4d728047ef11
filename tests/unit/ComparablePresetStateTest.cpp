/*
 * Checks the reduced form in which two preset states are compared, so that differences in storage
 * or rounding do not count as edits while real changes do. The two tables hold small functions
 * that alter a fresh state; sameAfterChange applies one, reduces both states with
 * makeComparableState and compares the results. Further tests pin the exact texts of the form,
 * values that cannot be rounded, and unsaved pattern edits that stand in for library slots. Much
 * of this works on ValueTree handles, which share their data, so writing to a node fetched from a
 * state alters that state.
 */
#include "Patterns/VolumePattern.h"
#include "Shared/ParameterIds.h"
#include "UI/Browser/ComparablePresetState.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
    using Change = std::function<void (juce::ValueTree&)>;

    // Parameters are stored the way JUCE's parameter state writes them, as PARAM children with an
    // id and a value.
    juce::ValueTree param (const juce::String& id, double value)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        return child;
    }

    // A processor-like state: two parameters, the root keys the comparison
    // drops, and a library of three 16-step patterns with their slot locks.
    juce::ValueTree makeState()
    {
        juce::ValueTree state ("PARAMETERS");
        // Tests reach the parameters by position, child 0 being global_volume and child 1 swing,
        // so this order has to stay.
        state.appendChild (param ("global_volume", 0.8), nullptr);
        state.appendChild (param ("swing", 0.5), nullptr);
        state.setProperty ("presetName", "Pump", nullptr);
        state.setProperty ("presetId", "user-1", nullptr);
        state.setProperty ("sidechain_amount", 1.0, nullptr);
        state.setProperty ("favoritePresetIds", "", nullptr);

        juce::ValueTree library ("PatternLibrary");
        library.setProperty ("version", 1, nullptr);
        library.setProperty ("numPatterns", 3, nullptr);

        for (int slot = 0; slot < 3; ++slot)
        {
            VolumePattern pattern (16, "PAT " + juce::String (slot + 1));
            // One volume step and one pitch step differ from the defaults, so a lane that got lost
            // or reset would change the form.
            pattern.steps.set (1, 0.25f);
            pattern.pitchSteps.set (2, 3.0f);
            // The default volume locks depend on the slot, which is why the mask is computed for
            // each slot here.
            pattern.liveRandom.locked[0] = defaultLockedStepMask (slot, 16);
            auto node = pattern.toValueTree();
            node.setProperty ("index", slot, nullptr);
            library.appendChild (node, nullptr);
        }

        state.appendChild (library, nullptr);
        return state;
    }

    // Slot is the position among the library's children, not the index property. The returned
    // handle refers to the same node, so changes made through it reach the state.
    juce::ValueTree patternNode (juce::ValueTree& state, int slot)
    {
        return state.getChildWithName ("PatternLibrary").getChild (slot);
    }

    Change onPattern (int slot, std::function<void (juce::ValueTree)> change)
    {
        // Both arguments are captured by value because the change runs later, when the table row
        // that built it has long been evaluated.
        return [slot, change] (juce::ValueTree& state) { change (patternNode (state, slot)); };
    }

    // Sets one step of a lane in both its array and its text form.
    Change setLane (int slot, const char* arrayKey, const char* textKey, int step, float value)
    {
        return onPattern (slot, [=] (juce::ValueTree node)
        {
            // Works on a copy of the array and stores it again below. The node must still hold the
            // lane as an array, since the pointer is used without a check.
            juce::Array<juce::var> values (*node.getProperty (arrayKey).getArray());
            values.set (step, value);

            juce::StringArray items;
            // The text is written from the same values as the array, so the outcome does not
            // depend on which of the two forms is read.
            for (const auto& v : values)
                items.add (juce::String ((double) v));

            node.setProperty (arrayKey, values, nullptr);
            node.setProperty (textKey, items.joinIntoString (","), nullptr);
        });
    }

    Change setLocks (int slot, uint64_t volumeMask)
    {
        return onPattern (slot, [=] (juce::ValueTree node)
        {
            // The mask goes through VolumePattern so that it is stored the way a pattern writes
            // it. Just the two lock keys are copied back, which keeps every other property of the
            // node as it was.
            auto pattern = VolumePattern::fromValueTree (node);
            pattern.liveRandom.locked[0] = volumeMask;
            const auto written = pattern.toValueTree();
            for (const auto* key : { "liveRandomLocked", "liveRandomLockedCsv" })
                node.setProperty (key, written.getProperty (key), nullptr);
        });
    }

    // Whether the state after the change compares equal to the state after the
    // base change (none by default).
    bool sameAfterChange (const Change& change, const Change& baseChange = {})
    {
        // The two states come from separate calls, because copying a ValueTree would only give a
        // second handle to the same data.
        auto base = makeState();
        if (baseChange != nullptr)
            baseChange (base);

        auto changed = makeState();
        change (changed);
        return comparableStatesMatch (makeComparableState (base), makeComparableState (changed));
    }
}

TEST (ComparablePresetState, EqualPairs)
{
    struct Case { const char* what; Change change; Change baseChange = {}; };
    // The rounding rows in numbers: 0.25003 becomes 0.2500, and -0.00002 becomes zero, where a
    // leftover minus sign would make the texts differ. A width of 2.5 is clamped, so its base is
    // set to 2.0. Pitch 3.4 rounds to 3, and 0.5 rounds to 0, the even neighbour. In the lock rows
    // the names count slots from 1 but the calls from 0, so setLocks (1, 0) clears the default
    // locks of slot 2, which must compare equal to having them.
    const Case cases[] = {
        { "lanes only as text", onPattern (1, [] (juce::ValueTree node)
          {
              // With the arrays gone, the lanes have to be read from their texts; the next row
              // tests the reverse.
              for (const auto* key : PatternNodeKeys::laneArrays)
                  node.removeProperty (key, nullptr);
          }) },
        { "lanes only as arrays", onPattern (0, [] (juce::ValueTree node)
          {
              for (const auto* key : PatternNodeKeys::laneTexts)
                  node.removeProperty (key, nullptr);
          }) },
        { "empty array beside text", onPattern (2, [] (juce::ValueTree node)
          {
              // An array that is present but empty must not win over the text beside it, or the
              // lane would count as having no steps.
              node.setProperty ("steps", juce::Array<juce::var>(), nullptr);
          }) },
        { "four-decimal noise", setLane (0, "steps", "stepsCsv", 1, 0.25003f) },
        { "noise across zero", setLane (0, "panSteps", "panStepsCsv", 4, -0.00002f) },
        { "values beyond the range clamp", setLane (0, "widthSteps", "widthStepsCsv", 0, 2.5f),
          setLane (0, "widthSteps", "widthStepsCsv", 0, 2.0f) },
        { "pitch rounds to the same semitone", setLane (0, "pitchSteps", "pitchStepsCsv", 2, 3.4f) },
        { "pitch half goes to even", setLane (0, "pitchSteps", "pitchStepsCsv", 3, 0.5f) },
        { "smoothing 0.7", onPattern (1, [] (juce::ValueTree node) { node.setProperty ("liveRandomPitchSmoothing", 0.7, nullptr); }) },
        { "smoothing missing", onPattern (1, [] (juce::ValueTree node) { node.removeProperty ("liveRandomTimeSmoothing", nullptr); }) },
        { "default volume locks in slot 2", setLocks (1, 0) },
        { "default volume locks in slot 3 added twice", setLocks (2, defaultLockedStepMask (2, 16)) },
        { "parameter noise", [] (juce::ValueTree& s) { s.getChild (0).setProperty ("value", 0.80004, nullptr); } },
        { "parameter as text", [] (juce::ValueTree& s) { s.getChild (1).setProperty ("value", "0.5", nullptr); } },
        { "dropped root keys", [] (juce::ValueTree& s)
          {
              // Several of these keys are absent from makeState, so the row covers both altered
              // and newly added properties.
              for (const auto* key : { "presetName", "presetVersion", "presetId", "presetDisplayId", "presetDisplayOrder",
                                       "presetPack", "currentPresetName", "currentPresetSource", "currentPresetIndex",
                                       "currentPresetId", "currentPresetDisplayId", "favoritePresetIds", "pluginVersion",
                                       "presetDescription", "presetType", "sidechain_enabled", "sidechain_rate",
                                       "sidechain_amount", "limiter_enabled", "global_bypass", "sequencer_live_enabled",
                                       "sequencerShuffleBars", "sequencerLockedSteps" })
                  s.setProperty (key, "changed", nullptr);
          } },
        { "dropped library and pattern keys", [] (juce::ValueTree& s)
          {
              auto library = s.getChildWithName ("PatternLibrary");
              library.setProperty ("version", 7, nullptr);
              library.removeProperty ("numPatterns", nullptr);
              // A wrong index in a library node makes no difference, since a stored pattern's slot
              // is given by its position.
              library.getChild (0).setProperty ("index", 9, nullptr);
              library.getChild (1).removeProperty ("version", nullptr);
          } },
        { "properties in another order", onPattern (0, [] (juce::ValueTree node)
          {
              const auto name = node.getProperty ("name");
              // Removing and setting the name again moves it to the end of the property list, so a
              // comparison that depended on order would fail.
              node.removeProperty ("name", nullptr);
              node.setProperty ("name", name, nullptr);
          }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_TRUE (sameAfterChange (c.change, c.baseChange));
    }
}

TEST (ComparablePresetState, UnequalPairs)
{
    struct Case { const char* what; Change change; };
    // These values sit just beyond the tolerance of the equal rows: 0.8002 survives rounding to
    // four decimals where 0.80004 did not, and pitch 3.6 rounds to 4 instead of 3. Slot 2's
    // default locks count as real locks when they appear in slot 1, and adding bit 1 to a slot's
    // own defaults is enough to count as well. The seed is cast to 64 bits because 4000000000 does
    // not fit a signed 32-bit integer.
    const Case cases[] = {
        { "pattern renamed", onPattern (0, [] (juce::ValueTree node) { node.setProperty ("name", "Mine", nullptr); }) },
        { "pattern locked", onPattern (2, [] (juce::ValueTree node) { node.setProperty ("locked", true, nullptr); }) },
        { "patterns reordered", [] (juce::ValueTree& s)
          {
              // Swaps the first two patterns. Position is part of a pattern's identity here, even
              // though the index property is not.
              s.getChildWithName ("PatternLibrary").moveChild (0, 1, nullptr);
          } },
        { "default volume locks in slot 1", setLocks (0, defaultLockedStepMask (1, 16)) },
        { "a lock beside the defaults in slot 2", setLocks (1, defaultLockedStepMask (1, 16) | 2) },
        { "a step", setLane (1, "steps", "stepsCsv", 5, 0.5f) },
        { "a pitch semitone", setLane (1, "pitchSteps", "pitchStepsCsv", 2, 3.6f) },
        { "smoothing 0.5", onPattern (1, [] (juce::ValueTree node) { node.setProperty ("liveRandomTimeSmoothing", 0.5, nullptr); }) },
        { "live random on", onPattern (0, [] (juce::ValueTree node) { node.setProperty ("liveRandomEnabledCsv", "0,1,0,0,0,0", nullptr); }) },
        { "interval", onPattern (0, [] (juce::ValueTree node) { node.setProperty ("liveRandomIntervalBars", 4, nullptr); }) },
        { "seed", onPattern (0, [] (juce::ValueTree node) { node.setProperty ("liveRandomSeed", (juce::int64) 4000000000, nullptr); }) },
        { "parameter", [] (juce::ValueTree& s) { s.getChild (0).setProperty ("value", 0.8002, nullptr); } },
        { "length 32", onPattern (0, [] (juce::ValueTree node)
          {
              auto pattern = VolumePattern::fromValueTree (node);
              pattern.setStepCount (32);
              // This replaces the whole property set and so drops the index as well, which has no
              // effect on the comparison; the difference comes from the longer pattern.
              node.copyPropertiesFrom (pattern.toValueTree(), nullptr);
          }) },
        { "another child", [] (juce::ValueTree& s) { s.appendChild (juce::ValueTree ("Extra"), nullptr); } },
        { "a lane removed", onPattern (0, [] (juce::ValueTree node)
          {
              // Both forms have to go, because with one left the lane could still be read from it.
              node.removeProperty ("grainSteps", nullptr);
              node.removeProperty ("grainStepsCsv", nullptr);
          }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (sameAfterChange (c.change));
    }
}

TEST (ComparablePresetState, FormOfOnePattern)
{
    auto state = makeState();
    // Shows up in the settings text below as ^0.250, written with three decimals where the lanes
    // use four.
    patternNode (state, 1).setProperty ("liveRandomPitchSmoothing", 0.25, nullptr);
    const auto form = makeComparableState (state);
    const auto node = form.getChildWithName ("PatternLibrary").getChild (1);

    EXPECT_EQ (node.getProperty ("stepsNormalized").toString(),
               "1.0000,0.2500,1.0000,1.0000,1.0000,1.0000,1.0000,1.0000,1.0000,1.0000,1.0000,1.0000,1.0000,1.0000,1.0000,1.0000");
    // Pitch is written in whole semitones, without decimals.
    EXPECT_EQ (node.getProperty ("pitchStepsNormalized").toString(), "0,0,3,0,0,0,0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ (node.getProperty ("liveConfigNormalized").toString(),
               "0:0.0000/1.0000:0;0:0.0000/2.0000:0;0:-1.0000/1.0000:0;0:-12.0000/12.0000:0;"
               "0:0.0000/1.0000:0;0:0.0000/1.0000:0;@1%0^0.250&0.000#0");
    // The raw keys are left out of the form, so neither storage variant can cause a difference by
    // itself. A changed seed still counts, as the seed row in UnequalPairs shows.
    for (const auto* key : { "steps", "stepsCsv", "index", "version", "length", "liveRandomLockedCsv", "liveRandomSeed" })
        EXPECT_FALSE (node.hasProperty (key)) << key;
    EXPECT_TRUE (node.hasProperty ("name"));
    EXPECT_FALSE (form.hasProperty ("presetName"));
    EXPECT_FALSE (form.getChildWithName ("PatternLibrary").hasProperty ("numPatterns"));

    // A node without lanes has no lane texts, and missing settings read as their defaults.
    juce::ValueTree bare ("PARAMETERS");
    juce::ValueTree bareLibrary ("PatternLibrary");
    bareLibrary.appendChild (juce::ValueTree ("Pattern"), nullptr);
    bare.appendChild (bareLibrary, nullptr);
    // Without parameters the library is the first child, hence the two getChild (0) calls.
    const auto bareNode = makeComparableState (bare).getChild (0).getChild (0);
    EXPECT_FALSE (bareNode.hasProperty ("stepsNormalized"));
    // The ranges read 0/0 here, not 0/1 or -12/12 as above: a missing range becomes zero and does
    // not take the values that a new VolumePattern writes.
    EXPECT_EQ (bareNode.getProperty ("liveConfigNormalized").toString(),
               "0:0.0000/0.0000:0;0:0.0000/0.0000:0;0:0.0000/0.0000:0;0:0.0000/0.0000:0;"
               "0:0.0000/0.0000:0;0:0.0000/0.0000:0;@1%0^0.000&0.000#0");

    // An invalid tree stays invalid. Two of them match each other, but one does not match a real
    // state.
    EXPECT_FALSE (makeComparableState (juce::ValueTree()).isValid());
    EXPECT_TRUE (comparableStatesMatch (juce::ValueTree(), juce::ValueTree()));
    EXPECT_FALSE (comparableStatesMatch (form, juce::ValueTree()));
}

TEST (ComparablePresetState, NonFiniteParameterStaysUnrounded)
{
    auto a = makeState();
    a.getChild (0).setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr);
    const auto form = makeComparableState (a);
    // NaN is not equal to itself, so the result has to be tested with isnan and not with an
    // equality check.
    EXPECT_TRUE (std::isnan ((double) form.getChild (0).getProperty ("value")));

    a.getChild (0).setProperty ("value", "1e99999999999", nullptr);
    // The number in this text is too large for a double, so the property keeps its original text,
    // unlike "0.5" in EqualPairs, which compares equal to the number.
    EXPECT_EQ (makeComparableState (a).getChild (0).getProperty ("value").toString(), "1e99999999999");
    EXPECT_FLOAT_EQ ((float) (double) makeComparableState (makeState()).getChild (0).getProperty ("value"), 0.8f);
}

TEST (ComparablePresetState, UnsavedPatternEditsReplaceTheirSlots)
{
    // Compares a plain state with one that also carries a PendingPatternEdits child filled by the
    // caller, so true means that the edits made no difference.
    const auto withPending = [] (std::function<void (juce::ValueTree&)> makeEdits)
    {
        auto state = makeState();
        juce::ValueTree pending ("PendingPatternEdits");
        makeEdits (pending);
        state.appendChild (pending, nullptr);
        return comparableStatesMatch (makeComparableState (makeState()), makeComparableState (state));
    };

    // Rebuilds the pattern that makeState puts into the slot, apart from step 1. With step1 at
    // 0.25 the edit is therefore identical to the stored pattern, and other values make it differ.
    const auto editOf = [] (int slot, float step1)
    {
        VolumePattern pattern (16, "PAT " + juce::String (slot + 1));
        pattern.steps.set (1, step1);
        pattern.pitchSteps.set (2, 3.0f);
        pattern.liveRandom.locked[0] = defaultLockedStepMask (slot, 16);
        auto node = pattern.toValueTree();
        // For an unsaved edit the index does matter, as it names the slot that the edit replaces.
        node.setProperty ("index", slot, nullptr);
        return node;
    };

    // An empty container must disappear from the form altogether, whereas an unknown child such as
    // Extra counts as a difference.
    EXPECT_TRUE (withPending ([] (juce::ValueTree&) {}));
    EXPECT_TRUE (withPending ([&] (juce::ValueTree& p) { p.appendChild (editOf (1, 0.25f), nullptr); }));
    EXPECT_FALSE (withPending ([&] (juce::ValueTree& p) { p.appendChild (editOf (1, 0.75f), nullptr); }));
    // The first edit changes nothing and the second one does, so the test would fail if just the
    // first were applied.
    EXPECT_FALSE (withPending ([&] (juce::ValueTree& p)
    {
        p.appendChild (editOf (0, 0.25f), nullptr);
        p.appendChild (editOf (2, 0.0f), nullptr);
    }));
    // The library has slots 0 to 2, so an edit for slot 7 has nothing to replace and is ignored,
    // not appended.
    EXPECT_TRUE (withPending ([&] (juce::ValueTree& p) { p.appendChild (editOf (7, 0.75f), nullptr); }));

    auto notAPattern = editOf (1, 0.75f);
    // Carries the same properties as an edit that would count, index included, but under another
    // node type, and must therefore be skipped.
    juce::ValueTree other ("Other");
    other.copyPropertiesFrom (notAPattern, nullptr);
    EXPECT_TRUE (withPending ([&] (juce::ValueTree& p) { p.appendChild (other, nullptr); }));
}
