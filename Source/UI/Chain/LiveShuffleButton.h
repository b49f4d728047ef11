#pragma once

#include "UI/Theme/FramePacer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The square live-shuffle button of the sequencer strip: shows whether live
// shuffle is on and counts down the bars to the next shuffle. It knows no
// processor: its owner answers and acts through the hooks. While the sequencer
// is off it stays enabled but ignores the mouse. The countdown is polled on
// the window's blanks, which wake the message thread anyway, so it costs no
// timer of its own.
class LiveShuffleButton : public juce::Component,
                          public juce::SettableTooltipClient
{
public:
    LiveShuffleButton();

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    void setLiveActive (bool on);
    void setSequencerOn (bool on);

    bool isLiveActive() const noexcept { return liveActive; }
    bool isSequencerOn() const noexcept { return sequencerOn; }
    bool isCountdownRunning() const noexcept { return countdownRunning; }
    int getLastCount() const noexcept { return lastCount; }

    std::function<void()> onRightClick;
    std::function<void()> onClick;
    std::function<int()> getBarsUntilShuffle;
    std::function<juce::String()> getCaption;
    std::function<void (int)> onCountChanged;

private:
    void pollCountdown();
    void updateCountdown();

    bool liveActive = false;
    bool sequencerOn = true;
    int lastCount = 0;
    bool hovered = false;
    bool pressed = false;
    bool countdownRunning = false;
    FramePacer countdown { [this] { pollCountdown(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveShuffleButton)
};
