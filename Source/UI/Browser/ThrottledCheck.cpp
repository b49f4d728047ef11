/*
 * Spaces out a check: request posts an async update, which runs the check or starts a timer for
 * the rest of the interval, and pending merges the requests in between.
 */
#include "UI/Browser/ThrottledCheck.h"

#include <cmath>
#include <utility>

ThrottledCheck::ThrottledCheck (std::function<void()> checkToRun, double interval)
    : check (std::move (checkToRun)), minimumIntervalMs (interval)
{
}

ThrottledCheck::~ThrottledCheck()
{
    cancelPendingUpdate();
    stopTimer();
}

void ThrottledCheck::request()
{
    if (pending)
        return;

    pending = true;
    triggerAsyncUpdate();
}

void ThrottledCheck::handleAsyncUpdate()
{
    if (! pending || isTimerRunning())
        return;

    // With an interval of 100 ms and a last run 30 ms ago, the timer waits 70 ms.
    const double wait = hasRun ? minimumIntervalMs - (juce::Time::getMillisecondCounterHiRes() - lastRunMs) : 0.0;
    if (wait <= 0.0)
        run();
    else
        startTimer (juce::jmax (1, (int) std::ceil (wait)));
}

void ThrottledCheck::timerCallback()
{
    stopTimer();
    if (pending)
        run();
}

void ThrottledCheck::run()
{
    // Cleared before the check is called, so a request made from inside it is kept for another
    // run.
    pending = false;
    hasRun = true;
    lastRunMs = juce::Time::getMillisecondCounterHiRes();
    if (check != nullptr)
        check();
}
