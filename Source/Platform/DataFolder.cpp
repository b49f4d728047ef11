#include "Platform/DataFolder.h"

#include "Platform/SystemText.h"

#include <mutex>

#if ! JUCE_WINDOWS
 #include <pwd.h>
 #include <unistd.h>
#endif

namespace Platform
{
    namespace
    {
        std::mutex overrideMutex;
        juce::File overrideFolder;

        juce::File homeFolder()
        {
           #if JUCE_WINDOWS
            return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
           #else
            // JUCE's home folder reads $HOME again, unchecked; the account's
            // entry is where it looks next.
            struct passwd entry {};
            struct passwd* found = nullptr;
            char buffer[4096];
            if (::getpwuid_r (::getuid(), &entry, buffer, sizeof (buffer), &found) != 0 || found == nullptr)
                return {};

            const auto home = strictTextFromSystemBytes (found->pw_dir).value_or (juce::String());
            return juce::File::isAbsolutePath (home) ? juce::File (home) : juce::File();
           #endif
        }
    }

    juce::File getRoamingAppDataFolder()
    {
        {
            const std::lock_guard<std::mutex> guard (overrideMutex);
            if (overrideFolder != juce::File())
                return overrideFolder;
        }

        const auto redirected = environmentValue (dataRootEnvironmentVariable);
        if (juce::File::isAbsolutePath (redirected))
            return juce::File (redirected);

        const auto xdg = environmentValue ("XDG_CONFIG_HOME");
        if (juce::File::isAbsolutePath (xdg))
            return juce::File (xdg);

        const auto home = environmentValue ("HOME");
        if (juce::File::isAbsolutePath (home))
            return juce::File (home).getChildFile (".config");

        const auto account = homeFolder();
        return account == juce::File() ? juce::File() : account.getChildFile (".config");
    }

    void setRoamingFolderOverride (const juce::File& folder)
    {
        const std::lock_guard<std::mutex> guard (overrideMutex);
        overrideFolder = folder;
    }
}
