/*
 * Draws the header (logo, title, site name, update dot) and turns clicks on it into the menu
 * callback, the update callback or opening the site. getGeometry() works out the areas afresh from
 * the current size and fonts, and both painting and the mouse handlers use it, so what is drawn
 * and what reacts stay together. The mouse handlers keep hover and press flags, which paint() and
 * the cursor read. A timer blinks the dot while an update is known and the header is showing and
 * enabled; the visibility and enablement handlers start and stop it.
 */
#include "UI/Layout/PluginHeader.h"

#include "BinaryData.h"
#include "Platform/UrlOpener.h"
#include "Shared/MakerSite.h"
#include "UI/Theme/PaletteColour.h"
#include "UI/Theme/ThemeFonts.h"

namespace
{
    constexpr float largestTitleHeight = 32.0f;
    constexpr float smallTextHeight = 10.0f;
    constexpr float lineGap = 6.0f;
    constexpr float logoGap = 8.0f;
    constexpr float linkGrowX = 6.0f;
    constexpr float linkGrowY = 2.0f;
    constexpr float dotSize = 3.0f;
    constexpr float dotOffset = 8.0f;
    constexpr float dotAreaSize = 16.0f;
    const juce::Colour logoTint { 0xff5cdcff };

    // The title is as large as the header allows, up to 32 pixels: title, gap and
    // site line, with the link area's margins, stay inside the header's height.
    float fittedTitleHeight (int headerHeight)
    {
        // The fixed parts take 10 + 6 + 4 = 20 pixels: a header 48 high gives a title of 28, and
        // one of 60 is held at 32. The lower limit keeps a tiny or unsized header from asking for
        // a zero or negative font height.
        const auto room = (float) headerHeight - smallTextHeight - lineGap - 2.0f * linkGrowY;
        return juce::jlimit (1.0f, largestTitleHeight, room);
    }

    float lineWidth (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        // The huge width limit keeps the text from being curtailed, and the box below counts white
        // space too.
        glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e6f, true);
        return glyphs.getBoundingBox (0, -1, true).getWidth();
    }

    juce::Image decodeLogo()
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource ("header_logo_png", size);
        if (data == nullptr || size <= 0)
            return {};
        juce::MemoryInputStream stream (data, (size_t) size, false);
        return juce::ImageFileFormat::loadFrom (stream);
    }

    // Decoded once and shared by every editor (only ever drawn): decoding the
    // PNG was a large part of opening an editor.
    const juce::Image& sharedLogo()
    {
        static const juce::Image logo = decodeLogo();
        return logo;
    }

    juce::String readVersionResource()
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource ("version_txt", size);
        if (data == nullptr || size <= 0)
            return {};
        return juce::String::fromUTF8 (data, size);
    }
}

PluginHeader::PluginHeader()
    : logo (sharedLogo()),
      siteName (MakerSite::getHost()),
      versionText (makeVersionText (JucePlugin_VersionString, readVersionResource())),
      siteAddress (MakerSite::getHomeUrl()),
      titleFont (Theme::getFont (largestTitleHeight, true)),
      smallFont (Theme::getFont (smallTextHeight, false))
{
}

PluginHeader::~PluginHeader()
{
    stopTimer();
}

juce::String PluginHeader::makeVersionText (const juce::String& pluginVersion, const juce::String& resourceText)
{
    const auto text = resourceText.trim();
    // The resource counts only when it begins with the plugin's own version: for 1.2.0, "1.2.0 RC"
    // is used as it is, while "1.1.9" or an empty text gives "1.2.0 Beta".
    if (text.isNotEmpty() && text.startsWith (pluginVersion))
        return text;
    return pluginVersion + " Beta";
}

PluginHeader::Geometry PluginHeader::getGeometry() const
{
    Geometry geometry;
    const auto bounds = getLocalBounds().toFloat();
    const auto W = bounds.getWidth();
    const auto H = bounds.getHeight();

    if (hasLogo())
        geometry.logo = { 0.0f, 0.0f, juce::jmin (W, H), H };
    // The logo's square is as wide as the header is high, so the text starts 8 pixels after it, or
    // at the left edge without a logo.
    const float x = hasLogo() && H > 0.0f ? H + logoGap : 0.0f;

    const float titleHeight = titleFont.getHeight();
    const float siteHeight = smallFont.getHeight();
    const float siteWidth = lineWidth (smallFont, siteName);
    // Title, gap and site line are centred as one block. With heights 28, 6 and 10 in a header of
    // 48, top is 2 and the site line starts at 36; its link area, 2 pixels larger on each side,
    // ends exactly at 48.
    const float top = (H - (titleHeight + siteHeight + lineGap)) / 2.0f;
    const float siteTop = top + titleHeight + lineGap;

    geometry.title = { x, top, lineWidth (titleFont, title), titleHeight };
    geometry.site = { x, siteTop, siteWidth, siteHeight };
    geometry.link = geometry.site.expanded (linkGrowX, linkGrowY).getIntersection (bounds);

    const juce::Rectangle<float> dot { x + siteWidth + dotOffset, siteTop + (siteHeight - dotSize) / 2.0f, dotSize, dotSize };
    // A dot that does not fit in the width stays an empty rectangle, which paint() skips.
    if (W >= x + siteWidth + dotOffset + dotSize)
        geometry.dot = dot;
    if (updateAvailable)
        geometry.dotArea = juce::Rectangle<float> (dotAreaSize, dotAreaSize).withCentre (dot.getCentre()).getIntersection (bounds);
    return geometry;
}

