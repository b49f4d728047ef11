/*
 * Paints one flat palette colour over its bounds and answers, from the raw bypass parameter,
 * whether that layer is wanted.
 */
#include "UI/Chain/BypassScrim.h"

#include "Shared/ParameterIds.h"
#include "UI/Theme/ThemeManager.h"
#include "UI/Theme/ThemePalette.h"

BypassScrim::BypassScrim()
{
    // The clicks stop here; nothing behind the scrim sees them.
    setInterceptsMouseClicks (true, false);
}

void BypassScrim::paint (juce::Graphics& g)
{
    Theme::Manager::getInstance();
    g.fillAll (Theme::getPalette()[Theme::Palette::scrim]);
}

bool BypassScrim::shouldShow (const juce::AudioProcessorValueTreeState& state)
{
    const auto* value = state.getRawParameterValue (ParameterIds::globalBypass);
    // A missing parameter reads as not bypassed, so no scrim shows.
    return value != nullptr && value->load() > 0.5f;
}
