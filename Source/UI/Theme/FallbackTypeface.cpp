/*
 * Lays out and draws text with an embedded typeface, and borrows system fonts for the characters
 * it lacks. faceFor maps a character to a face number: 0 is the embedded face, and 1 upwards are
 * fallbacks in the order they were loaded. getGlyphPositions splits the text into runs of one face
 * and packs the face number into the glyph numbers it returns; the outline and edge table calls
 * unpack it to find the face again. Fallbacks are loaded when a character first needs one, and the
 * lock guards their list and the remembered answers.
 */
#include "UI/Theme/FallbackTypeface.h"

#include <fontconfig/fontconfig.h>
#include <fontconfig/fcfreetype.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstring>
#include <utility>

namespace Theme
{
namespace
{
    // Unicode ends below bit 21; a glyph number's bits above hold its face.
    constexpr int glyphBits = 21;
    // The low 21 bits, 0x1fffff. The highest face number, 32, shifted by 21 is 2 to the power of
    // 26, which still fits an int.
    constexpr int glyphMask = (1 << glyphBits) - 1;
    constexpr size_t maxFallbacks = 32;

    struct SystemFace
    {
        juce::String family, style, file;
        FcCharSet* characters; // owned by the caller once taken
    };

    // Fontconfig's texts are UTF-8, but a file name need not be.
    juce::String fromFontconfig (const FcChar8* text)
    {
        // Null and invalid UTF-8 both become an empty string; loadFace takes an empty file name to
        // mean that there is no file to read.
        if (text == nullptr)
            return {};
        const auto* chars = reinterpret_cast<const char*> (text);
        const auto length = (int) std::strlen (chars);
        return juce::CharPointer_UTF8::isValidString (chars, length) ? juce::String::fromUTF8 (chars, length) : juce::String();
    }

    // Outline fonts that have `character`, best first, as fontconfig sorts them for a
    // monospaced font of the weight. Bitmap-only fonts (colour emoji) are left out:
    // JUCE draws outlines only.
    std::vector<SystemFace> systemFacesWith (juce::juce_wchar character, bool bold)
    {
        std::vector<SystemFace> found;
        auto* pattern = FcPatternCreate();
        auto* wanted = FcCharSetCreate();
        // One of the two may have been created, so each is released on its own.
        if (pattern == nullptr || wanted == nullptr)
        {
            if (pattern != nullptr)
                FcPatternDestroy (pattern);
            if (wanted != nullptr)
                FcCharSetDestroy (wanted);
            return found;
        }

        FcCharSetAddChar (wanted, (FcChar32) character);
        FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> ("monospace"));
        FcPatternAddInteger (pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddCharSet (pattern, FC_CHARSET, wanted);
        // Fontconfig expects both substitutions, in this order, before a sort: first the
        // configured rules, then defaults for what is still unset.
        FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute (pattern);

        FcResult result = FcResultNoMatch;
        // FcFalse keeps the full list. Trimming would drop fonts that add no new characters, and
        // so might lose an outline font that sorts after a bitmap font with the same coverage.
        if (auto* fonts = FcFontSort (nullptr, pattern, FcFalse, nullptr, &result))
        {
            // Up to four candidates, so that another can be tried when the first does not load.
            for (int i = 0; i < fonts->nfont && found.size() < 4; ++i)
            {
                auto* font = fonts->fonts[i];
                FcCharSet* characters = nullptr;
                FcChar8* family = nullptr;
                FcChar8* style = nullptr;
                FcChar8* file = nullptr;
                FcBool outline = FcFalse;
                // The sort is by closeness and does not promise the character, so each font is
                // checked for it.
                if (FcPatternGetCharSet (font, FC_CHARSET, 0, &characters) == FcResultMatch
                    && FcCharSetHasChar (characters, (FcChar32) character)
                    && FcPatternGetBool (font, FC_OUTLINE, 0, &outline) == FcResultMatch && outline
                    && FcPatternGetString (font, FC_FAMILY, 0, &family) == FcResultMatch)
                {
                    FcPatternGetString (font, FC_STYLE, 0, &style);
                    FcPatternGetString (font, FC_FILE, 0, &file);
                    // The texts and the character set belong to the pattern, so they are copied
                    // before the font set is destroyed. FcCharSetCopy takes a reference, which
                    // FcCharSetDestroy must later give back.
                    found.push_back ({ fromFontconfig (family), fromFontconfig (style), fromFontconfig (file), FcCharSetCopy (characters) });
                }
            }
            FcFontSetDestroy (fonts);
        }

        FcCharSetDestroy (wanted);
        FcPatternDestroy (pattern);
        return found;
    }
}

// Which characters each face has: the embedded face through FreeType, the
// fallbacks through their character sets; and the loading of a fallback.
class FallbackTypeface::Coverage
{
public:
    // FreeType reads a memory face in place without copying, so the data has to outlive the
    // returned object. On failure the half-built object is destroyed, which the null checks in the
    // destructor allow for.
    static std::unique_ptr<Coverage> create (const void* data, size_t size)
    {
        std::unique_ptr<Coverage> coverage (new Coverage());
        if (FT_Init_FreeType (&coverage->library) != 0)
            return nullptr;
        if (FT_New_Memory_Face (coverage->library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &coverage->face) != 0)
            return nullptr;
        // Filled once and then just read, so faceFor can answer for ASCII without the lock and
        // without calling into FreeType.
        for (juce::juce_wchar c = 0; c < (juce::juce_wchar) coverage->ascii.size(); ++c)
            coverage->ascii[(size_t) c] = c < 0x20 || FT_Get_Char_Index (coverage->face, (FT_ULong) c) != 0;
        return coverage;
    }

