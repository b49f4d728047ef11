/*
 * Keeps a flat list of rows whose bounds serve painting, hit tests and hover alike. A click goes
 * through getEntryAt() to onSelect and leaves the highlight as it is until setSelectedLabel() is
 * called. setGenres() only stores names: they appear after the next rebuildEntries(), which also
 * runs on each resize.
 */
#include "UI/Browser/BrowserFilterColumn.h"

#include "UI/Browser/BrowserPanelColours.h"
#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemePalette.h"

namespace
{
    constexpr int headerHeight = 20;
    constexpr int entryHeight = 32;
    constexpr int textIndent = 16;
}

BrowserFilterColumn::BrowserFilterColumn()
{
    rebuildEntries();
}

void BrowserFilterColumn::setSelectedLabel (const juce::String& text)
{
    // Selection is matched by label, so empty text has to become the label of the row that stands
    // for no filter.
    selectedLabel = text.isEmpty() ? juce::String ("All") : text;
    repaint();
}

void BrowserFilterColumn::setGenres (const juce::StringArray& names)
{
    genres.clear();
    // A genre called "All" would share its label with the fixed row, and paint() would highlight
    // both. Repeats are found with case respected, so "Dub" and "dub" both stay.
    for (const auto& name : names)
        if (name.isNotEmpty() && ! name.equalsIgnoreCase ("All"))
            genres.addIfNotAlreadyThere (name);
}

void BrowserFilterColumn::rebuildEntries()
{
    entries.clear();
    entries.add ({ Kind::Header, "Type", {}, {} });
    entries.add ({ Kind::All, "All", {}, {} });
    // The label is what the row shows and the value is what onSelect receives; they differ for
    // "Volume" (Gate) and "Sequencer" (Phrase).
    entries.add ({ Kind::Type, "Volume", "Gate", {} });
    entries.add ({ Kind::Type, "Width", "Width", {} });
    entries.add ({ Kind::Type, "Pan", "Pan", {} });
    entries.add ({ Kind::Type, "Pitch", "Pitch", {} });
    entries.add ({ Kind::Type, "Time", "Time", {} });
    entries.add ({ Kind::Type, "Grain", "Grain", {} });
    entries.add ({ Kind::Type, "Sequencer", "Phrase", {} });

    if (! genres.isEmpty())
    {
        entries.add ({ Kind::Header, "Genre", {}, {} });
        for (const auto& genre : genres)
            entries.add ({ Kind::Genre, genre, genre, {} });
    }

    // Without a usable width the rows keep empty bounds and can't be hit; resized() lays them out
    // once there is one.
    if (getWidth() < 2)
        return;

    // With no genres the height is 20 + 8 * 32 = 276; two genres add 20 + 2 * 32 = 84, giving 360.
    int y = 0;
    for (auto& entry : entries)
    {
        const auto height = entry.kind == Kind::Header ? headerHeight : entryHeight;
        entry.bounds = { 0, y, getWidth(), height };
        y += height;
    }

    // setSize() leads back here through resized(). The second pass finds the height already right
    // and stops, so the test is what ends the recursion.
    if (y != getHeight())
        setSize (getWidth(), y);
}

void BrowserFilterColumn::resized()
{
    rebuildEntries();
}

int BrowserFilterColumn::getEntryAt (juce::Point<int> position) const
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries.getReference (i).bounds.contains (position))
            return i;

    return -1;
}

void BrowserFilterColumn::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    const auto index = getEntryAt (e.getPosition());
    if (index < 0)
        return;

    // This is a copy, so the strings handed to onSelect stay valid even if the handler rebuilds
    // the entries.
    const auto entry = entries[index];
    if (entry.kind == Kind::Header || entry.label == selectedLabel)
        return;

    if (onSelect != nullptr)
        onSelect (entry.kind, entry.value.isNotEmpty() ? entry.value : entry.label);
}

void BrowserFilterColumn::mouseMove (const juce::MouseEvent& e)
{
    setHoverEntry (getEntryAt (e.getPosition()));
}

void BrowserFilterColumn::mouseExit (const juce::MouseEvent&)
{
    setHoverEntry (-1);
}

void BrowserFilterColumn::setHoverEntry (int index)
{
    if (index == hoverEntry)
        return;

    hoverEntry = index;
    // A header can be the hover entry too, but it keeps the normal cursor and gets no hover fill.
    const bool clickable = index >= 0 && entries[index].kind != Kind::Header;
    setMouseCursor (clickable ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void BrowserFilterColumn::paint (juce::Graphics& g)
{
    const auto& palette = Theme::getPalette();
    using P = Theme::Palette;

    for (int i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries.getReference (i);
        const auto& b = entry.bounds;

        if (entry.kind == Kind::Header)
        {
            g.setColour (BrowserPanelColours::panelFill);
            g.fillRect (b);
            g.setColour (palette[P::textTertiary]);
            g.setFont (Theme::getFont (10.0f, false));
            g.drawFittedText (entry.label, b.getX() + textIndent, b.getY(), juce::jmax (0, b.getWidth() - textIndent),
                              b.getHeight(), juce::Justification::centredLeft, 1, 0.0f);
            continue;
        }

        // Selection wins over hover; hovering a selected row only raises its opacity.
        if (entry.label == selectedLabel)
        {
            g.setColour (palette[P::selection].withAlpha (i == hoverEntry ? 0.84f : 0.68f));
            g.fillRect (b);
        }
        else if (i == hoverEntry)
        {
            g.setColour (palette[P::hover]);
            g.fillRect (b);
        }

        g.setColour (palette[P::text]);
        g.setFont (Theme::getFont (11.0f, false));
        // The text starts 16 pixels in and is 24 narrower than the row, which leaves 8 on the
        // right.
        g.drawFittedText (entry.label, b.getX() + textIndent, b.getY(), juce::jmax (0, b.getWidth() - 24),
                          b.getHeight(), juce::Justification::centredLeft, 1, 0.9f);
    }
}

void BrowserFilterColumn::getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const
{
    for (const auto& entry : entries)
        if (entry.bounds.getWidth() > 0 && entry.bounds.getHeight() > 0)
            rects.add (entry.bounds);
}
