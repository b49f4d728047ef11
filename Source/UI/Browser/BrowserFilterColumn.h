#pragma once

#include "UI/Theme/DebugRectProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The browser's filter column: a "Type" section (All and the seven preset
// types) and, when there are genres, a "Genre" section with one row per
// factory pack. It reports the picked entry; the browser keeps the filter and
// sets the selected label. Its height follows its entries.
class BrowserFilterColumn : public juce::Component,
                            public DebugRectProvider
{
public:
    enum class Kind
    {
        Header,
        All,
        Type,
        Genre
    };

    struct Entry
    {
        Kind kind = Kind::Header;
        juce::String label;
        juce::String value; // passed to onSelect; the label when empty
        juce::Rectangle<int> bounds;
    };

    BrowserFilterColumn();

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const override;

    // Shows the entry with this label as selected ("All" for an empty text).
    void setSelectedLabel (const juce::String& text);
    const juce::String& getSelectedLabel() const noexcept { return selectedLabel; }

    // Replaces the genre names: empty names, "All" and repeats are left out.
    void setGenres (const juce::StringArray& names);

    // Rebuilds the entries from the genres and lays them out top-down, resizing
    // the column to their height.
    void rebuildEntries();

    // The first entry whose bounds hold the position; -1 when none.
    int getEntryAt (juce::Point<int> position) const;
    const juce::Array<Entry>& getEntries() const noexcept { return entries; }

    std::function<void (Kind, const juce::String&)> onSelect;

private:
    void setHoverEntry (int entry);

    juce::Array<Entry> entries;
    juce::StringArray genres;
    juce::String selectedLabel { "All" };
    int hoverEntry = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserFilterColumn)
};
