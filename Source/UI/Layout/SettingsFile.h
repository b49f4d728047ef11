#pragma once

#include <juce_core/juce_core.h>

// The editor's settings file, settings.json in the data folder: one JSON
// object whose key "tooltips" says whether hover help is shown. Keys written
// by others are kept when the file is rewritten. Message thread only.
namespace SettingsFile
{
    // The data folder, then "settings.json".
    juce::File getFile();

    // "tooltips" of a parsed settings object: a bool as it is; a string is off
    // only when it reads "false" (trimmed, any letter case); anything else, or
    // no such key, is on.
    bool tooltipsFrom (const juce::var& settings);

    // The setting as the user last chose it in this process when that could
    // not be written, else as the file says; on when the file is missing,
    // empty, damaged or cannot be read.
    bool readTooltips();

    // Rewrites the file through a hidden temporary file in its folder (made
    // when missing). A file whose content cannot be read (too large, not
    // UTF-8, nested too deep, a number the parser cannot take), or whose new
    // text would be one the reader refuses, is kept beside a fresh file that
    // holds only this setting (Platform::replaceKeepingOld). When the write
    // fails nothing is reported and the value is kept in memory, so editors
    // opened later in this process still see it. True when the file was written.
    bool writeTooltips (bool enabled);
}