void PluginHeader::setUpdateAvailable (bool available)
{
    // A repeated result leaves the blink phase alone.
    if (available == updateAvailable)
        return;
    updateAvailable = available;
    // The first phase is the visible one, so the dot appears at once and not after an interval.
    dotShown = available;
    if (! available)
    {
        dotHovered = false;
        stopTimer();
    }
    else if (isShowing() && isEnabled())
    {
        startTimer (blinkIntervalMs);
    }
    else
    {
        stopTimer();
    }
    repaint();
}

void PluginHeader::timerCallback()
{
    // isShowing() also depends on the parents, whose changes may not reach visibilityChanged(), so
    // each tick checks again and stops the timer when it is not needed.
    if (updateAvailable && isShowing() && isEnabled())
    {
        dotShown = ! dotShown;
        repaint();
    }
    else
    {
        stopTimer();
    }
}

void PluginHeader::visibilityChanged()
{
    showingChanged();
}

void PluginHeader::showingChanged()
{
    if (! isShowing())
    {
        clearPointerFlags();
        stopTimer();
    }
    else if (updateAvailable && isEnabled() && ! isTimerRunning())
    {
        startTimer (blinkIntervalMs);
    }
}

void PluginHeader::enablementChanged()
{
    if (! isEnabled())
    {
        clearPointerFlags();
        stopTimer();
    }
    else if (updateAvailable && isShowing() && ! isTimerRunning())
    {
        startTimer (blinkIntervalMs);
    }
}

void PluginHeader::clearPointerFlags()
{
    // Read before the flags are cleared, so that a repaint happens only when one was set.
    const bool anySet = linkHovered || linkPressed || logoHovered || logoPressed || dotHovered || dotPressed;
    linkHovered = linkPressed = logoHovered = logoPressed = dotHovered = dotPressed = false;
    if (anySet)
        repaint();
}

bool PluginHeader::isDotHit (juce::Point<float> position) const
{
    return updateAvailable && isEnabled() && getGeometry().dotArea.contains (position);
}

void PluginHeader::mouseMove (const juce::MouseEvent& e)
{
    const auto geometry = getGeometry();
    // The dot is tested first and shuts out the others: its area begins 1.5 pixels after the site
    // name, while the link area reaches 6 pixels past it.
    const bool dot = isDotHit (e.position);
    const bool link = ! dot && geometry.link.contains (e.position);
    const bool onLogo = ! dot && geometry.logo.contains (e.position);

    // Set here, in the header's own handler, so that hover help listening to the
    // same movement after it already reads the new text.
    if (dot)
        setTooltip ("An update is ready.");
    else if (link)
        setTooltip ("Open " + siteName + ".");
    else if (onLogo)
        setTooltip ("Open the menu.");
    else
        setTooltip ({});

    const bool leftDown = e.mods.isLeftButtonDown();
    // Compared with the old flags before they are overwritten below. A press survives a move only
    // while the pointer is on its area with the left button down.
    const bool changed = link != linkHovered || onLogo != logoHovered || dot != dotHovered
                         || (linkPressed && ! (link && leftDown)) || (logoPressed && ! (onLogo && leftDown))
                         || (dotPressed && ! (dot && leftDown));
    linkHovered = link;
    logoHovered = onLogo;
    dotHovered = dot;
    linkPressed = linkPressed && link && leftDown;
    logoPressed = logoPressed && onLogo && leftDown;
    dotPressed = dotPressed && dot && leftDown;
    if (changed)
        repaint();
}

