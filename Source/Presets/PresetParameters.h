#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>

// The 13 parameters that a preset carries, and their transfer between state
// trees ("PARAM" children of a "PARAMETERS" root) and the parameter state.

enum class PresetParameterKind : int
{
    choice = 0,
    boolean = 1,
    floating = 2
};

struct PresetParameterSpec
{
    const char* id;
    PresetParameterKind kind;
    int choices;        // choice kind only
    float defaultValue; // normalised 0..1
};

inline constexpr int numPresetParameters = 13;

// In the order of the PARAM children of every canonical tree.
extern const std::array<PresetParameterSpec, numPresetParameters> presetParameterTable;

namespace PresetTreeKeys
{
    inline constexpr const char* paramType = "PARAM";
    inline constexpr const char* id = "id";
    inline constexpr const char* value = "value";
}

// A var as a number: ints, 64-bit ints, doubles and bools as themselves, text
// as JUCE reads a decimal (0 when it is no number); anything else is NaN.
double readPresetNumber (const juce::var& value);

// Normalised value of a choice parameter from a stored value (see the .cpp).
double normaliseChoiceValue (double value, int choices, double defaultValue, bool readAsIndex);
double normaliseBoolValue (double value, double defaultValue);
double normaliseFloatValue (double value, double defaultValue);

bool isPresetParameterId (const juce::String& id);

// A child that is not "PARAM" but has an "id" property or is named after one of the 13 IDs.
bool isLegacyParameterChild (const juce::ValueTree& child);
// A "PARAM" child or a legacy parameter child.
bool isParameterChild (const juce::ValueTree& child);
// Whether any child of the root is a legacy parameter child.
bool hasLegacyParameterChildren (const juce::ValueTree& root);

// Replaces the handle with a new canonical tree: type "PARAMETERS", the root
// properties in order, the 13 PARAM children in table order with values in
// 0..1, then every non-parameter child. The tree referred to before is unchanged.
void canonicalisePresetParameters (juce::ValueTree& tree);

// The same for a tree nothing else refers to (one just read from a file): a
// "PARAMETERS" root without a parent is put in canonical form where it is,
// without copying its patterns. Any other tree is replaced as above.
void canonicaliseOwnPresetParameters (juce::ValueTree& tree);

// Sets the 13 parameters from the tree's PARAM children; a missing one resets
// its parameter to the table default. Parameters within 0.00001 of the target
// are left alone.
void applyPresetParameters (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& tree);

// A new "PARAMETERS" tree with the 13 PARAM children at the parameters' current
// values (the table default for a missing parameter or a value that is not finite).
juce::ValueTree capturePresetParameters (juce::AudioProcessorValueTreeState& parameters);

// A new "PARAMETERS" tree with the 13 PARAM children at their table defaults.
juce::ValueTree createDefaultPresetState();

// A "PARAM" tree: "id", then "value" clamped to 0..1 as a double.
juce::ValueTree createParameterEntry (const juce::String& id, float value);

// "value" of the first child whose "id" or type name equals id; void when none.
juce::var getParameterValue (const juce::ValueTree& tree, const juce::String& id);

// Sets "value" (clamped) on the first child whose "id" equals id, else appends an entry.
void setParameterValue (juce::ValueTree tree, const juce::String& id, float value);

void setFloatParameter (juce::ValueTree tree, const juce::String& id, float value);
void setBoolParameter (juce::ValueTree tree, const juce::String& id, bool on);
// index / (choices - 1) for two or more choices, else 0.
void setChoiceParameter (juce::ValueTree tree, const juce::String& id, int index, int choices);
// step_pattern_0 .. step_pattern_7 from eight pattern indices (index / 31 each).
void setStepPatternParameters (juce::ValueTree tree, const std::array<int, 8>& patternIndices);

// The parameter's value as a number (NaN when missing or not a number).
double readParameterNumber (const juce::ValueTree& tree, const juce::String& id);
// Finite and above 0.5.
bool readParameterBool (const juce::ValueTree& tree, const juce::String& id);
