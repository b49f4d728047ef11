/*
 * Moves the 13 preset parameters between stored trees and the live parameter state, with one table
 * fixing their IDs, order, kinds and defaults. A stored value becomes a number first and is then
 * normalised by the rule of its kind, where a value that is not finite gives the default.
 * Canonicalising is the step that accepts old forms of entry and choice values written as indices.
 * Applying reads PARAM children alone, so a tree with old entries has to be canonicalised before
 * it is applied.
 */
#include "Presets/PresetParameters.h"

#include "Shared/NumberText.h"
#include "Shared/ParameterIds.h"

#include <cmath>
#include <limits>
#include <vector>

// The position in this table is also the slot number in the arrays of matched children below, and
// it sets the order of the entries written. With 32 choices, index 5 is stored as 5 / 31, about
// 0.161.
const std::array<PresetParameterSpec, numPresetParameters> presetParameterTable { {
    { ParameterIds::activePattern, PresetParameterKind::choice, 32, 0.0f },
    { ParameterIds::stepPattern[0], PresetParameterKind::choice, 32, 0.0f },
    { ParameterIds::stepPattern[1], PresetParameterKind::choice, 32, 0.0f },
    { ParameterIds::stepPattern[2], PresetParameterKind::choice, 32, 0.0f },
    { ParameterIds::stepPattern[3], PresetParameterKind::choice, 32, 0.0f },
    { ParameterIds::stepPattern[4], PresetParameterKind::choice, 32, 0.0f },
    { ParameterIds::stepPattern[5], PresetParameterKind::choice, 32, 0.0f },
    { ParameterIds::stepPattern[6], PresetParameterKind::choice, 32, 0.0f },
    { ParameterIds::stepPattern[7], PresetParameterKind::choice, 32, 0.0f },
    { ParameterIds::globalVolume, PresetParameterKind::floating, 0, 1.0f },
    { ParameterIds::swing, PresetParameterKind::floating, 0, 0.5f },
    { ParameterIds::stepTimeDivision, PresetParameterKind::choice, 4, 0.0f },
    { ParameterIds::stepSequencerEnabled, PresetParameterKind::boolean, 0, 0.0f },
} };

namespace
{
    const juce::Identifier paramType { PresetTreeKeys::paramType };
    const juce::Identifier idKey { PresetTreeKeys::id };
    const juce::Identifier valueKey { PresetTreeKeys::value };
    const juce::Identifier parametersType { StateKeys::parametersType };

    // NaN clamps to 0, so no stored value is ever outside 0..1.
    double clampUnit (double v) noexcept
    {
        return v > 1.0 ? 1.0 : (v >= 0.0 ? v : 0.0);
    }

    // A deep copy whose type is "PARAMETERS". Copying a tree takes its
    // properties at once; setting them one by one searches the list each time,
    // so that is left to roots of another type (old files), whose attribute
    // count the XML reader bounds.
    juce::ValueTree copyAsParametersRoot (const juce::ValueTree& tree)
    {
        if (tree.hasType (parametersType))
            return tree.createCopy();

        juce::ValueTree result (parametersType);
        result.copyPropertiesFrom (tree, nullptr);
        // A tree can have only one parent, so the children are copied; appending the originals
        // would take them out of the source tree.
        for (const auto& child : tree)
            result.appendChild (child.createCopy(), nullptr);
        return result;
    }

    // The readAsIndex flag matters to the choice kind alone; booleans and floats read a stored
    // value the same way from old and new entries.
    double normaliseBySpec (const PresetParameterSpec& spec, const juce::var& stored, bool readAsIndex)
    {
        const auto v = readPresetNumber (stored);

        switch (spec.kind)
        {
            case PresetParameterKind::choice:  return normaliseChoiceValue (v, spec.choices, spec.defaultValue, readAsIndex);
            case PresetParameterKind::boolean: return normaliseBoolValue (v, spec.defaultValue);
            case PresetParameterKind::floating: break;
        }

        return normaliseFloatValue (v, spec.defaultValue);
    }
}

double readPresetNumber (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return (double) value;

    if (value.isString())
        return readNumberText (value.toString());

    // A missing "value" property arrives here as a void var. The NaN makes the normalise functions
    // fall back to the default, where a 0 would pass for a stored value.
    return std::numeric_limits<double>::quiet_NaN();
}