    ~Coverage()
    {
        for (auto* characters : fallbackCharacters)
            FcCharSetDestroy (characters);
        // The face goes before the library: FT_Done_FreeType frees the faces it still holds, and
        // releasing one after that would be a second free.
        if (face != nullptr)
            FT_Done_Face (face);
        if (library != nullptr)
            FT_Done_FreeType (library);
    }

    // Control characters stay with the embedded face, which draws nothing for them.
    bool embeddedHas (juce::juce_wchar c) const
    {
        if (c < (juce::juce_wchar) ascii.size())
            return ascii[(size_t) c];
        return FT_Get_Char_Index (face, (FT_ULong) c) != 0;
    }

    // The index counts from 0 here, one less than the face number.
    bool fallbackHas (size_t index, juce::juce_wchar c) const
    {
        return FcCharSetHasChar (fallbackCharacters[index], (FcChar32) c) != FcFalse;
    }

    // Takes the character set.
    void addFallback (FcCharSet* characters) { fallbackCharacters.push_back (characters); }

    // JUCE finds a face by name in its own list of the system's fonts, which holds no font
    // collections (.ttc, as most CJK fonts come); such a face is read from its file, whose
    // first face JUCE takes, and the character set becomes that face's.
    juce::Typeface::Ptr loadFace (SystemFace& candidate, juce::juce_wchar character) const
    {
        auto named = juce::Typeface::createSystemTypefaceFor (juce::Font (candidate.family, candidate.style, 12.0f));
        // A typeface without a name counts as not found, and the search goes on in the font file.
        if (named != nullptr && named->getName().isNotEmpty())
            return named;

        juce::MemoryBlock data;
        if (candidate.file.isEmpty() || ! juce::File (candidate.file).loadFileAsData (data))
            return nullptr;
        auto* characters = charactersOfFirstFace (data);
        // Fontconfig may have meant a later face of the collection, so the first one has to prove
        // that it has the character.
        if (characters == nullptr || ! FcCharSetHasChar (characters, (FcChar32) character))
        {
            if (characters != nullptr)
                FcCharSetDestroy (characters);
            return nullptr;
        }
        auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        if (typeface == nullptr)
        {
            FcCharSetDestroy (characters);
            return nullptr;
        }
        // The candidate gets the first face's set and its former one is released, so it still owns
        // exactly one.
        FcCharSetDestroy (std::exchange (candidate.characters, characters));
        return typeface;
    }

    // The characters of the first face in a font file's data; null when FreeType cannot read it.
    FcCharSet* charactersOfFirstFace (const juce::MemoryBlock& data) const
    {
        FT_Face first = nullptr;
        if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data.getData()), (FT_Long) data.getSize(), 0, &first) != 0)
            return nullptr;
        auto* characters = FcFreeTypeCharSet (first, nullptr);
        FT_Done_Face (first);
        return characters;
    }

private:
    Coverage() = default;

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::array<bool, 128> ascii {};
    std::vector<FcCharSet*> fallbackCharacters;
};

// Null when JUCE cannot load the data. If just the coverage fails, the plain embedded typeface is
// returned, and text is drawn without these fallbacks.
juce::Typeface::Ptr FallbackTypeface::create (const void* data, size_t size, bool bold)
{
    auto embedded = juce::Typeface::createSystemTypefaceFor (data, size);
    if (embedded == nullptr)
        return nullptr;
    auto coverage = Coverage::create (data, size);
    if (coverage == nullptr)
        return embedded;
    return juce::Typeface::Ptr (new FallbackTypeface (embedded, std::move (coverage), bold));
}

FallbackTypeface::FallbackTypeface (juce::Typeface::Ptr e, std::unique_ptr<Coverage> c, bool isBold)
    : juce::Typeface (e->getName(), e->getStyle()), embedded (e), coverage (std::move (c)), bold (isBold)
{
}

// Defined here because Coverage is a complete type in this file, which the unique_ptr needs to
// delete it.
FallbackTypeface::~FallbackTypeface() = default;

// The metrics come from the embedded face, so a fallback character does not change the line
// height.
float FallbackTypeface::getAscent() const { return embedded->getAscent(); }
float FallbackTypeface::getDescent() const { return embedded->getDescent(); }
float FallbackTypeface::getHeightToPointsFactor() const { return embedded->getHeightToPointsFactor(); }

