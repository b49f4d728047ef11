#include "UI/Layout/SettingsFile.h"

#include "Platform/AtomicFileWrite.h"
#include "Platform/RegularFileRead.h"
#include "Platform/SetAsideFile.h"
#include "Presets/PresetFolders.h"
#include "Shared/JsonNesting.h"
#include "Shared/JsonNumbers.h"
#include "Shared/Utf8Text.h"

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

        // Text the reader takes in: an object, or text that is no object
        // (replaced by a fresh one when written). Refused: text that cannot
        // be parsed safely, or more than the reader takes.
        enum class Parsed { object, notAnObject, refused };

        Parsed parseSettings (const juce::String& text, juce::var& object)
        {
            if (text.getNumBytesAsUTF8() > (size_t) maxSettingsBytes || ! isJsonNestingWithin (text, maxSettingsDepth)
                || ! areJsonNumbersWithinRange (text))
                return Parsed::refused;

            if (juce::JSON::parse (text, object).failed() || object.getDynamicObject() == nullptr)
                return Parsed::notAnObject;

            return Parsed::object;
        }

        // The file's object; an empty object when the file is missing, is not
        // a regular file (a pipe there must not hang the editor) or holds text
        // that is no object. Nothing when a file is there whose content cannot
        // be read (too large, not UTF-8, refused by the parser's checks): it
        // must not be merely replaced, or the keys it holds would be lost.
        std::optional<juce::var> readObject (const juce::File& file)
        {
            juce::MemoryBlock data;
            const auto result = file == juce::File() ? Platform::FileReadResult::missing
                                                     : Platform::readRegularFile (file, maxSettingsBytes, data);

            if (result == Platform::FileReadResult::missing || result == Platform::FileReadResult::notRegularFile)
                return juce::var (new juce::DynamicObject());

            if (result != Platform::FileReadResult::ok)
                return std::nullopt;

            const auto text = utf8TextFrom (data);
            if (! text.has_value())
                return std::nullopt;

            juce::var parsed;
            switch (parseSettings (*text, parsed))
            {
                case Parsed::object:      return parsed;
                case Parsed::notAnObject: return juce::var (new juce::DynamicObject());
                case Parsed::refused:     break;
            }

            return std::nullopt;
        }

        // Only text that the reader takes back is written: JSON escapes can
        // make the text longer than the file it was read from.
        std::optional<juce::String> textOf (const juce::var& settings)
        {
            const auto text = juce::JSON::toString (settings, true);
            juce::var check;

            if (parseSettings (text, check) != Parsed::object)
                return std::nullopt;

            return text;
        }

        bool canWriteInto (const juce::File& file)
        {
            return file != juce::File() && file.getParentDirectory().createDirectory().wasOk();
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

        return tooltipsFrom (readObject (getFile()).value_or (juce::var()));
    }

    bool writeTooltips (bool enabled)
    {
        const auto file = getFile();
        auto settings = readObject (file);
        std::optional<juce::String> text;

        if (settings.has_value())
        {
            settings->getDynamicObject()->setProperty (tooltipsKey, enabled);
            text = textOf (*settings);
        }

        auto written = false;

        if (text.has_value())
        {
            written = canWriteInto (file) && Platform::writeFileAtomically (file, *text);
        }
        else if (canWriteInto (file))
        {
            // A file that cannot be read, or not written back as read, is kept
            // beside a fresh one that holds only this choice.
            auto* fresh = new juce::DynamicObject();
            fresh->setProperty (tooltipsKey, enabled);
            written = Platform::replaceKeepingOld (file, juce::JSON::toString (juce::var (fresh), true)) != juce::File();
        }

        if (written)
            unsavedTooltips.reset();
        else
            unsavedTooltips = enabled;

        return written;
    }
}
