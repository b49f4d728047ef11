#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace Theme
{
// A typeface made from embedded font data that draws each character the
// embedded face lacks (CJK, Arabic, Hebrew, emoji) with a system font that has
// it, as fontconfig finds one; a typeface made from data alone has no such
// fallback in JUCE 7, and those characters drew as boxes. What the embedded
// face covers it draws itself, kerning included.
//
// Which face draws a character is looked up once per character; a text the
// embedded face covers whole goes to it in one call.
class FallbackTypeface final : public juce::Typeface
{
public:
    // Null when the system refuses the data. `data` must outlive the typeface.
    static juce::Typeface::Ptr create (const void* data, size_t size, bool bold);

    ~FallbackTypeface() override;

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;

private:
    class Coverage;

    FallbackTypeface (juce::Typeface::Ptr embedded, std::unique_ptr<Coverage> coverage, bool bold);

    // The face that draws `character`: 0 the embedded one, n > 0 fallbacks[n - 1].
    int faceFor (juce::juce_wchar character);
    bool embeddedDrawsAll (const juce::String& text);
    int findFallbackFor (juce::juce_wchar character);
    juce::Typeface::Ptr face (int index) const;

    // A fallback's glyph numbers carry its face in the bits above Unicode's range.
    static int encode (int faceIndex, int glyph) noexcept;
    static int faceOf (int glyphNumber) noexcept;
    static int glyphOf (int glyphNumber) noexcept;

    const juce::Typeface::Ptr embedded;
    const std::unique_ptr<Coverage> coverage;
    const bool bold;

    juce::CriticalSection lock;
    std::vector<juce::Typeface::Ptr> fallbacks;
    juce::StringArray fallbackFamilies;
    std::unordered_map<juce::juce_wchar, int> faceOfCharacter;

    JUCE_DECLARE_NON_COPYABLE (FallbackTypeface)
};
}
