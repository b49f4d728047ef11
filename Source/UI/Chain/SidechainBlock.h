#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class TrellumAudioProcessor;

// The ducking panel of the bottom row: "SC" and "Limiter" toggles, the ducking
// amount bar and the four-rate selector, all bound to host parameters, plus a
// reserved corner where the editor places the bypass button.
class SidechainBlock : public juce::Component
{
public:
    // Reports drag values; the owner's parameter callback sets what it shows.
    class AmountBar : public juce::Component,
                      public juce::SettableTooltipClient
    {
    public:
        std::function<void (float)> onValueChange;
        std::function<void()> onDragStart;
        std::function<void()> onDragEnd;

        AmountBar();

        void setValue (float newValue);
        float getValue() const noexcept { return value; }
        bool isDragging() const noexcept { return dragging; }

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void enablementChanged() override;
        void paint (juce::Graphics& g) override;

    private:
        void reportValueAt (float x);

        float value = 1.0f;
        bool dragging = false;
    };

    // A grid of text cells that reports a click on a cell other than the
    // selected one; the owner decides what becomes selected.
    class VerticalSegmentedSelector : public juce::Component,
                                      public juce::SettableTooltipClient
    {
    public:
        std::function<void (int)> onChange;

        void setItems (const juce::StringArray& newItems);
        void updateColumns();
        void setSelectedIndex (int index);

        int getSelectedIndex() const noexcept { return selectedIndex; }
        int getHoveredIndex() const noexcept { return hoveredIndex; }
        int getPressedIndex() const noexcept { return pressedIndex; }
        int getColumns() const noexcept { return columns; }
        juce::Rectangle<float> getCellBounds (int index) const;
        int indexAt (juce::Point<float> point) const;

        void mouseMove (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override { mouseMove (e); }
        void mouseUp (const juce::MouseEvent& e) override;
        void visibilityChanged() override;
        void enablementChanged() override;
        void paint (juce::Graphics& g) override;

    private:
        void clearHoverAndPress();

        juce::StringArray items;
        int columns = 1;
        int selectedIndex = -1;
        int hoveredIndex = -1;
        int pressedIndex = -1;
    };

    explicit SidechainBlock (TrellumAudioProcessor& processor);
    ~SidechainBlock() override;

    void setRateIndex (int index, bool notify);
    void refreshEnabledLook (bool on);

    // Where the editor places the bypass button, in this block's coordinates.
    juce::Rectangle<int> getBypassSlot() const noexcept { return bypassSlot; }
    juce::Rectangle<int> getPanelBounds() const noexcept { return panelBounds; }

    juce::TextButton& getScButton() noexcept { return scButton; }
    juce::TextButton& getLimiterButton() noexcept { return limiterButton; }
    AmountBar& getAmountBar() noexcept { return amountBar; }
    VerticalSegmentedSelector& getRateSelector() noexcept { return rateSelector; }
    int getRateIndex() const noexcept { return rateIndex; }

    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    TrellumAudioProcessor& processor;
    juce::TextButton scButton { "SC" };
    AmountBar amountBar;
    VerticalSegmentedSelector rateSelector;
    juce::TextButton limiterButton { "Limiter" };
    juce::Rectangle<int> panelBounds;
    juce::Rectangle<int> bypassSlot;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> enabledButtonAttachment;
    std::unique_ptr<juce::ParameterAttachment> enabledAttachment;
    std::unique_ptr<juce::ParameterAttachment> rateAttachment;
    std::unique_ptr<juce::ParameterAttachment> amountAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> limiterButtonAttachment;
    int rateIndex = 2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidechainBlock)
};
