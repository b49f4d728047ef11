/*
 * Picks the application-data folder by trying sources in a fixed order, afresh on each call. The
 * override is shared by the whole process, so reads and writes of it take the mutex.
 */
#include "Platform/DataFolder.h"

#include "Platform/SystemText.h"

#include <mutex>

namespace Platform
{
    namespace
    {
        std::mutex overrideMutex;
        juce::File overrideFolder;
    }

    juce::File getRoamingAppDataFolder()
    {
        {
            const std::lock_guard<std::mutex> guard (overrideMutex);
            if (overrideFolder != juce::File())
                return overrideFolder;
        }

        const auto redirected = environmentValue (dataRootEnvironmentVariable);
        // An unset variable arrives as an empty string, so it falls through to the next source
        // just as a relative path does.
        if (juce::File::isAbsolutePath (redirected))
            return juce::File (redirected);

        const auto xdg = environmentValue ("XDG_CONFIG_HOME");
        if (juce::File::isAbsolutePath (xdg))
            return juce::File (xdg);

        const auto home = environmentValue ("HOME");
        if (juce::File::isAbsolutePath (home))
            return juce::File (home).getChildFile (".config");

        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    }

    void setRoamingFolderOverride (const juce::File& folder)
    {
        const std::lock_guard<std::mutex> guard (overrideMutex);
        overrideFolder = folder;
    }
}
