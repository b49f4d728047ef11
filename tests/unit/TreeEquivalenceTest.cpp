#include "Shared/TreeEquivalence.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    juce::ValueTree param (const juce::var& value)
    {
        juce::ValueTree tree ("PARAM");
        tree.setProperty ("id", "swing", nullptr);
        tree.setProperty ("value", value, nullptr);
        return tree;
    }

    juce::ValueTree withChild (const juce::ValueTree& child)
    {
        juce::ValueTree root ("PARAMETERS");
        root.setProperty ("presetName", "A", nullptr);
        root.appendChild (child.createCopy(), nullptr);
        return root;
    }
}

// The answer is JUCE's wherever JUCE reads safely; a double against text
// whose exponent JUCE would overflow on is read without JUCE.
TEST (TreeEquivalence, AnswersAsJuceDoesAndReadsHugeExponentsSafely)
{
    struct Case { const char* what; juce::var canonical; juce::var asRead; bool juceSafe; bool equivalent; };
    const Case cases[] = {
        { "the same double", 0.5, 0.5, true, true },
        { "text of the same number", 0.5, "0.5", true, true },
        { "text with more zeros", 0.5, "0.500", true, true },
        { "text of another number", 0.5, "0.6", true, false },
        { "not a number", 0.0, "abc", true, true },
        { "an int against text", 3, "3", true, true },
        { "text against a double", "0.5", 0.5, true, true },
        { "a huge exponent", 0.5, "1e99999999999", false, false },
        { "a huge negative exponent", 0.0, "1e-99999999999", false, true },
        { "a huge exponent on a huge value", std::numeric_limits<double>::infinity(), "7e99999999999", false, false },
    };

    for (const auto& c : cases)
    {
        const auto a = withChild (param (c.canonical)), b = withChild (param (c.asRead));
        EXPECT_EQ (equivalentTrees (a, b), c.equivalent) << c.what;
        if (c.juceSafe)
        {
            EXPECT_EQ (a.isEquivalentTo (b), c.equivalent) << c.what << ", JUCE";
        }
    }
}

TEST (TreeEquivalence, ComparesTypesPropertiesInAnyOrderAndChildrenInOrder)
{
    juce::ValueTree a ("T"), b ("T");
    a.setProperty ("x", 1, nullptr);
    a.setProperty ("y", "text", nullptr);
    b.setProperty ("y", "text", nullptr);
    b.setProperty ("x", 1, nullptr);
    EXPECT_TRUE (equivalentTrees (a, b));

    b.setProperty ("z", 0, nullptr);
    EXPECT_FALSE (equivalentTrees (a, b));
    b.removeProperty ("z", nullptr);

    a.appendChild (juce::ValueTree ("First"), nullptr);
    a.appendChild (juce::ValueTree ("Second"), nullptr);
    b.appendChild (juce::ValueTree ("Second"), nullptr);
    b.appendChild (juce::ValueTree ("First"), nullptr);
    EXPECT_FALSE (equivalentTrees (a, b));
    EXPECT_FALSE (equivalentTrees (juce::ValueTree ("T"), juce::ValueTree ("U")));

    EXPECT_TRUE (equivalentTrees ({}, {}));
    EXPECT_FALSE (equivalentTrees (a, {}));
    EXPECT_FALSE (equivalentTrees ({}, a));
    EXPECT_TRUE (equivalentTrees (a, a));
}
