/*
 * Allows one check at a time through two flags and takes the result through a weak reference, so a
 * late result finds null once the checker has gone.
 */
#include "Network/UpdateChecker.h"

UpdateChecker::UpdateChecker (UpdateSource sourceToUse)
    : source (std::move (sourceToUse))
{
}

UpdateChecker::~UpdateChecker() = default;

void UpdateChecker::start (NetworkJobPool& pool, const juce::String& currentVersion)
{
    const auto version = currentVersion.trim();

    if (running || done || version.isEmpty())
        return;

    // Set before the job is queued, so a second start does nothing until apply clears it.
    running = true;
    runUpdateCheckJob (pool, source, version, [weak = juce::WeakReference<UpdateChecker> (this)] (const UpdateCheckResult& result)
    {
        if (auto* checker = weak.get())
            checker->apply (result);
    });
}

void UpdateChecker::apply (const UpdateCheckResult& result)
{
    running = false;
    done = result.manifest.ok;

    if (done)
    {
        available = result.available;
        downloadUrl = result.link;
    }

    // Called last, so the callback reads the new state.
    if (onFinished)
        onFinished();
}
