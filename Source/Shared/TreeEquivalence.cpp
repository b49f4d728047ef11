/*
 * Compares two trees node by node: type, child count and properties first, then the children in
 * pairs. Properties may stand in any order, children must stand in the same one.
 */
#include "Shared/TreeEquivalence.h"

#include "Shared/NumberText.h"

#include <cmath>
#include <limits>

namespace
{
    bool sameValue (const juce::var& a, const juce::var& b)
    {
        // As var's own comparison of a double: within an epsilon of the other read as a number.
        if (a.isDouble() && b.isString())
            return std::abs (readNumberText (b.toString()) - (double) a) < std::numeric_limits<double>::epsilon();

        return a == b;
    }

    bool sameProperties (const juce::ValueTree& a, const juce::ValueTree& b)
    {
        if (a.getNumProperties() != b.getNumProperties())
            return false;

        // Names are unique within a tree and the counts are equal, so finding each property of a
        // in b leaves none over in b.
        for (int i = 0; i < a.getNumProperties(); ++i)
        {
            const auto name = a.getPropertyName (i);
            const auto* other = b.getPropertyPointer (name);
            if (other == nullptr || ! sameValue (a.getProperty (name), *other))
                return false;
        }

        return true;
    }
}

bool equivalentTrees (const juce::ValueTree& a, const juce::ValueTree& b)
{
    // Trees sharing one node match at once, and so do two invalid trees; the next test then
    // catches a single invalid one.
    if (a == b)
        return true;
    if (! a.isValid() || ! b.isValid())
        return false;
    if (a.getType() != b.getType() || a.getNumChildren() != b.getNumChildren() || ! sameProperties (a, b))
        return false;

    for (int i = 0; i < a.getNumChildren(); ++i)
        if (! equivalentTrees (a.getChild (i), b.getChild (i)))
            return false;

    return true;
}
