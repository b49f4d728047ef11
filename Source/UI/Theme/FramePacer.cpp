/*
 * Turns vertical blanks or timer ticks into calls of onFrame. Every change of owner or rate ends
 * in follow, which picks one source and silences the other. Both sources lead to frame, which
 * moves the shared schedule on before it calls back.
 */
#include "UI/Theme/FramePacer.h"

#include <utility>

FramePacer::FramePacer (std::function<void()> callback) : onFrame (std::move (callback)) {}

void FramePacer::start (juce::Component& component, int hz)
{
    stop();
    owner = &component;
    setRateHz (hz);
}

void FramePacer::stop()
{
    owner = nullptr;
    follow();
}

void FramePacer::setRateHz (int hz)
{
    rateHz = juce::jmax (1, hz);
    // lastFrameMs survives stop, so after a long pause this time is already past and the first
    // blank takes a frame.
    nextFrameMs = lastFrameMs + periodMs();
    follow();
}

bool FramePacer::hasElapsed (double lastMs, double nowMs, double intervalMs) noexcept
{
    return nowMs - lastMs >= intervalMs - marginMs;
}

void FramePacer::follow()
{
    const auto blanks = owner != nullptr && rateHz >= minBlankRateHz;
    // The attachment is replaced only when the source changes; start calls stop first, so a new
    // owner still gets its own.
    if (blanks != std::exchange (onBlanks, blanks))
        attachment = blanks ? juce::VBlankAttachment (owner.getComponent(), [this] { blank(); }) : juce::VBlankAttachment();

    if (owner != nullptr && ! blanks)
        startTimerHz (rateHz);
    else
        stopTimer();
}

void FramePacer::blank()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (now >= nextFrameMs - marginMs)
        frame (now);
}

void FramePacer::timerCallback()
{
    if (owner != nullptr && owner->getPeer() != nullptr)
        frame (juce::Time::getMillisecondCounterHiRes());
}

void FramePacer::frame (double now)
{
    lastFrameMs = now;
    // Counted from the due time, not from now: at 30 Hz a frame due at 100 ms but taken at 96 puts
    // the next at 133.3, not 129.3.
    nextFrameMs += periodMs();
    // After a gap of more than a period (no window, a stall) the schedule
    // starts again from here rather than catching up in a burst.
    if (nextFrameMs < now)
        nextFrameMs = now + periodMs();
    onFrame();
}
