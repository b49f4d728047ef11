#include "UI/Layout/SettingsFile.h"

#include "Platform/AtomicFileWrite.h"
#include "Platform/RegularFileRead.h"
#include "Presets/PresetFolders.h"
#include "Shared/JsonNesting.h"

#include <optional>

namespace SettingsFile
{
    namespace
    {
        constexpr const char* tooltipsKey = "tooltips";
        constexpr int maxSettingsDepth = 64;
        constexpr juce::int64 maxSettingsBytes = 64 * 1024;

        // A value chosen by the user that could not be written.
        std::optional<bool> unsavedTooltips;

        // The file's object, or an empty object when the file is missing, is
        // not a regular file (a pipe there must not hang the editor), is too
        // large or holds something else.
        juce::var readObject (const juce::File& file)
        {
            juce::MemoryBlock data;
            if (file != juce::File() && Platform::readRegularFile (file, maxSettingsBytes, data) == Platform::FileReadResult::ok)
            {
                const auto text = data.toString();
                juce::var parsed;

                if (isJsonNestingWithin (text, maxSettingsDepth) && juce::JSON::parse (text, parsed).wasOk()
                    && parsed.getDynamicObject() != nullptr)
                    return parsed;
            }

            return new juce::DynamicObject();
        }
    }

    juce::File getFile()
    {
        return childFileInside (getDataFolder(), "settings.json");
    }

    bool tooltipsFrom (const juce::var& settings)
    {
        const auto* object = settings.getDynamicObject();
        if (object == nullptr || ! object->hasProperty (tooltipsKey))
            return true;

        const auto value = object->getProperty (tooltipsKey);

        if (value.isBool())
            return (bool) value;

        if (value.isString())
            return ! value.toString().trim().equalsIgnoreCase ("false");

        return true;
    }

    bool readTooltips()
    {
        if (unsavedTooltips.has_value())
            return *unsavedTooltips;

        return tooltipsFrom (readObject (getFile()));
    }

    bool writeTooltips (bool enabled)
    {
        const auto file = getFile();
        auto settings = readObject (file);
        settings.getDynamicObject()->setProperty (tooltipsKey, enabled);

        const auto written = file != juce::File()
                          && file.getParentDirectory().createDirectory().wasOk()
                          && Platform::writeFileAtomically (file, juce::JSON::toString (settings, true));

        if (written)
            unsavedTooltips.reset();
        else
            unsavedTooltips = enabled;

        return written;
    }
}
