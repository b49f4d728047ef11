#include "UI/Theme/ThemeFonts.h"

#include "BinaryData.h"

namespace Theme
{
juce::Font getFont (float height, bool bold)
{
    // Both statics are made on the first call, whichever face it asks for.
    static const juce::Typeface::Ptr regularFace = juce::Typeface::createSystemTypefaceFor (
        BinaryData::JetBrainsMonoRegular_ttf, (size_t) BinaryData::JetBrainsMonoRegular_ttfSize);
    static const juce::Typeface::Ptr boldFace = juce::Typeface::createSystemTypefaceFor (
        BinaryData::JetBrainsMonoBold_ttf, (size_t) BinaryData::JetBrainsMonoBold_ttfSize);

    if (const auto& face = bold ? boldFace : regularFace; face != nullptr)
        return juce::Font (face).withHeight (height);

    // The system refused the embedded data: resolve the family through the font list.
    return juce::Font ("JetBrains Mono", height, bold ? juce::Font::bold : juce::Font::plain);
}
}
