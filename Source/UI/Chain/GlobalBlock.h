#pragma once

#include "UI/Theme/CustomLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class TrellumAudioProcessor;

// The Swing and Mix knobs of the bottom row with their name and value labels.
class GlobalBlock : public juce::Component
{
public:
    explicit GlobalBlock (TrellumAudioProcessor& processor);
    ~GlobalBlock() override;

    // Rewrites the value texts when their whole percentages changed.
    void updateValueLabels();

    // Re-reads the theme into the knobs' look and feel and the four labels.
    void applyThemeColours();

    juce::Slider& getMixKnob() noexcept { return mixKnob; }
    juce::Slider& getSwingKnob() noexcept { return swingKnob; }
    juce::Label& getMixValueLabel() noexcept { return mixValueLabel; }
    juce::Label& getSwingValueLabel() noexcept { return swingValueLabel; }
    bool isMixBound() const noexcept { return mixAttachment != nullptr; }
    bool isSwingBound() const noexcept { return swingAttachment != nullptr; }

    // Percent texts as the labels show them.
    static juce::String mixText (double value);
    static juce::String swingText (double value);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void setUpKnob (juce::Slider& knob, juce::Label& nameLabel, juce::Label& valueLabel, const juce::String& name,
                    const juce::String& tooltip);
    std::unique_ptr<juce::SliderParameterAttachment> attach (const char* parameterId, juce::Slider& knob);

    TrellumAudioProcessor& processor;
    CustomLookAndFeel lookAndFeel;
    juce::Slider mixKnob;
    juce::Label mixNameLabel, mixValueLabel;
    juce::Slider swingKnob;
    juce::Label swingNameLabel, swingValueLabel;
    std::unique_ptr<juce::SliderParameterAttachment> mixAttachment, swingAttachment;
    int lastMixPercent = -1;
    int lastSwingPercent = 0;
    bool swingLabelSet = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalBlock)
};
