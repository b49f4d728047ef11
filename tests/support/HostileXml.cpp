/*
 * Builds preset documents as plain strings whose names share a prefix unique to each call and end
 * in a falling number. One builder loads a single root with attributes, the other derives its
 * element count and padding from the limits in SafeXml.
 */
#include "HostileXml.h"

#include "Presets/SafeXml.h"

#include <atomic>

namespace HostileXml
{
    namespace
    {
        std::string freshPrefix()
        {
            static std::atomic<int> calls { 0 };
            // The underscore keeps calls apart: without it, call 1 with number 11 and call 11 with
            // number 1 would both give "h111".
            return "h" + std::to_string (++calls) + "_";
        }

        std::string rootStart (const std::string& presetId)
        {
            return "<PARAMETERS presetId=\"" + presetId + "\" presetPack=\"User\"";
        }
    }

    std::string rootWithAttributes (const std::string& presetId, int count)
    {
        const auto prefix = freshPrefix();
        auto text = rootStart (presetId);
        for (int i = count; i > 0; --i)
            text += " " + prefix + std::to_string (i) + "=\"\"";
        return text + "/>";
    }

    std::string documentAtTheCaps (const std::string& presetId)
    {
        const auto prefix = freshPrefix();
        constexpr int rootNames = 4; // the element, presetId, presetPack and the padding
        const int perElement = 1 + SafeXml::maxAttributesPerElement;
        // Each element costs its own name plus its attributes. With limits of 9 attributes and 104
        // names, this gives (104 - 4) / 10 = 10 elements.
        const int elements = (SafeXml::maxNamesPerDocument - rootNames) / perElement;

        std::string children;
        int name = elements * perElement;
        for (int e = 0; e < elements; ++e)
        {
            children += "<" + prefix + std::to_string (name--);
            for (int a = 0; a < SafeXml::maxAttributesPerElement; ++a)
                children += " " + prefix + std::to_string (name--) + "=\"\"";
            children += "/>";
        }

        const auto start = rootStart (presetId) + " pad=\"";
        const auto end = "\">" + children + "</PARAMETERS>";
        // The subtraction is unsigned, so the children and root must fit within the byte limit
        // with 16 bytes to spare.
        const auto padding = (size_t) SafeXml::maxDocumentBytes - start.size() - end.size() - 16;
        return start + std::string (padding, 'x') + end;
    }
}
