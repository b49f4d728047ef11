#include "UI/Theme/FramePacer.h"

FramePacer::FramePacer (std::function<void()> callback) : onFrame (std::move (callback)) {}

void FramePacer::start (juce::Component& owner, int hz)
{
    setRateHz (hz);
    attachment = juce::VBlankAttachment (&owner, [this] { blank(); });
}

void FramePacer::stop()
{
    attachment = juce::VBlankAttachment();
}

void FramePacer::setRateHz (int hz) noexcept
{
    rateHz = juce::jmax (1, hz);
    nextFrameMs = lastFrameMs + periodMs();
}

bool FramePacer::hasElapsed (double lastMs, double nowMs, double intervalMs) noexcept
{
    return nowMs - lastMs >= intervalMs - marginMs;
}

void FramePacer::blank()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (now < nextFrameMs - marginMs)
        return;

    lastFrameMs = now;
    nextFrameMs += periodMs();
    // After a gap of more than a period (no window, a stall) the schedule
    // starts again from here rather than catching up in a burst.
    if (nextFrameMs < now)
        nextFrameMs = now + periodMs();
    onFrame();
}
