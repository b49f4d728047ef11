#include "UI/Theme/IconRegistry.h"

#include "BinaryData.h"

#include <array>
#include <unordered_map>

namespace
{
struct IconEntry
{
    const char* svg; // embedded text; juceaide ends it with a zero byte
    std::array<const char*, 5> names; // main name first, then aliases; unused slots are null
};

// In the order names are matched. "undo"/"redo" are the circular arrows,
// "undo-2"/"redo-2" the hooked ones.
const std::array<IconEntry, 20>& iconTable()
{
    static const std::array<IconEntry, 20> table { {
        { BinaryData::lucide_penline_svg, { "pen-line", "penLine", "pencil", "edit" } },
        { BinaryData::lucide_x_svg, { "x", "close" } },
        { BinaryData::lucide_lock_svg, { "lock", "locked" } },
        { BinaryData::lucide_keysquare_svg, { "key-square", "keysquare", "keySquare" } },
        { BinaryData::lucide_dice2_svg, { "dice-2" } },
        { BinaryData::lucide_dice5_svg, { "dice", "dice-5", "random" } },
        { BinaryData::lucide_activity_svg, { "activity", "pulse", "live" } },
        { BinaryData::lucide_power_svg, { "power" } },
        { BinaryData::lucide_slidershorizontal_svg, { "sliders-horizontal", "slidersHorizontal" } },
        { BinaryData::lucide_messagecirclewarning_svg,
          { "message-circle-warning", "messageCircleWarning", "bug", "bug-report", "bugReport" } },
        { BinaryData::lucide_chevronleft_svg, { "chevron-left", "arrow-left", "left" } },
        { BinaryData::lucide_chevronright_svg, { "chevron-right", "arrow-right", "right" } },
        { BinaryData::lucide_undo2_svg, { "undo-2", "undo2", "history-undo-2" } },
        { BinaryData::lucide_redo2_svg, { "redo-2", "redo2", "history-redo-2" } },
        { BinaryData::lucide_star_svg, { "star", "favorite", "favourite" } },
        { BinaryData::lucide_starfilled_svg, { "star-filled", "star-fill", "favorite-filled", "favourite-filled" } },
        { BinaryData::lucide_search_svg, { "search", "find", "magnifying-glass", "magnifier" } },
        { BinaryData::lucide_foldersearch_svg, { "folder-search", "folder-search-2", "browse" } },
        { BinaryData::lucide_rotateccw_svg, { "rotate-ccw", "rotateCcw", "undo", "history-undo" } },
        { BinaryData::lucide_rotatecw_svg, { "rotate-cw", "rotateCw", "redo", "history-redo" } },
    } };
    return table;
}

int findIcon (const juce::String& name)
{
    const auto& table = iconTable();
    for (size_t row = 0; row < table.size(); ++row)
        for (const auto* candidate : table[row].names)
            if (candidate != nullptr && name.compareIgnoreCase (candidate) == 0)
                return (int) row;
    return -1;
}
}

const char* getIconSvg (const juce::String& name)
{
    const auto row = findIcon (name);
    return row < 0 ? nullptr : iconTable()[(size_t) row].svg;
}

std::unique_ptr<juce::Drawable> createIconDrawable (const juce::String& name)
{
    const auto* svg = getIconSvg (name);
    if (svg == nullptr)
        return nullptr;

    if (const auto element = juce::XmlDocument::parse (juce::String::fromUTF8 (svg)))
        return juce::Drawable::createFromSVG (*element);
    return nullptr;
}

namespace
{
// All twenty are parsed together on the first call and shared until the process ends.
const std::array<std::unique_ptr<juce::Drawable>, 20>& sharedDrawables()
{
    static const auto drawables = [] {
        std::array<std::unique_ptr<juce::Drawable>, 20> parsed;
        for (size_t row = 0; row < parsed.size(); ++row)
            parsed[row] = createIconDrawable (iconTable()[row].names[0]);
        return parsed;
    }();
    return drawables;
}

// Recoloured copies of the shared drawables, kept because a copy strokes its
// paths again when it is made, which costs more than drawing it. Painting
// happens on the message thread only. Icons drawn with an animated colour
// would fill it without end, so it starts again past a bound.
class RecolouredIcons
{
public:
    // The shared drawables come first, so that they and JUCE's leak counters
    // of their classes outlive the copies at exit.
    RecolouredIcons() { sharedDrawables(); }

    const juce::Drawable* get (int row, juce::Colour colour)
    {
        const auto key = (static_cast<juce::uint64> (row) << 32) | colour.getARGB();
        if (const auto found = copies.find (key); found != copies.end())
            return found->second.get();

        const auto* shared = sharedDrawables()[(size_t) row].get();
        auto copy = shared != nullptr ? shared->createCopy() : nullptr;
        if (copy == nullptr)
            return nullptr;

        copy->replaceColour (juce::Colours::white, colour);
        if (copies.size() >= maxCopies)
            copies.clear();
        return copies.emplace (key, std::move (copy)).first->second.get();
    }

private:
    static constexpr size_t maxCopies = 256;
    std::unordered_map<juce::uint64, std::unique_ptr<juce::Drawable>> copies;
};
}

const juce::Drawable* getIconDrawable (const juce::String& name)
{
    const auto row = findIcon (name);
    return row < 0 ? nullptr : sharedDrawables()[(size_t) row].get();
}

bool drawIcon (juce::Graphics& g, const juce::String& name, const juce::Rectangle<float>& area, juce::Colour colour)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (name.isEmpty() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return false;

    const auto row = findIcon (name);
    if (row < 0)
        return false;

    // The shared drawable stays white for every other caller.
    static RecolouredIcons recoloured;
    const auto* icon = recoloured.get (row, colour);
    if (icon == nullptr)
        return false;

    icon->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
    return true;
}
