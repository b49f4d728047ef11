#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Calls back at a chosen rate while a component shows in a window.
//
// From `minBlankRateHz` up, frames come on the vertical blanks of the window.
// JUCE's window wakes the message thread on every blank to paint; a frame
// taken on one of those wakes needs no wake of its own, where a timer would
// add a message, and a wake of JUCE's timer thread, per frame. What a frame
// repaints is painted on the same blank. Frames keep to a schedule at the
// rate: each is taken on the first blank no more than `marginMs` before its
// time. Where the blanks do not divide the period the intervals vary (30 Hz
// on blanks every 16 ms: mostly 32 ms, now and then 48) and still average the
// rate.
//
// Below it a timer calls back. A window whose blanks no one follows rests
// while it has nothing to paint, and a slow timer wakes the message thread
// far less often than the blanks it would otherwise keep going.
//
// Without a window there are no frames.
class FramePacer : private juce::Timer
{
public:
    static constexpr double marginMs = 5.0;
    static constexpr int minBlankRateHz = 20;

    explicit FramePacer (std::function<void()> onFrame);

    // Frames follow `owner`'s window from now until stop().
    void start (juce::Component& owner, int hz);
    void stop();

    // The next frame comes one new period after the last.
    void setRateHz (int hz);

    // Whether frames follow the window's blanks rather than the timer.
    bool isOnBlanks() const noexcept { return onBlanks; }

    // Whether `intervalMs` has passed between `lastMs` and `nowMs`, give or
    // take the margin of a frame's time.
    static bool hasElapsed (double lastMs, double nowMs, double intervalMs) noexcept;

private:
    void follow();
    void blank();
    void timerCallback() override;
    void frame (double nowMs);
    double periodMs() const noexcept { return 1000.0 / rateHz; }

    std::function<void()> onFrame;
    juce::Component::SafePointer<juce::Component> owner;
    int rateHz = 1;
    bool onBlanks = false;
    double lastFrameMs = 0.0, nextFrameMs = 0.0;
    juce::VBlankAttachment attachment;
};
