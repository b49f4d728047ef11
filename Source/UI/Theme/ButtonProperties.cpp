/*
 * Translates between a button's loosely typed named properties and typed settings. The setters
 * write the same identifiers that read looks up, and a missing or unusable value falls back to a
 * default, so read works on a button that was never configured.
 */
#include "UI/Theme/ButtonProperties.h"

namespace
{
namespace Ids
{
    // Function-local statics are built at first use, so they don't depend on the initialisation
    // order of other globals.
    const juce::Identifier& icon() { static const juce::Identifier id ("buttonIcon"); return id; }
    const juce::Identifier& iconOnly() { static const juce::Identifier id ("buttonIconOnly"); return id; }
    const juce::Identifier& iconBeforeText() { static const juce::Identifier id ("buttonIconBeforeText"); return id; }
    const juce::Identifier& iconSize() { static const juce::Identifier id ("buttonIconSize"); return id; }
    const juce::Identifier& iconSpacing() { static const juce::Identifier id ("buttonIconSpacing"); return id; }
    const juce::Identifier& chromeless() { static const juce::Identifier id ("buttonIconChromeless"); return id; }
    const juce::Identifier& iconColour() { static const juce::Identifier id ("buttonIconColour"); return id; }
    const juce::Identifier& role() { static const juce::Identifier id ("buttonRole"); return id; }
}

// Leaves out booleans, which readFlag accepts separately and the other readers reject.
bool isNumber (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

bool readFlag (const juce::NamedValueSet& properties, const juce::Identifier& name, bool fallback)
{
    const auto* value = properties.getVarPointer (name);
    if (value == nullptr)
        return fallback;
    if (value->isBool() || isNumber (*value))
        return (bool) *value;
    if (value->isString())
    {
        const auto text = value->toString().trim().toLowerCase();
        // Unrecognised text means false, not the fallback: "on" turns off even a flag that
        // defaults to true.
        return text == "true" || text == "1" || text == "yes";
    }
    return fallback;
}

float readNumber (const juce::NamedValueSet& properties, const juce::Identifier& name, float fallback,
                  float lowerLimit)
{
    const auto* value = properties.getVarPointer (name);
    if (value == nullptr)
        return fallback;
    if (isNumber (*value))
        return juce::jmax ((float) (double) *value, lowerLimit);
    // Text without a number reads as 0 and is then raised to the limit, so an icon size of "abc"
    // gives 2, not the default 12.
    if (value->isString())
        return juce::jmax ((float) value->toString().getDoubleValue(), lowerLimit);
    return fallback;
}

std::optional<juce::Colour> readColour (const juce::NamedValueSet& properties, const juce::Identifier& name)
{
    const auto* value = properties.getVarPointer (name);
    if (value == nullptr || ! isNumber (*value))
        return std::nullopt;
    // Going through 64 bits lets a negative int keep its bit pattern: -1 becomes 0xffffffff,
    // opaque white.
    return juce::Colour ((juce::uint32) (juce::int64) *value);
}
}

ButtonProperties ButtonProperties::read (const juce::Button& button)
{
    const auto& properties = button.getProperties();
    ButtonProperties result;
    // A missing property reads as a void var, whose text is empty, hence no icon.
    result.icon = properties[Ids::icon()].toString().trim();
    result.iconOnly = readFlag (properties, Ids::iconOnly(), false);
    result.iconBeforeText = readFlag (properties, Ids::iconBeforeText(), true);
    result.iconSize = readNumber (properties, Ids::iconSize(), 12.0f, 2.0f);
    result.iconSpacing = readNumber (properties, Ids::iconSpacing(), 4.0f, 0.0f);
    result.chromeless = readFlag (properties, Ids::chromeless(), false);
    result.iconColour = readColour (properties, Ids::iconColour());
    return result;
}

ButtonRole getButtonRole (const juce::Button& button)
{
    // Not trimmed, unlike the icon name, so "primary" with a space around it counts as normal.
    const auto role = button.getProperties()[Ids::role()].toString().toLowerCase();
    if (role == "primary")
        return ButtonRole::primary;
    if (role == "destructive")
        return ButtonRole::destructive;
    return ButtonRole::normal;
}

void setButtonIcon (juce::Button& button, const juce::String& iconName, bool iconOnly)
{
    auto& properties = button.getProperties();
    properties.set (Ids::icon(), iconName);
    properties.set (Ids::iconOnly(), iconOnly);
    // Overwrites an earlier choice, so an icon meant to stand right of the text needs this
    // property set again afterwards.
    properties.set (Ids::iconBeforeText(), true);
}

void setButtonIconSize (juce::Button& button, float size)
{
    // Uses the same lower limit as read, so the stored size comes back unchanged.
    button.getProperties().set (Ids::iconSize(), (double) juce::jmax (size, 2.0f));
}
