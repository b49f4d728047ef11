/*
 * Checks how a preset state is reduced to flags for the sequencer and the pan, width, pitch, time
 * and grain lanes, and how preset names are shortened. The helpers build small ValueTrees by hand,
 * so a test can hold values and shapes that a VolumePattern need not produce. Single lookups and
 * lane tests come first, then computePresetTags over a whole state, which combines them. The name
 * tests at the end share nothing with the tag tests.
 */
#include "Patterns/VolumePattern.h"
#include "UI/Browser/PresetNameLimit.h"
#include "UI/Browser/PresetStateTags.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    juce::ValueTree param (const juce::String& id, const juce::var& value)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        return child;
    }

    // A state with the sequencer parameter and a library of the given pattern nodes.
    juce::ValueTree stateWith (const juce::var& sequencer, std::initializer_list<juce::ValueTree> patterns)
    {
        juce::ValueTree state ("PARAMETERS");
        // An unrelated parameter stands first, so the lookup has to match on the id rather than
        // take the first PARAM child.
        state.appendChild (param ("global_volume", 1.0), nullptr);
        state.appendChild (param ("step_sequencer_enabled", sequencer), nullptr);

        juce::ValueTree library ("PatternLibrary");
        for (const auto& node : patterns)
            library.appendChild (node, nullptr);
        state.appendChild (library, nullptr);
        return state;
    }

    // The lane cases change one property of this node at a time, so they rely on a fresh pattern
    // having all its lanes at rest: pan at 0, width at 1, time at 0.5.
    juce::ValueTree neutralNode()
    {
        return VolumePattern (16, "PAT 1").toValueTree();
    }

    juce::var arrayOf (std::initializer_list<double> values)
    {
        juce::Array<juce::var> items;
        for (auto v : values)
            items.add (v);
        return items;
    }
}

TEST (PresetStateTags, ParameterLookup)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case { juce::var value; bool on; };
    // On means strictly above one half: 0.5 is off and 0.5001 is on. Text is read as a number,
    // with leading spaces allowed, so " 0.75" is on. Exponents far out of range, NaN, infinity, a
    // missing value and an array all count as off, even an array that holds 1.0.
    const Case cases[] = {
        { "1", true }, { " 0.75", true }, { "abc", false }, { "1e99999999999", false }, { "9e-99999999999", false },
        { 0.5, false }, { 0.5001, true }, { 1, true }, { (juce::int64) 2, true }, { true, true }, { false, false },
        { nan, false }, { std::numeric_limits<double>::infinity(), false }, { juce::var(), false },
        { arrayOf ({ 1.0 }), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value.toString());
        EXPECT_EQ (isStateParameterOn (stateWith (c.value, {}), "step_sequencer_enabled"), c.on);
    }

    juce::ValueTree empty ("PARAMETERS");
    EXPECT_FALSE (isStateParameterOn (empty, "step_sequencer_enabled"));

    // The older form: a child named after the parameter.
    juce::ValueTree older ("PARAMETERS");
    juce::ValueTree named ("step_sequencer_enabled");
    named.setProperty ("value", 1.0, nullptr);
    older.appendChild (named, nullptr);
    EXPECT_TRUE (isStateParameterOn (older, "step_sequencer_enabled"));

    // The first matching child decides, even without a value.
    juce::ValueTree first ("PARAMETERS");
    juce::ValueTree noValue ("PARAM");
    noValue.setProperty ("id", "step_sequencer_enabled", nullptr);
    first.appendChild (noValue, nullptr);
    first.appendChild (param ("step_sequencer_enabled", 1.0), nullptr);
    EXPECT_FALSE (isStateParameterOn (first, "step_sequencer_enabled"));

    // Ids compare exactly.
    EXPECT_FALSE (isStateParameterOn (stateWith (1.0, {}), "Step_Sequencer_Enabled"));
}