// Face 2 and glyph 65 give 2 * 2097152 + 65 = 4194369. Face 0 leaves the glyph number as it is, so
// glyphs that come straight from the embedded face need no encoding.
int FallbackTypeface::encode (int faceIndex, int glyph) noexcept { return (faceIndex << glyphBits) | (glyph & glyphMask); }
int FallbackTypeface::faceOf (int glyphNumber) noexcept { return glyphNumber >> glyphBits; }
int FallbackTypeface::glyphOf (int glyphNumber) noexcept { return glyphNumber & glyphMask; }

juce::Typeface::Ptr FallbackTypeface::face (int index) const
{
    const juce::ScopedLock sl (lock);
    // An unknown number also gives the embedded face. The returned pointer holds its own
    // reference, so it can be used after the lock is released.
    return index > 0 && (size_t) index <= fallbacks.size() ? fallbacks[(size_t) index - 1] : embedded;
}

// The answer for a character stays the same once given, which the run splitting in
// getGlyphPositions relies on.
int FallbackTypeface::faceFor (juce::juce_wchar character)
{
    if (character < 0x80 && coverage->embeddedHas (character))
        return 0;

    const juce::ScopedLock sl (lock);
    if (const auto known = faceOfCharacter.find (character); known != faceOfCharacter.end())
        return known->second;

    const auto index = coverage->embeddedHas (character) ? 0 : findFallbackFor (character);
    // A 0 is remembered too, so a character that no font has costs one fontconfig search, not one
    // for each drawing.
    faceOfCharacter.emplace (character, index);
    return index;
}

// Called with the lock held. 0 (the embedded face's box) when no font has the character.
int FallbackTypeface::findFallbackFor (juce::juce_wchar character)
{
    // Loaded fallbacks are asked first, which saves a search and keeps the number of fonts low.
    for (size_t i = 0; i < fallbacks.size(); ++i)
        if (coverage->fallbackHas (i, character))
            return (int) i + 1;

    auto index = 0;
    // The loop runs on after a success, because the remaining candidates' character sets still
    // have to be released.
    for (auto& candidate : systemFacesWith (character, bold))
    {
        // A family already loaded lacks this character (its face may not be the one fontconfig means).
        if (index == 0 && fallbacks.size() < maxFallbacks && ! fallbackFamilies.contains (candidate.family))
        {
            if (auto typeface = coverage->loadFace (candidate, character))
            {
                // The typeface and its character set are appended together, so both lists share
                // one index. The exchange hands over the set and leaves null, so the release below
                // skips it.
                fallbacks.push_back (typeface);
                fallbackFamilies.add (candidate.family);
                coverage->addFallback (std::exchange (candidate.characters, nullptr));
                index = (int) fallbacks.size();
            }
        }
        if (candidate.characters != nullptr)
            FcCharSetDestroy (candidate.characters);
    }
    return index;
}

bool FallbackTypeface::embeddedDrawsAll (const juce::String& text)
{
    for (auto c = text.getCharPointer(); ! c.isEmpty();)
        if (faceFor (c.getAndAdvance()) != 0)
            return false;
    return true;
}

void FallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    // The usual case, and also that of an empty text: the embedded face lays out the whole string
    // in one go.
    if (embeddedDrawsAll (text))
    {
        embedded->getGlyphPositions (text, glyphs, xOffsets);
        return;
    }

    // Runs of characters that one face draws, each laid out by that face after the last.
    xOffsets.add (0.0f);
    auto x = 0.0f;
    auto runStart = text.getCharPointer();
    while (! runStart.isEmpty())
    {
        const auto runFace = faceFor (*runStart);
        auto runEnd = runStart;
        // The first character matches its own face, so a run has at least one character and the
        // outer loop moves on.
        while (! runEnd.isEmpty() && faceFor (*runEnd) == runFace)
            ++runEnd;

        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        face (runFace)->getGlyphPositions (juce::String (runStart, runEnd), runGlyphs, runOffsets);
        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            glyphs.add (encode (runFace, runGlyphs.getUnchecked (i)));
            // Offsets have one entry more than glyphs, hence i + 1. A run with offsets 0, 7, 14
            // followed by one with 0, 12 gives 0, 7, 14, 26, the second run starting at x = 14.
            xOffsets.add (x + runOffsets[i + 1]);
        }
        x += runOffsets.isEmpty() ? 0.0f : runOffsets.getLast();
        runStart = runEnd;
    }
}

float FallbackTypeface::getStringWidth (const juce::String& text)
{
    if (embeddedDrawsAll (text))
        return embedded->getStringWidth (text);

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    getGlyphPositions (text, glyphs, offsets);
    // The last offset is the end of the last glyph, and so the width of the whole text.
    return offsets.isEmpty() ? 0.0f : offsets.getLast();
}

bool FallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    // The face gets its own glyph number back, without the bits that encode added.
    return face (faceOf (glyphNumber))->getOutlineForGlyph (glyphOf (glyphNumber), path);
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    return face (faceOf (glyphNumber))->getEdgeTableForGlyph (glyphOf (glyphNumber), transform, fontHeight);
}
}
