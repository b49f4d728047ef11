#pragma once

#include "UI/Theme/DebugRectProvider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class TrellumAudioProcessor;

// The square power button bound to the latency-compensated global bypass. It
// is its own component so the editor can keep it usable above the scrim.
class BypassBlock : public juce::Component
{
public:
    class VerticalBypassButton : public juce::Button,
                                 public DebugRectProvider
    {
    public:
        VerticalBypassButton();

        // The 9x9 icon square, centred in the inner area.
        juce::Rectangle<float> getIconArea() const;

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
        void getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const override;
    };

    explicit BypassBlock (TrellumAudioProcessor& processor);
    ~BypassBlock() override;

    VerticalBypassButton& getButton() noexcept { return bypassButton; }

    void resized() override;

private:
    TrellumAudioProcessor& processor;
    VerticalBypassButton bypassButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassBlock)
};