// Tells an index from a normalised value. With 32 choices, 5 gives 5 / 31 (about 0.161) either
// way, and 0.5 stays 0.5. Only 1 is ambiguous: read as an index it gives 1 / 31 (about 0.032),
// otherwise it is the top choice, 1.0.
double normaliseChoiceValue (double v, int choices, double defaultValue, bool readAsIndex)
{
    // With one choice the division by choices - 1 below would be a division by zero.
    if (choices <= 1)
        return 0.0;

    if (! std::isfinite (v))
        return defaultValue;

    const double last = (double) (choices - 1);

    if (readAsIndex)
    {
        // Only a value within 0.0001 of a whole number in the index range counts as an index, so a
        // fraction such as 0.5 falls through and is kept as a normalised value.
        const double r = std::round (v);
        if (std::abs (v - r) <= 0.0001 && r >= -0.0001 && r <= last + 0.0001)
            return clampUnit (r / last);
    }

    // A value above 1 that fits the index range was written as an index.
    if (v > 1.0001 && v <= last + 0.0001)
        return v / last;

    // What is left is already normalised or fits no index: with 32 choices, 40 becomes 1 and -3
    // becomes 0.
    return clampUnit (v);
}

// The threshold is exclusive, so exactly 0.5 reads as off.
double normaliseBoolValue (double v, double defaultValue)
{
    if (! std::isfinite (v))
        return defaultValue;

    return v > 0.5 ? 1.0 : 0.0;
}

// An infinite value gives the default, while a finite one out of range goes to the nearest end: 7
// becomes 1.
double normaliseFloatValue (double v, double defaultValue)
{
    if (! std::isfinite (v))
        return defaultValue;

    return clampUnit (v);
}

bool isPresetParameterId (const juce::String& id)
{
    for (const auto& spec : presetParameterTable)
        if (id == spec.id)
            return true;

    return false;
}

bool isLegacyParameterChild (const juce::ValueTree& child)
{
    return child.isValid() && child.getType() != paramType
           && (child.hasProperty (idKey) || isPresetParameterId (child.getType().toString()));
}

bool isParameterChild (const juce::ValueTree& child)
{
    return child.isValid() && (child.getType() == paramType || isLegacyParameterChild (child));
}

bool hasLegacyParameterChildren (const juce::ValueTree& root)
{
    for (const auto& child : root)
        if (isLegacyParameterChild (child))
            return true;

    return false;
}

namespace
{
    // Puts the canonical PARAM children of a "PARAMETERS" tree first and
    // keeps its other children after them, in order.
    void canonicaliseChildren (juce::ValueTree& result)
    {
        // One slot for each table entry, invalid until a child is found for it. A filled slot is
        // skipped later, so the first of several entries for one parameter wins.
        std::array<juce::ValueTree, numPresetParameters> matched;
        std::vector<juce::ValueTree> others;

        for (const auto& child : result)
        {
            // A parameter child that matches no table entry goes into neither list and so is
            // dropped, for example a PARAM child without an "id".
            if (! isParameterChild (child))
            {
                others.push_back (child);
                continue;
            }

            const auto childId = child.hasProperty (idKey) ? child.getProperty (idKey).toString() : juce::String();
            const auto typeName = child.getType().toString();

            for (size_t e = 0; e < presetParameterTable.size(); ++e)
            {
                if (matched[e].isValid())
                    continue;

                const auto* entryId = presetParameterTable[e].id;
                if ((child.hasProperty (idKey) && childId == entryId) || typeName == entryId)
                    matched[e] = child;
            }
        }

        // The handles in matched and others keep the removed children alive. They have to be
        // detached before they are appended again, as a tree has one parent.
        result.removeAllChildren (nullptr);

        for (size_t e = 0; e < presetParameterTable.size(); ++e)
        {
            const auto& spec = presetParameterTable[e];
            double value = spec.defaultValue;

            // The entry's form decides how 1 is read: for the four step time divisions, an old
            // entry holding 1 means index 1 and gives 0.333, while a PARAM child holding 1 means
            // the last choice.
            if (matched[e].isValid())
                value = normaliseBySpec (spec, matched[e].getProperty (valueKey), isLegacyParameterChild (matched[e]));

            // A new entry is built even for a matched child, so properties other than the ID and
            // value are not carried over.
            result.appendChild (createParameterEntry (spec.id, (float) value), nullptr);
        }

        for (auto& child : others)
            result.appendChild (child, nullptr);
    }
}

void canonicalisePresetParameters (juce::ValueTree& tree)
{
    auto result = copyAsParametersRoot (tree);
    canonicaliseChildren (result);
    tree = result;
}

void canonicaliseOwnPresetParameters (juce::ValueTree& tree)
{
    // A ValueTree's type is fixed when it is made, so a root of another type has to be replaced. A
    // tree with a parent is copied too, which leaves the parent's contents as they were.
    if (! tree.hasType (parametersType) || tree.getParent().isValid())
    {
        canonicalisePresetParameters (tree);
        return;
    }

    canonicaliseChildren (tree);
}

