/*
 * One general writer and one general reader do the work, and the two functions at the end bind
 * them to the pattern and step names. The "type" check comes before the index is looked at, so a
 * pattern drag never reads as a step.
 */
#include "UI/Pattern/DragDescription.h"

#include <cmath>
#include <limits>

namespace DragDescription
{
juce::var make (const char* type, const char* indexProperty, int index)
{
    auto* object = new juce::DynamicObject();
    object->setProperty (typeProperty, juce::String (type));
    object->setProperty (indexProperty, index);
    // The object is reference-counted and the var holds it from here on, so nothing has to delete
    // it.
    return juce::var (object);
}

bool read (const juce::var& description, const char* type, const char* indexProperty, int& index)
{
    const auto* object = description.getDynamicObject();
    if (object == nullptr)
        return false;

    // A missing property comes back as a void var, which is not a string, so it is refused too.
    const auto& kind = object->getProperty (typeProperty);
    if (! kind.isString() || kind.toString() != juce::String (type))
        return false;

    const auto& value = object->getProperty (indexProperty);
    if (value.isInt())
    {
        index = (int) value;
        return true;
    }

    if (value.isDouble())
    {
        // Truncating a NaN or an out-of-range double to int is undefined: refuse them.
        const double number = std::trunc ((double) value);
        // For example 3.9 arrives here as 3 and passes, while 3e9 is refused and leaves index
        // untouched.
        if (! std::isfinite (number) || number < (double) std::numeric_limits<int>::min()
            || number > (double) std::numeric_limits<int>::max())
            return false;

        index = (int) number;
        return true;
    }

    return false;
}
}

juce::var makePatternDragDescription (int slot)
{
    return DragDescription::make (DragDescription::patternType, DragDescription::patternIndexProperty, slot);
}

bool readStepDragDescription (const juce::var& description, int& step)
{
    return DragDescription::read (description, DragDescription::stepType, DragDescription::stepIndexProperty, step);
}
