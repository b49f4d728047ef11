/*
 * Checks the drag descriptions that UI parts hand each other as loosely typed values. A pattern
 * description is built and read back, then the step reader gets a table of well-formed and
 * malformed objects. A reader gives back an index only when the type text matches exactly and the
 * number is an int or a double that fits one.
 */
#include "UI/Pattern/DragDescription.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    // The var holds a counted reference to the new object and frees it with the last copy, so
    // nothing here deletes it.
    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto* o = new juce::DynamicObject();
        for (const auto& [name, value] : properties)
            o->setProperty (name, value);
        return juce::var (o);
    }
}

TEST (DragDescription, PatternDescriptionHoldsTypeThenIntIndex)
{
    const auto description = makePatternDragDescription (17);
    auto* o = description.getDynamicObject();
    ASSERT_NE (o, nullptr);

    // Order matters here as well as content: the type comes first and the index second, and a
    // third property would fail the size check.
    const auto& properties = o->getProperties();
    ASSERT_EQ (properties.size(), 2);
    EXPECT_EQ (properties.getName (0).toString(), "type");
    EXPECT_EQ (properties.getValueAt (0).toString(), "pattern");
    EXPECT_EQ (properties.getName (1).toString(), "patternIndex");
    EXPECT_TRUE (properties.getValueAt (1).isInt());
    EXPECT_EQ ((int) properties.getValueAt (1), 17);

    int slot = -1;
    EXPECT_TRUE (DragDescription::read (description, DragDescription::patternType,
                                        DragDescription::patternIndexProperty, slot));
    EXPECT_EQ (slot, 17);
}

TEST (DragDescription, StepReaderAcceptsIntOrDoubleAndRefusesEverythingElse)
{
    // For a refused description the step field is unused; the loop then expects the caller's own
    // value instead.
    struct Case { const char* what; juce::var description; bool accepted; int step; };
    const Case cases[] = {
        { "int", object ({ { "type", "step" }, { "stepIndex", 2 } }), true, 2 },
        { "double truncates", object ({ { "type", "step" }, { "stepIndex", 2.7 } }), true, 2 },
        { "negative double truncates toward zero", object ({ { "type", "step" }, { "stepIndex", -1.5 } }), true, -1 },
        { "range is not checked", object ({ { "type", "step" }, { "stepIndex", 40 } }), true, 40 },
        { "int64", object ({ { "type", "step" }, { "stepIndex", (juce::int64) 2 } }), false, 0 },
        { "bool", object ({ { "type", "step" }, { "stepIndex", true } }), false, 0 },
        { "string", object ({ { "type", "step" }, { "stepIndex", "2" } }), false, 0 },
        { "missing index", object ({ { "type", "step" } }), false, 0 },
        { "other kind", object ({ { "type", "pattern" }, { "stepIndex", 2 } }), false, 0 },
        { "kind differs in case", object ({ { "type", "Step" }, { "stepIndex", 2 } }), false, 0 },
        { "non-string type", object ({ { "type", 1 }, { "stepIndex", 2 } }), false, 0 },
        { "pattern drag", makePatternDragDescription (2), false, 0 },
        { "NaN", object ({ { "type", "step" }, { "stepIndex", std::numeric_limits<double>::quiet_NaN() } }), false, 0 },
        { "beyond int", object ({ { "type", "step" }, { "stepIndex", 1.0e12 } }), false, 0 },
        { "not an object", juce::var ("step"), false, 0 },
        { "void", juce::var(), false, 0 },
    };

    for (const auto& c : cases)
    {
        // 99 is no accepted result in the table, so finding it afterwards proves that a refused
        // description left the output alone.
        int step = 99;
        EXPECT_EQ (readStepDragDescription (c.description, step), c.accepted) << c.what;
        EXPECT_EQ (step, c.accepted ? c.step : 99) << c.what;
    }
}
