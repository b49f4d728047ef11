#include "Platform/AtomicFileWrite.h"

namespace Platform
{
    namespace
    {
        // A short name, so that a target whose name is near the file-system limit
        // still gets a temporary sibling.
        juce::File createTemporarySibling (const juce::File& target)
        {
            const auto folder = target.getParentDirectory();

            for (int attempt = 0; attempt < 16; ++attempt)
            {
                const auto name = ".trellum-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp";
                const auto candidate = folder.getChildFile (name);

                if (! candidate.exists() && candidate.create().wasOk())
                    return candidate;
            }

            return {};
        }
    }

    bool writeFileAtomically (const juce::File& target, const void* data, size_t numBytes)
    {
        if (target == juce::File() || target.isDirectory())
            return false;

        const auto temporary = createTemporarySibling (target);
        if (temporary == juce::File())
            return false;

        bool written = false;
        {
            juce::FileOutputStream out (temporary);

            if (out.openedOk() && out.setPosition (0) && out.truncate().wasOk())
            {
                written = (numBytes == 0 || out.write (data, numBytes));
                out.flush();
                written = written && out.getStatus().wasOk();
            }
        }

        if (written && temporary.getSize() == (juce::int64) numBytes && temporary.replaceFileIn (target))
            return true;

        temporary.deleteFile();
        return false;
    }

    bool writeFileAtomically (const juce::File& target, const juce::String& text)
    {
        const auto* utf8 = text.toRawUTF8();
        return writeFileAtomically (target, utf8, text.getNumBytesAsUTF8());
    }
}
