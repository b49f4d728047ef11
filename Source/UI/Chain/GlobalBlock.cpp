/*
 * Binds two rotary knobs to their parameters and keeps a rounded percentage beneath each. The
 * knobs are set up first and attached afterwards, so the callback and the look and feel are in
 * place when the parameter's value arrives. A value change from the user or the parameter ends in
 * updateValueLabels(), which compares rounded percentages and rewrites a label only when its own
 * has changed.
 */
#include "UI/Chain/GlobalBlock.h"

#include "Processor/TrellumAudioProcessor.h"
#include "Shared/ParameterIds.h"
#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemeManager.h"
#include "UI/Theme/ThemePalette.h"

#include <cmath>

namespace
{
// For example 0.125 becomes 12.5 and then 12, while 0.375 becomes 37.5 and then 38.
int mixPercent (double value)
{
    // Ties to even, as the labels have always rounded.
    return (int) std::nearbyint (juce::jlimit (0.0, 1.0, value) * 100.0);
}

int swingPercent (double value)
{
    // The middle of the range is no swing: 0.5 gives 0, 0.75 gives 50 and 0 gives -100.
    return (int) std::nearbyint (juce::jlimit (-100.0, 100.0, (value - 0.5) * 200.0));
}
}

GlobalBlock::GlobalBlock (TrellumAudioProcessor& owner)
    : processor (owner)
{
    setUpKnob (mixKnob, mixNameLabel, mixValueLabel, "Mix", "How much the lanes affect the sound.");
    setUpKnob (swingKnob, swingNameLabel, swingValueLabel, "Swing", "Delay every other step.");

    mixAttachment = attach (ParameterIds::globalVolume, mixKnob);
    swingAttachment = attach (ParameterIds::swing, swingKnob);

    // Fills the labels even if attaching changed no knob value and so sent no callback.
    updateValueLabels();
}

GlobalBlock::~GlobalBlock()
{
    // The knobs must let go of the look and feel before it is destroyed, and
    // the attachments before the knobs they bind.
    mixKnob.setLookAndFeel (nullptr);
    swingKnob.setLookAndFeel (nullptr);
    swingAttachment.reset();
    mixAttachment.reset();
}

void GlobalBlock::applyThemeColours()
{
    lookAndFeel.applyTheme();
    const auto textColour = Theme::getPalette()[Theme::Palette::text].withAlpha ((juce::uint8) 0xe6);
    // Labels keep the colour they are given, so a theme change has to be pushed into them; paint()
    // reads the palette afresh.
    for (auto* label : { &mixNameLabel, &mixValueLabel, &swingNameLabel, &swingValueLabel })
        label->setColour (juce::Label::textColourId, textColour);
    repaint();
}

void GlobalBlock::setUpKnob (juce::Slider& knob, juce::Label& nameLabel, juce::Label& valueLabel,
                             const juce::String& name, const juce::String& tooltip)
{
    Theme::Manager::getInstance();
    const auto textColour = Theme::getPalette()[Theme::Palette::text].withAlpha ((juce::uint8) 0xe6);

    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    knob.setLookAndFeel (&lookAndFeel);
    knob.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    knob.setMouseDragSensitivity (300);
    knob.setTooltip (tooltip);
    knob.onValueChange = [this] { updateValueLabels(); };
    addAndMakeVisible (knob);

    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setColour (juce::Label::textColourId, textColour);
    nameLabel.setFont (Theme::getFont (13.0f, false));
    addAndMakeVisible (nameLabel);

    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setColour (juce::Label::textColourId, textColour);
    valueLabel.setFont (Theme::getFont (10.0f, false));
    addAndMakeVisible (valueLabel);
}

std::unique_ptr<juce::SliderParameterAttachment> GlobalBlock::attach (const char* parameterId, juce::Slider& knob)
{
    auto* parameter = processor.getParameterState().getParameter (parameterId);
    // An unknown id yields a null attachment: the knob still turns but drives no parameter.
    if (parameter == nullptr)
        return nullptr;
    return std::make_unique<juce::SliderParameterAttachment> (*parameter, knob, &processor.getUndoManager());
}

juce::String GlobalBlock::mixText (double value)
{
    return juce::String (mixPercent (value)) + "%";
}

juce::String GlobalBlock::swingText (double value)
{
    const int s = swingPercent (value);
    // The sign follows the rounded value: 0.501 rounds to 0 and reads 0%, 0.503 rounds to 1 and
    // reads +1%.
    return (s > 0 ? "+" : "") + juce::String (s) + "%";
}

void GlobalBlock::updateValueLabels()
{
    const int m = mixPercent (mixKnob.getValue());
    if (m != lastMixPercent)
    {
        lastMixPercent = m;
        mixValueLabel.setText (mixText (mixKnob.getValue()), juce::dontSendNotification);
    }

    const int s = swingPercent (swingKnob.getValue());
    // Zero is a real swing value, so a flag marks whether the label has been written yet.
    if (! swingLabelSet || s != lastSwingPercent)
    {
        swingLabelSet = true;
        lastSwingPercent = s;
        swingValueLabel.setText (swingText (swingKnob.getValue()), juce::dontSendNotification);
    }
}

void GlobalBlock::paint (juce::Graphics& g)
{
    Theme::Manager::getInstance();
    g.fillAll (juce::Colour (0x38141414));
    g.setColour (Theme::getPalette()[Theme::Palette::border].withAlpha ((juce::uint8) 0xff));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}

void GlobalBlock::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The row is 136 wide, two columns of 64 with 8 between. A width of 200 puts it at 32; a width
    // of 100 puts it at -18, spilling equally on both sides.
    const int x0 = 8 + (juce::jmax (w - 16, 0) - 136) / 2;
    // The content is 104 tall and starts 8 below y0: a height of 160 gives 20, so the knobs start
    // at 28.
    const int y0 = juce::jmax ((juce::jmax (h - 16, 0) - 104) / 2, 0);

    swingKnob.setBounds (x0, y0 + 8, 64, 64);
    swingNameLabel.setBounds (x0, y0 + 80, 64, 16);
    swingValueLabel.setBounds (x0, y0 + 96, 64, 16);
    mixKnob.setBounds (x0 + 72, y0 + 8, 64, 64);
    mixNameLabel.setBounds (x0 + 72, y0 + 80, 64, 16);
    mixValueLabel.setBounds (x0 + 72, y0 + 96, 64, 16);
}
