/*
 * Shows a power button that fills the whole block and switches the processor's global bypass. The
 * button paints itself from the shared button colours, and a parameter attachment keeps its toggle
 * state and the parameter in step. Painting and the debug rectangle take the icon's place from the
 * same getIconArea, so they agree.
 */
#include "UI/Chain/BypassBlock.h"

#include "Processor/TrellumAudioProcessor.h"
#include "Shared/ParameterIds.h"
#include "UI/Theme/ButtonColours.h"
#include "UI/Theme/FocusOutline.h"
#include "UI/Theme/IconRegistry.h"

namespace
{
constexpr float iconSide = 9.0f;
}

BypassBlock::VerticalBypassButton::VerticalBypassButton()
    : juce::Button ("Global Bypass")
{
    // A click leaves the keyboard focus where it was: Return must not press the button again.
    setMouseClickGrabsKeyboardFocus (false);
}

juce::Rectangle<float> BypassBlock::VerticalBypassButton::getIconArea() const
{
    // Leaves a margin of one pixel on each side and never goes below 0.
    const auto w = (float) juce::jmax (getWidth() - 2, 0);
    const auto h = (float) juce::jmax (getHeight() - 2, 0);
    // The 1 puts the margin back, so the icon sits in the middle: at a width of 30, x is 14 + 1 -
    // 4.5 = 10.5 and the icon's centre 15.
    return { w * 0.5f + 1.0f - iconSide * 0.5f, h * 0.5f + 1.0f - iconSide * 0.5f, iconSide, iconSide };
}

void BypassBlock::VerticalBypassButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const int w = juce::jmax (getWidth() - 2, 0);
    const int h = juce::jmax (getHeight() - 2, 0);
    // At two pixels or less in either direction nothing is left inside the margin to paint.
    if (w <= 0 || h <= 0)
        return;

    const bool enabled = isEnabled();
    // Hover and press count only while enabled, so a disabled button does not react to the mouse
    // but still shows its toggle state.
    const auto colours = getButtonColours (ButtonRole::normal, enabled, enabled && highlighted, enabled && down,
                                           getToggleState());
    const juce::Rectangle<float> inner (1.0f, 1.0f, (float) w, (float) h);
    g.setColour (colours.fill);
    g.fillRect (inner);
    g.setColour (colours.border);
    g.drawRect (inner, 1.0f);
    // Forces the icon to full opacity, whatever alpha the text colour has.
    drawIcon (g, "power", getIconArea(), colours.text.withAlpha ((juce::uint8) 0xff));
    if (FocusOutline::isShownOn (*this))
        FocusOutline::draw (g, getLocalBounds());
}

void BypassBlock::VerticalBypassButton::getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const
{
    // The same limit as in paintButton, so no rectangle is reported for an icon that is not
    // painted.
    if (getWidth() - 2 <= 0 || getHeight() - 2 <= 0)
        return;
    const auto icon = getIconArea();
    rects.add ({ juce::roundToInt (icon.getX()), juce::roundToInt (icon.getY()), (int) iconSide, (int) iconSide });
}

BypassBlock::BypassBlock (TrellumAudioProcessor& owner)
    : processor (owner)
{
    // The attachment passes on the toggle state after a click, so the click itself has to flip it.
    bypassButton.setClickingTogglesState (true);
    bypassButton.setTooltip ("Bypass the effect.");
    bypassButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (bypassButton);

    auto& state = processor.getParameterState();
    // Without this parameter no attachment is made: the button still toggles, but nothing reaches
    // the processor.
    if (state.getParameter (ParameterIds::globalBypass) != nullptr)
        bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            state, ParameterIds::globalBypass, bypassButton);
}

BypassBlock::~BypassBlock() = default;

void BypassBlock::resized()
{
    bypassButton.setBounds (getLocalBounds());
}