TEST (PresetStateTags, LaneTests)
{
    struct Case
    {
        const char* what;
        std::function<void (juce::ValueTree&)> change;
        bool (*test) (const juce::ValueTree&);
        bool used;
    };

    // The values are copied into a var before the lambda is returned, because the storage behind
    // an initializer_list does not outlive the call. The key is kept as a bare pointer, so pass
    // string literals.
    const auto setArray = [] (const char* key, std::initializer_list<double> values)
    {
        const auto array = arrayOf (values);
        return [key, array] (juce::ValueTree& node) { node.setProperty (key, array, nullptr); };
    };

    // A lane counts as used once a step leaves its resting value by more than a small tolerance:
    // 1.0002 is enough for width, 1.00005 is not. Rest is not always zero, so a time lane full of
    // zeros is used, since its rest is 0.5.
    const Case cases[] = {
        { "width 1 everywhere", [] (juce::ValueTree&) {}, patternUsesWidth, false },
        { "width 1.0002", setArray ("widthSteps", { 1.0, 1.0002 }), patternUsesWidth, true },
        { "width 1.00005", setArray ("widthSteps", { 1.0, 1.00005 }), patternUsesWidth, false },
        { "time 0.5 everywhere", [] (juce::ValueTree&) {}, patternUsesTime, false },
        { "time 0 everywhere", setArray ("timeSteps", { 0.0, 0.0, 0.0 }), patternUsesTime, true },
        { "pitch 0.3", setArray ("pitchSteps", { 0.0, 0.3 }), patternUsesPitch, true },
        { "grain 0.2", setArray ("grainSteps", { 0.2 }), patternUsesGrain, true },
        { "empty pan array beside text",
          [] (juce::ValueTree& node)
          {
              // The array form wins as soon as it is present, even when empty, so the 0.5 values
              // in the text beside it are not read.
              node.setProperty ("panSteps", juce::Array<juce::var>(), nullptr);
              node.setProperty ("panStepsCsv", "0.5,0.5", nullptr);
          },
          patternUsesPan, false },
        { "pan only as text",
          [] (juce::ValueTree& node)
          {
              // The text form is consulted only when the array is gone. Blank entries between
              // commas do no harm, and the -0.25 after them marks the lane as used.
              node.removeProperty ("panSteps", nullptr);
              node.setProperty ("panStepsCsv", "0, ,,-0.25", nullptr);
          },
          patternUsesPan, true },
        { "pan text blank",
          [] (juce::ValueTree& node)
          {
              node.removeProperty ("panSteps", nullptr);
              node.setProperty ("panStepsCsv", " , ", nullptr);
          },
          patternUsesPan, false },
        { "invalid pattern shape still counts",
          [] (juce::ValueTree& node)
          {
              // The lane test looks at the step values alone; a length that does not fit the
              // pattern does not stop grain 0.9 from counting.
              node.setProperty ("length", 99, nullptr);
              node.setProperty ("grainSteps", arrayOf ({ 0.9 }), nullptr);
          },
          patternUsesGrain, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each change edits the node in place, so every case needs its own.
        auto node = neutralNode();
        c.change (node);
        EXPECT_EQ (c.test (node), c.used);
    }

    EXPECT_FALSE (patternUsesPan (juce::ValueTree()));
}

TEST (PresetStateTags, TagsOfAState)
{
    const auto neutral = computePresetTags (stateWith (1.0, { neutralNode(), neutralNode() }));
    EXPECT_TRUE (neutral.sequencer);
    EXPECT_FALSE (neutral.pan || neutral.width || neutral.pitch || neutral.time || neutral.grain);

    // Every child of the library counts, whatever its type.
    auto odd = neutralNode();
    // This node has neither the usual type nor any other lane, yet its 0.1 differs from the time
    // lane's 0.5 and must set the time flag.
    juce::ValueTree other ("Whatever");
    other.setProperty ("timeStepsCsv", "0.1", nullptr);
    auto pitched = neutralNode();
    pitched.setProperty ("pitchSteps", arrayOf ({ 3.0 }), nullptr);

    const auto tags = computePresetTags (stateWith (0.0, { odd, other, pitched }));
    EXPECT_FALSE (tags.sequencer);
    EXPECT_TRUE (tags.time);
    EXPECT_TRUE (tags.pitch);
    EXPECT_FALSE (tags.pan);

    const auto none = computePresetTags (juce::ValueTree());
    EXPECT_FALSE (none.sequencer || none.pan || none.width || none.pitch || none.time || none.grain);
}

TEST (PresetNameLimit, TrimsAndCutsByCharacter)
{
    const juce::String forty ("abcdefghijklmnopqrstuvwxyz0123456789ABCD");
    ASSERT_EQ (forty.length(), 40);

    // Multi-byte: 32 characters of two and three bytes each in UTF-8.
    const auto umlauts = juce::String::fromUTF8 ("\xc3\xa4\xc3\xb6\xc3\xbc\xe2\x82\xac") .paddedRight ('x', 32);
    // The first four characters take 2 + 2 + 2 + 3 = 9 bytes and the other 26 are plain x, so the
    // expected 30 characters occupy 35 bytes. A limit that counted bytes would return a shorter
    // name.
    const auto umlautsCut = umlauts.substring (0, 30);

    struct Case { juce::String text; int max; juce::String expected; };
    // Trimming has to come before cutting: in the second row, cutting first would spend three of
    // the 30 places on leading spaces and leave 27 letters. A negative limit gives an empty name.
    const Case cases[] = {
        { forty, 30, forty.substring (0, 30) },
        { "   " + forty.substring (0, 30) + "\t ", 30, forty.substring (0, 30) },
        { "  short  ", 30, "short" },
        { umlauts, 30, umlautsCut },
        { juce::String::fromUTF8 ("\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"), 2, juce::String::fromUTF8 ("\xe2\x82\xac\xe2\x82\xac") },
        { "    ", 30, "" },
        { "pack name that is far too long", 24, "pack name that is far to" },
        { "abc", -1, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto limited = limitPresetName (c.text, c.max);
        EXPECT_EQ (limited, c.expected);
        // A cut inside a multi-byte character would leave a broken sequence at the end, which this
        // check catches.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (limited.toRawUTF8(), (int) limited.getNumBytesAsUTF8()));
    }

    EXPECT_EQ (limitPresetName (umlauts, 30).length(), 30);
}