void PluginHeader::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! e.mods.isLeftButtonDown())
    {
        clearPointerFlags();
        return;
    }

    const auto geometry = getGeometry();
    bool changed = false;
    // std::exchange returns the former value, so changed becomes true only if the flag was not set
    // yet.
    if (isDotHit (e.position))
        changed = ! std::exchange (dotPressed, true);
    else if (geometry.link.contains (e.position))
        changed = ! std::exchange (linkPressed, true);
    else if (geometry.logo.contains (e.position))
        changed = ! std::exchange (logoPressed, true);
    if (changed)
        repaint();
}

void PluginHeader::mouseUp (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    const auto geometry = getGeometry();
    // The action is only chosen here and runs last, from a local copy, after the flags are cleared
    // and the repaint is requested, so nothing of the header is touched once a callback has run.
    std::function<void()> action;
    if (! e.mouseWasDraggedSinceMouseDown())
    {
        if (dotPressed && isDotHit (e.position))
            action = onUpdateBadge;
        else if (linkPressed && geometry.link.contains (e.position))
            action = [address = siteAddress] { Platform::openUrlInBrowser (address); };
        else if (logoPressed && geometry.logo.contains (e.position))
            action = onMenu;
    }

    // The single | matters: || would stop at the first set flag and leave the later ones pressed.
    if (std::exchange (dotPressed, false) | std::exchange (linkPressed, false) | std::exchange (logoPressed, false))
        repaint();
    if (action)
        action();
}

void PluginHeader::mouseExit (const juce::MouseEvent&)
{
    clearPointerFlags();
}

juce::MouseCursor PluginHeader::getMouseCursor()
{
    return linkHovered || logoHovered || dotHovered ? juce::MouseCursor::PointingHandCursor
                                                    : juce::MouseCursor::NormalCursor;
}

void PluginHeader::resized()
{
    titleFont = Theme::getFont (fittedTitleHeight (getHeight()), true);
}

void PluginHeader::paint (juce::Graphics& g)
{
    const auto geometry = getGeometry();
    const auto H = (float) getHeight();

    if (hasLogo())
    {
        // A pressed logo shrinks to 98.5 percent about its centre: 48 becomes 47.28 with an offset
        // of 0.36.
        const float side = logoPressed ? H * 0.985f : H;
        const float offset = (H - side) / 2.0f;
        const juce::Rectangle<float> square { offset, offset, side, side };
        const auto transform = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                   .getTransformToFit (logo.getBounds().toFloat(), square);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageTransformed (logo, transform);
        if (logoHovered || logoPressed)
        {
            juce::Graphics::ScopedSaveState state (g);
            // Clipping to the image keeps the tint off its transparent pixels, and the saved state
            // lifts the clip again before the text is drawn.
            g.reduceClipRegion (logo, transform);
            g.setColour (logoTint.withAlpha ((juce::uint8) (logoPressed ? 0x33 : 0x26)));
            g.fillRect (square);
        }
    }

    juce::GlyphArrangement titleGlyphs;
    // Glyphs are placed by their baseline, so the ascent is added to the top edge.
    titleGlyphs.addLineOfText (titleFont, title, geometry.title.getX(), geometry.title.getY() + titleFont.getAscent());
    g.setColour (paletteColour (Theme::Palette::text).withAlpha ((juce::uint8) 0xe6));
    titleGlyphs.draw (g);

    const auto siteColour = paletteColour (Theme::Palette::accentText)
                                .withAlpha ((juce::uint8) (linkPressed ? 0xfa : linkHovered ? 0xeb : 0xdb));
    juce::GlyphArrangement siteGlyphs;
    siteGlyphs.addLineOfText (smallFont, siteName, geometry.site.getX(), geometry.site.getY() + smallFont.getAscent());
    g.setColour (siteColour);
    siteGlyphs.draw (g);

    if (updateAvailable && dotShown && ! geometry.dot.isEmpty())
    {
        g.setColour (paletteColour (Theme::Palette::error));
        g.fillEllipse (geometry.dot);
    }

    if (linkHovered || linkPressed)
    {
        g.setColour (siteColour);
        g.drawLine (geometry.site.getX(), geometry.site.getBottom(), geometry.site.getRight(), geometry.site.getBottom(),
                    linkPressed ? 1.5f : 1.0f);
    }
}

void PluginHeader::getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const
{
    const auto geometry = getGeometry();
    if (hasLogo())
    {
        const int side = juce::roundToInt ((float) getHeight());
        rects.add ({ 0, 0, side, side });
    }
    rects.add (geometry.title.getSmallestIntegerContainer());
    rects.add (geometry.site.getSmallestIntegerContainer());
    // Reports the click area, not the smaller drawn dot, and only in the visible phase of the
    // blink.
    if (updateAvailable && dotShown)
        rects.add (geometry.dotArea.getSmallestIntegerContainer());
}