void applyPresetParameters (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& tree)
{
    std::array<juce::ValueTree, numPresetParameters> kept;

    for (const auto& child : tree)
    {
        // Old forms of entry are passed over here, and their parameters would then be reset to the
        // defaults.
        if (child.getType() != paramType || ! child.hasProperty (idKey))
            continue;

        const auto childId = child.getProperty (idKey).toString();

        for (size_t e = 0; e < presetParameterTable.size(); ++e)
            if (! kept[e].isValid() && childId == presetParameterTable[e].id)
                kept[e] = child;
    }

    for (size_t e = 0; e < presetParameterTable.size(); ++e)
    {
        const auto& spec = presetParameterTable[e];
        // PARAM values are normalised, so a stored 1 is the last choice and not index 1.
        const double target = kept[e].isValid() ? normaliseBySpec (spec, kept[e].getProperty (valueKey), false)
                                                : (double) spec.defaultValue;

        // An ID the state does not know is skipped. The tolerance spares the host needless change
        // notices and is far below the smallest choice step, 1 / 31.
        if (auto* parameter = parameters.getParameter (spec.id))
            if (std::abs ((double) parameter->getValue() - target) > 0.00001)
                parameter->setValueNotifyingHost ((float) target);
    }
}

juce::ValueTree capturePresetParameters (juce::AudioProcessorValueTreeState& parameters)
{
    juce::ValueTree result (StateKeys::parametersType);

    for (const auto& spec : presetParameterTable)
    {
        float value = spec.defaultValue;

        if (auto* parameter = parameters.getParameter (spec.id))
        {
            // getValue is already normalised, the same scale that applyPresetParameters passes
            // back to the parameter.
            const auto current = parameter->getValue();
            if (std::isfinite (current))
                value = current;
        }

        result.appendChild (createParameterEntry (spec.id, value), nullptr);
    }

    return result;
}

juce::ValueTree createDefaultPresetState()
{
    juce::ValueTree result (StateKeys::parametersType);

    for (const auto& spec : presetParameterTable)
        result.appendChild (createParameterEntry (spec.id, spec.defaultValue), nullptr);

    return result;
}

juce::ValueTree createParameterEntry (const juce::String& id, float value)
{
    juce::ValueTree entry (paramType);
    entry.setProperty (idKey, id, nullptr);
    entry.setProperty (valueKey, clampUnit ((double) value), nullptr);
    return entry;
}

// Returns the stored value as it is, without normalising. Type names match too, so this also works
// on a tree that has not been canonicalised.
juce::var getParameterValue (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& child : tree)
    {
        const bool idMatches = child.hasProperty (idKey) && child.getProperty (idKey).toString() == id;

        if (idMatches || child.getType().toString() == id)
            return child.getProperty (valueKey);
    }

    return {};
}

// The tree is passed by value, but a ValueTree is a handle to shared data, so the caller's tree
// changes. Only the "id" property is matched here, not the type name.
void setParameterValue (juce::ValueTree tree, const juce::String& id, float value)
{
    for (auto child : tree)
    {
        if (child.hasProperty (idKey) && child.getProperty (idKey).toString() == id)
        {
            child.setProperty (valueKey, clampUnit ((double) value), nullptr);
            return;
        }
    }

    tree.appendChild (createParameterEntry (id, value), nullptr);
}

void setFloatParameter (juce::ValueTree tree, const juce::String& id, float value)
{
    setParameterValue (tree, id, value);
}

void setBoolParameter (juce::ValueTree tree, const juce::String& id, bool on)
{
    setParameterValue (tree, id, on ? 1.0f : 0.0f);
}

// Index 2 of 4 choices is stored as 2 / 3, about 0.667. An index out of range ends at 0 or 1
// through the clamp in setParameterValue.
void setChoiceParameter (juce::ValueTree tree, const juce::String& id, int index, int choices)
{
    setParameterValue (tree, id, choices >= 2 ? (float) index / (float) (choices - 1) : 0.0f);
}

// The 31 is the table's 32 choices less one, so the two have to change together. Pattern index 8
// is stored as 8 / 31, about 0.258.
void setStepPatternParameters (juce::ValueTree tree, const std::array<int, 8>& patternIndices)
{
    for (size_t step = 0; step < patternIndices.size(); ++step)
        setParameterValue (tree, ParameterIds::stepPattern[step], (float) patternIndices[step] / 31.0f);
}

double readParameterNumber (const juce::ValueTree& tree, const juce::String& id)
{
    return readPresetNumber (getParameterValue (tree, id));
}

// A missing parameter reads as off; the table default is not consulted.
bool readParameterBool (const juce::ValueTree& tree, const juce::String& id)
{
    const auto v = readParameterNumber (tree, id);
    return std::isfinite (v) && v > 0.5;
}
