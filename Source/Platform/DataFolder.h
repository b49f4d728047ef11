#pragma once

#include <juce_core/juce_core.h>

// Stands in for the roaming application-data folder of the desktop shell.
namespace Platform
{
    // Name of the environment variable that redirects the folder for whole-process
    // runs (the test host, the plug-in loaded by it).
    inline constexpr const char* dataRootEnvironmentVariable = "TRELLUM_DATA_ROOT";

    // $TRELLUM_DATA_ROOT when set, else $XDG_CONFIG_HOME when it is an absolute path,
    // else $HOME/.config. A test override set with setRoamingFolderOverride wins.
    juce::File getRoamingAppDataFolder();

    // For unit tests: a non-default File redirects the folder, File() restores it.
    void setRoamingFolderOverride (const juce::File& folder);
}
