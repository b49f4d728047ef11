/*
 * Lays out, places and paints a small text box beside the pointer. show() completes both texts to
 * sentences, wraps the body again only when a text changed, then places the panel and makes it
 * visible. layOut() fixes the size from estimated text widths and leaves the wrapped lines for
 * paint(), which draws them without wrapping again. place() uses that size, so it has to run after
 * the layout.
 */
#include "UI/Layout/HoverInfoPanel.h"

#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemeManager.h"
#include "UI/Theme/ThemePalette.h"

#include <limits>

namespace
{
    constexpr float fontHeight = 11.0f;
    // Text is measured by an estimate of 0.6 font heights per character.
    constexpr float characterWidth = fontHeight * 0.6f;
    // The widest panel less its margins: 288 - 2 * 8. At 6.6 per character a line holds 41
    // characters (270.6), as 42 would need 277.2.
    constexpr float wrapWidth = 272.0f;
    constexpr int minWidth = 144;
    constexpr int maxWidth = 288;
    constexpr int margin = 8;
    constexpr int lineHeight = 16;
    constexpr int titleHeight = 16;
    constexpr int titleGap = 4;
    constexpr int pointerOffset = 16;

    int estimatedWidth (const juce::String& text)
    {
        return juce::roundToInt ((float) text.length() * characterWidth);
    }

    // The text's lines, wrapped, as far as the first `maxLines` of them.
    juce::StringArray wrap (const juce::String& text, int maxLines)
    {
        juce::StringArray result;
        for (const auto& paragraph : juce::StringArray::fromLines (text))
        {
            juce::StringArray words;
            // Spaces inside double quotes do not split, so a quoted phrase counts as one word.
            words.addTokens (paragraph, " ", "\"");
            juce::String line;
            for (const auto& word : words)
            {
                const auto joined = line.isEmpty() ? word : line + " " + word;
                // An empty line takes a word of whatever length: one wider than the limit gets a
                // line of its own and is not broken.
                if (line.isEmpty() || wrapWidth >= (float) joined.length() * characterWidth)
                {
                    line = joined;
                }
                else
                {
                    result.add (line);
                    if (result.size() >= maxLines)
                        return result;
                    line = word;
                }
            }
            result.add (line);
            if (result.size() >= maxLines)
                return result;
        }
        return result;
    }
}

HoverInfoPanel::HoverInfoPanel()
{
    setAlwaysOnTop (true);
    // Mouse events pass through to what lies beneath, so the panel cannot take the pointer from
    // the component it explains.
    setInterceptsMouseClicks (false, false);
}

juce::String HoverInfoPanel::ensureSentence (const juce::String& text)
{
    auto sentence = text.trim();
    if (sentence.isNotEmpty() && ! juce::String (".!?").containsChar (sentence.getLastCharacter()))
        sentence << ".";
    return sentence;
}

void HoverInfoPanel::show (const juce::String& newTitle, const juce::String& newBody, juce::Point<int> position)
{
    const auto t = ensureSentence (newTitle);
    const auto b = ensureSentence (newBody);
    if (t.isEmpty() && b.isEmpty())
    {
        setVisible (false);
        return;
    }
    if (t != title || b != body)
    {
        title = t;
        body = b;
        layOut();
    }
    // Placed before it is shown, so it does not appear at its old spot first.
    place (position);
    setVisible (true);
}

void HoverInfoPanel::layOut()
{
    // A preset's description comes from its file and may run to thousands of
    // lines: the panel keeps to its parent's height, its last line marked as cut.
    auto maxLines = std::numeric_limits<int>::max() - 1;
    // Two of the margins lie inside the panel and two between it and the parent's edges. A parent
    // 400 high and no title give (400 - 32) / 16 = 23 lines.
    if (const auto* parent = getParentComponent())
        maxLines = juce::jmax (1, (parent->getHeight() - 4 * margin - (title.isEmpty() ? 0 : titleHeight + titleGap)) / lineHeight);

    // One line more than fits is requested, which is how a cut is noticed; the - 1 above keeps
    // this sum from overflowing.
    lines = wrap (body, maxLines + 1);
    if (lines.size() > maxLines)
    {
        lines.removeRange (maxLines, lines.size() - maxLines);
        lines.getReference (maxLines - 1) << " ...";
    }

    int contentWidth = estimatedWidth (title);
    for (const auto& line : lines)
        contentWidth = juce::jmax (contentWidth, estimatedWidth (line));

    const int width = juce::jlimit (minWidth, maxWidth, contentWidth + 2 * margin);
    const int height = lineHeight * lines.size() + 2 * margin + (title.isEmpty() ? 0 : titleHeight + titleGap);
    setSize (width, height);
    repaint();
}

void HoverInfoPanel::place (juce::Point<int> position)
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    const auto local = parent->getLocalPoint (nullptr, position);
    const int parentWidth = parent->getWidth();
    const int parentHeight = parent->getHeight();

    // Prefers the side after the pointer, flips to the other side when that would pass the margin,
    // then clamps. With room 600 and size 200, pointer 500 gives 516, which would end at 716, so v
    // becomes 284. A panel larger than the room starts at the margin.
    auto axis = [] (int pointer, int size, int room)
    {
        int v = pointer + pointerOffset;
        if (v + size > room - margin)
            v = pointer - size - pointerOffset;
        return v < margin ? margin : juce::jmin (v, juce::jmax (room - size - margin, margin));
    };

    setBounds (axis (local.x, getWidth(), parentWidth), axis (local.y, getHeight(), parentHeight), getWidth(),
               getHeight());
}

void HoverInfoPanel::paint (juce::Graphics& g)
{
    Theme::Manager::getInstance();
    const auto& palette = Theme::getPalette();

    g.fillAll (palette[Theme::Palette::tooltipBackground].withAlpha ((juce::uint8) 0xfa));
    g.setColour (palette[Theme::Palette::tooltipBorder]);
    g.drawRect (getLocalBounds(), 1);

    const int width = juce::jmax (getWidth() - 2 * margin, 0);
    // Each row is limited to the height left, so no row box reaches into the bottom margin.
    int remaining = juce::jmax (getHeight() - 2 * margin, 0);
    int y = margin;

    if (title.isNotEmpty() && remaining > 0)
    {
        g.setColour (palette[Theme::Palette::accentAlt]);
        g.setFont (Theme::getFont (fontHeight, true));
        g.drawFittedText (title, margin, y, width, juce::jmin (remaining, titleHeight),
                          juce::Justification::centredLeft, 1, 1.0f);
        y += titleHeight + titleGap;
        remaining -= titleHeight + titleGap;
    }

    g.setColour (palette[Theme::Palette::textEmphasis]);
    g.setFont (Theme::getFont (fontHeight, false));
    for (const auto& line : lines)
    {
        if (remaining <= 0)
            break;
        const int boxHeight = juce::jmin (remaining, lineHeight);
        g.drawFittedText (line, margin, y, width, boxHeight, juce::Justification::centredLeft, 1, 1.0f);
        y += boxHeight;
        remaining -= boxHeight;
    }
}
