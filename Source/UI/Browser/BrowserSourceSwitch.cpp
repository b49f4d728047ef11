/*
 * Draws equal segments in a frame and maps mouse positions to segment indexes with getSegmentAt(),
 * which clicks and hover share. A click changes the selection here and then reports it through
 * onChange, while setSelectedSource() changes it silently. The hovered index drives the cursor,
 * the tooltip and a fill.
 */
#include "UI/Browser/BrowserSourceSwitch.h"

#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemePalette.h"

namespace
{
    struct Inner
    {
        float width, height;
        bool isEmpty() const { return width <= 0.0f || height <= 0.0f; }
    };

    Inner innerSize (const juce::Component& c)
    {
        // One pixel on each side is left to the frame: a 302 by 24 component has an inner size of
        // 300 by 22. The clamp keeps tiny components from going negative.
        return { (float) juce::jmax (0, c.getWidth() - 2), (float) juce::jmax (0, c.getHeight() - 2) };
    }

    juce::String tooltipFor (const juce::String& segment)
    {
        if (segment == "User")
            return "Presets you saved.";
        if (segment == "Favorites")
            return "Starred presets.";
        return "Built-in presets.";
    }
}

BrowserSourceSwitch::BrowserSourceSwitch() = default;

void BrowserSourceSwitch::setSelectedSource (const juce::String& text)
{
    selectedSource = text;
    repaint();
}

int BrowserSourceSwitch::getSegmentAt (juce::Point<float> position) const
{
    const auto inner = innerSize (*this);
    const auto n = segments.size();

    if (inner.isEmpty() || n == 0 || position.x < 1.0f || position.y < 1.0f
        || position.x >= inner.width + 1.0f || position.y >= inner.height + 1.0f)
        return -1;

    // With an inner width of 300, each of three segments is 100 wide: x = 150 gives 149 / 100, so
    // index 1. jmin keeps rounding at the right edge from yielding n.
    return juce::jmin (n - 1, (int) ((position.x - 1.0f) / (inner.width / (float) n)));
}

void BrowserSourceSwitch::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    const auto segment = getSegmentAt (e.position);
    if (segment < 0 || segments[segment] == selectedSource)
        return;

    // Stored before the callback, so getSelectedSource() already returns the new text inside
    // onChange. The callback gets a reference to this member.
    selectedSource = segments[segment];
    repaint();

    if (onChange != nullptr)
        onChange (selectedSource);
}

void BrowserSourceSwitch::mouseMove (const juce::MouseEvent& e)
{
    setHoverSegment (getSegmentAt (e.position));
}

void BrowserSourceSwitch::mouseExit (const juce::MouseEvent&)
{
    setHoverSegment (-1);
}

void BrowserSourceSwitch::setHoverSegment (int segment)
{
    if (segment == hoverSegment)
        return;

    hoverSegment = segment;
    setMouseCursor (segment < 0 ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
    // The index is -1 when the mouse is outside, which clears the tooltip.
    setTooltip (juce::isPositiveAndBelow (segment, segments.size()) ? tooltipFor (segments[segment]) : juce::String());
    repaint();
}

void BrowserSourceSwitch::paint (juce::Graphics& g)
{
    const auto inner = innerSize (*this);
    if (inner.isEmpty())
        return;

    const auto& palette = Theme::getPalette();
    using P = Theme::Palette;

    const auto n = (float) segments.size();
    const auto areaWidth = juce::jmax (0.0f, inner.width - 2.0f);
    const auto areaHeight = juce::jmax (0.0f, inner.height - 2.0f);
    // Neighbouring cells share an edge, so no gap opens between them. At 302 pixels wide the edges
    // are 2, 101.33, 200.67 and 300; the last is returned directly, free of division error. The
    // inner edges lie less than a pixel from the boundaries getSegmentAt() uses.
    const auto edge = [&] (int i) { return i == segments.size() ? 2.0f + areaWidth : 2.0f + (float) i * areaWidth / n; };

    g.setFont (Theme::getFont (10.0f, false));

    for (int i = 0; i < segments.size(); ++i)
    {
        const juce::Rectangle<float> cell (edge (i), 2.0f, edge (i + 1) - edge (i), areaHeight);
        juce::Colour textColour = palette[P::textSecondary];

        // The selected look takes precedence, so hovering the selected segment changes nothing in
        // the painting.
        if (segments[i] == selectedSource)
        {
            g.setColour (palette[P::accent].withAlpha ((juce::uint8) 0x33));
            g.fillRect (cell);
            textColour = palette[P::accentText];
        }
        else if (i == hoverSegment)
        {
            g.setColour (palette[P::hover].withAlpha ((juce::uint8) 0xa6));
            g.fillRect (cell);
            textColour = palette[P::text];
        }

        g.setColour (textColour);
        g.drawFittedText (segments[i],
                          juce::Rectangle<int> (juce::roundToInt (cell.getX()), 2, juce::roundToInt (cell.getWidth()),
                                                juce::roundToInt (areaHeight)),
                          juce::Justification::centred, 1, 0.8f);
    }

    // Dividers and frame come after the cells, whose fills would otherwise cover the divider
    // lines.
    g.setColour (palette[P::border]);
    for (int i = 1; i < segments.size(); ++i)
        g.fillRect ((float) juce::roundToInt (edge (i)), 2.0f, 1.0f, areaHeight);

    g.drawRect (juce::Rectangle<float> (1.0f, 1.0f, inner.width, inner.height), 1.0f);
}
