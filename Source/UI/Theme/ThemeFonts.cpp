#include "UI/Theme/ThemeFonts.h"

#include "BinaryData.h"
#include "UI/Theme/FallbackTypeface.h"

namespace Theme
{
namespace
{
    // The two embedded faces, made on the first request. JUCE deletes them when
    // it shuts down (the plug-in's module unloads, a test's initialiser ends),
    // so their glyph caches are gone before the leak checks at exit.
    class EmbeddedFaces : private juce::DeletedAtShutdown
    {
    public:
        EmbeddedFaces()
            : regular (FallbackTypeface::create (BinaryData::JetBrainsMonoRegular_ttf,
                                                 (size_t) BinaryData::JetBrainsMonoRegular_ttfSize, false)),
              bold (FallbackTypeface::create (BinaryData::JetBrainsMonoBold_ttf,
                                              (size_t) BinaryData::JetBrainsMonoBold_ttfSize, true))
        {
        }

        ~EmbeddedFaces() override { clearSingletonInstance(); }

        const juce::Typeface::Ptr regular, bold;

        JUCE_DECLARE_SINGLETON (EmbeddedFaces, false)
    };

    JUCE_IMPLEMENT_SINGLETON (EmbeddedFaces)
}

juce::Font getFont (float height, bool bold)
{
    const auto* faces = EmbeddedFaces::getInstance();
    if (const auto& face = bold ? faces->bold : faces->regular; face != nullptr)
        return juce::Font (face).withHeight (height);

    // The system refused the embedded data: resolve the family through the font list.
    return juce::Font ("JetBrains Mono", height, bold ? juce::Font::bold : juce::Font::plain);
}
}
