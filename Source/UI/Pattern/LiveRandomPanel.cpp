/*
 * Lays out rows of cells, paints them and turns mouse presses into changes of one config. A press
 * on a cell or a move of the range bar writes to config and then calls report, which hands the
 * whole config to the callback. selectedLane decides which range is shown, whether the bars, scale
 * and range controls are live, and whether the scale row exists. A change of lane therefore has to
 * go through selectLane, which brings the bar, the dimming and the layout into line.
 */
#include "UI/Pattern/LiveRandomPanel.h"

#include "Patterns/PatternLanes.h"
#include "UI/Pattern/LayoutEqualCells.h"
#include "UI/Pattern/PatternEditModel.h"
#include "UI/Theme/DrawSegment.h"
#include "UI/Theme/IconRegistry.h"
#include "UI/Theme/LaneColours.h"
#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemeManager.h"
#include "UI/Theme/ThemePalette.h"

namespace
{
constexpr int headingHeight = 16;
constexpr int rowHeight = 28;
constexpr int smallGap = 4;
constexpr int sectionGap = 8;
// 71 of 255, about 0.28, the same figure paint passes to drawSegment when the selected lane can't
// be edited.
constexpr int dimAlpha = 0x47;
// Indexed by lane, so the order must be that of the config's lane arrays and of laneCells.
const char* const laneNames[] { "VOL", "WID", "PAN", "PIT", "TIM", "GRA" };
const char* const scaleNames[] { "Chrom", "Major", "Minor", "Penta" };

juce::String barsText (int bars)
{
    return juce::String (bars) + (bars == 1 ? " Bar" : " Bars");
}

// Takes a row of the given height (at most what is left) off the top.
juce::Rectangle<int> takeRow (juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop (juce::jmin (height, area.getHeight()));
}

int textWidth (const juce::Label& label)
{
    // The 6 spare pixels keep the text from being squeezed by rounding; an empty label still gets
    // a width.
    return juce::jmax (1, juce::roundToInt (label.getFont().getStringWidthFloat (label.getText())) + 6);
}
}

// The lane is clamped because it indexes the config's arrays directly from here on.
LiveRandomPanel::LiveRandomPanel (const LiveRandomConfig& initial, int lane, int steps, int slot,
                                  std::function<void (const LiveRandomConfig&)> changeCallback, bool isReadOnly)
    : config (initial),
      selectedLane (juce::jlimit (0, PatternLanes::count - 1, lane)),
      stepCount (steps),
      slotIndex (slot),
      readOnly (isReadOnly),
      onChange (std::move (changeCallback))
{
    // Works on the panel's own copy, before any control reads it; the caller's config stays as it
    // was.
    config.sanitise (32);

    // The lane is looked up when the bar moves, not when the callback is set, so one callback
    // serves whichever lane is selected.
    rangeBar.onChange = [this] (float low, float high) {
        config.min[(size_t) selectedLane] = low;
        config.max[(size_t) selectedLane] = high;
        updateValueLabels();
        report();
    };
    addAndMakeVisible (rangeBar);

    setUpHeading (laneHeading, "Lane");
    setUpHeading (barsHeading, "Bars");
    setUpHeading (scaleHeading, "Scale");
    scaleHeading.setTooltip ("Live-random pitch only.");
    setUpHeading (rangeHeading, "Range");

    Theme::Manager::getInstance();
    const auto& palette = Theme::getPalette();
    for (auto* label : { &lowLabel, &highLabel })
    {
        label->setFont (Theme::getFont (11.0f, false));
        label->setColour (juce::Label::textColourId, palette[Theme::Palette::accentText]);
        label->setBorderSize ({ 0, 0, 0, 0 });
        addAndMakeVisible (*label);
    }
    lowLabel.setJustificationType (juce::Justification::centredLeft);
    highLabel.setJustificationType (juce::Justification::centredRight);

    // A locked pattern keeps its settings: the panel says so instead of
    // letting changes vanish.
    lockedNote.setText ("Pattern locked: read-only", juce::dontSendNotification);
    lockedNote.setFont (Theme::getFont (11.0f, false));
    lockedNote.setColour (juce::Label::textColourId, palette[Theme::Palette::textMuted]);
    lockedNote.setJustificationType (juce::Justification::centredRight);
    lockedNote.setBorderSize ({ 0, 0, 0, 0 });
    // Added hidden, then shown only for a locked pattern.
    addChildComponent (lockedNote);
    lockedNote.setVisible (readOnly);

    // Setting the size runs resized, so valueRow is in place by the time syncRangeBar fits the
    // value labels into it.
    setSize (panelWidth, panelHeight);
    syncRangeBar();
    updateEnablement();
}

juce::Range<float> LiveRandomPanel::laneRange (int lane)
{
    if (lane < 0 || lane >= PatternLanes::count)
        return { 0.0f, 1.0f };
    return { PatternLanes::minimum[lane], PatternLanes::maximum[lane] };
}

void LiveRandomPanel::setUpHeading (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (Theme::getFont (12.0f, false));
    label.setColour (juce::Label::textColourId, Theme::getPalette()[Theme::Palette::textSecondary]);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setBorderSize ({ 0, 0, 0, 0 });
    addAndMakeVisible (label);
}

bool LiveRandomPanel::selectedLaneIsOn() const
{
    return selectedLane >= 0 && selectedLane < PatternLanes::count && config.enabled[(size_t) selectedLane];
}

void LiveRandomPanel::report()
{
    // The callback may be empty; the change then stays in the panel's config, where getConfig can
    // read it.
    if (onChange != nullptr)
        onChange (config);
}

void LiveRandomPanel::syncRangeBar()
{
    const auto range = laneRange (selectedLane);
    rangeBar.setRange (range.getStart(), range.getEnd());
    // The bar gets values within the lane's range and in order. On a 0..1 lane, a stored minimum
    // of 0.8 with a maximum of 0.3 is shown as 0.3 to 0.3.
    float low = range.clipValue (config.min[(size_t) selectedLane]);
    const float high = range.clipValue (config.max[(size_t) selectedLane]);
    if (low > high)
        low = high;
    rangeBar.setValues (low, high);
    updateValueLabels();
}

void LiveRandomPanel::updateValueLabels()
{
    lowLabel.setText (juce::String (config.min[(size_t) selectedLane], 2), juce::dontSendNotification);
    highLabel.setText (juce::String (config.max[(size_t) selectedLane], 2), juce::dontSendNotification);
    // Until the first layout there is no row to place the labels in; resized calls this method
    // again once there is.
    if (valueRow.getWidth() > 0 && valueRow.getHeight() > 0)
    {
        lowLabel.setBounds (valueRow.withWidth (textWidth (lowLabel)));
        // The label is as wide as its text and ends at the row's right edge, so its left edge
        // moves as the number gets longer or shorter.
        highLabel.setBounds (valueRow.withLeft (valueRow.getRight() - textWidth (highLabel)));
    }
}

void LiveRandomPanel::updateEnablement()
{
    // The selected lane must be switched on and the pattern unlocked. mouseDown, mouseMove and
    // paint test the same two conditions and have to stay in step with this one.
    const bool on = selectedLaneIsOn() && ! readOnly;
    rangeBar.setDisabled (! on);
    rangeBar.setMouseCursor (on ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    const auto& palette = Theme::getPalette();
    // Starts from the palette colour each time, so switching the lane back on restores full
    // strength instead of dimming a dimmed colour.
    const auto dim = [on] (juce::Colour colour) { return on ? colour : colour.withAlpha ((juce::uint8) dimAlpha); };
    // The "Lane" heading is left out because lanes can still be selected while the rest is
    // disabled.
    for (auto* heading : { &barsHeading, &scaleHeading, &rangeHeading })
        heading->setColour (juce::Label::textColourId, dim (palette[Theme::Palette::textSecondary]));
    for (auto* label : { &lowLabel, &highLabel })
        label->setColour (juce::Label::textColourId, dim (palette[Theme::Palette::accentText]));
    repaint();
}

juce::Rectangle<int> LiveRandomPanel::placeHeading (juce::Label& label, juce::Rectangle<int>& area)
{
    const auto row = takeRow (area, headingHeight);
    // The label is only as wide as its text, but the whole row is returned so that resized can put
    // the locked note to the right of the "Lane" heading.
    label.setBounds (row.withWidth (textWidth (label)));
    return row;
}

// Rows are cut off the top of one shrinking area, so the order of the calls is the order on
// screen, and a row added here pushes down those below it.
void LiveRandomPanel::resized()
{
    auto area = getLocalBounds();

    const auto laneHeadingRow = placeHeading (laneHeading, area);
    lockedNote.setBounds (laneHeadingRow.withLeft (laneHeading.getRight()));
    takeRow (area, smallGap);
    layoutEqualCells (takeRow (area, rowHeight), (int) laneCells.size(), laneCells.data());

    takeRow (area, sectionGap);
    placeHeading (barsHeading, area);
    takeRow (area, smallGap);
    layoutEqualCells (takeRow (area, rowHeight), (int) barsCells.size(), barsCells.data());

    // The scale row exists only for the pitch lane. It takes 56 pixels (8 + 16 + 4 + 28), by which
    // the range section moves down.
    const bool showScale = selectedLane == PatternLanes::pitch;
    scaleHeading.setVisible (showScale);
    if (showScale)
    {
        takeRow (area, sectionGap);
        placeHeading (scaleHeading, area);
        takeRow (area, smallGap);
        layoutEqualCells (takeRow (area, rowHeight), (int) scaleCells.size(), scaleCells.data());
    }
    else
    {
        // Empty rectangles contain no point, so cells left from an earlier pitch layout can't be
        // hit.
        scaleCells.fill ({});
    }

    takeRow (area, sectionGap);
    placeHeading (rangeHeading, area);
    takeRow (area, smallGap);
    rangeBar.setBounds (takeRow (area, rowHeight));
    valueRow = takeRow (area, headingHeight);
    // valueRow has just moved, and the labels must follow it.
    updateValueLabels();
}

juce::Rectangle<int> LiveRandomPanel::getPowerSquare (int lane) const
{
    const auto cell = laneCells[(size_t) lane];
    // The icon is centred in a strip at the cell's right end, up to 20 pixels wide. For a cell at
    // x 62, y 20, 56 wide and 28 high, the square starts at x 103, y 29 and leaves 5 pixels to the
    // right edge.
    const int m = juce::jmin (cell.getWidth(), 20);
    return { cell.getX() + cell.getWidth() - m + (m - 10) / 2, cell.getY() + (cell.getHeight() - 10) / 2, 10, 10 };
}

void LiveRandomPanel::selectLane (int lane)
{
    selectedLane = lane;
    syncRangeBar();
    updateEnablement();
    // Called directly because the panel's size doesn't change, yet entering or leaving the pitch
    // lane adds or removes the scale row.
    resized();
}

void LiveRandomPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto point = e.getPosition();
    const bool right = e.mods.isRightButtonDown();

    for (int i = 0; i < (int) laneCells.size(); ++i)
    {
        if (! laneCells[(size_t) i].contains (point))
            continue;
        // A right click on a lane does nothing, not even select it.
        if (right)
            return;
        // In a locked panel a press on the power icon falls through to plain selection, so the
        // lanes can still be looked through.
        if (getPowerSquare (i).contains (point) && ! readOnly)
        {
            config.enabled[(size_t) i] = ! config.enabled[(size_t) i];
            // Done only when the volume lane goes from off to on, and before report, so the
            // callback receives the config as this call leaves it.
            if (i == PatternLanes::volume && config.enabled[(size_t) i])
                PatternEditModel::addDefaultGateLocks (config, slotIndex, stepCount);
            selectLane (i);
            report();
        }
        else
        {
            // Selecting a lane alters no setting, so nothing is reported.
            selectLane (i);
        }
        repaint();
        return;
    }

    // Bars and scale are shared by the lanes, yet they can be changed only while the selected lane
    // is on, matching their dimmed look.
    if (right || ! selectedLaneIsOn() || readOnly)
        return;

    for (size_t j = 0; j < barsCells.size(); ++j)
    {
        if (barsCells[j].contains (point))
        {
            // The cell's position picks the value: the third cell stores 4 bars.
            config.intervalBars = intervals[j];
            report();
            repaint();
            return;
        }
    }

    if (selectedLane == PatternLanes::pitch)
    {
        for (size_t k = 0; k < scaleCells.size(); ++k)
        {
            if (scaleCells[k].contains (point))
            {
                // Stores the position itself, so "Major" is 1; reordering scaleNames would change
                // what a stored number means on screen.
                config.pitchIntervals = (int) k;
                report();
                repaint();
                return;
            }
        }
    }
}

void LiveRandomPanel::mouseMove (const juce::MouseEvent& e)
{
    const auto point = e.getPosition();
    const auto inAny = [&point] (const auto& cells) {
        for (const auto& cell : cells)
            if (cell.contains (point))
                return true;
        return false;
    };

    // The hand appears over bars and scale cells only where mouseDown would act; lane cells show
    // it in a locked panel as well, since they can still be selected.
    const bool editable = selectedLaneIsOn() && ! readOnly;
    const bool hand = inAny (laneCells) || (editable && inAny (barsCells))
                      || (editable && selectedLane == PatternLanes::pitch && inAny (scaleCells));
    setMouseCursor (hand ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void LiveRandomPanel::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void LiveRandomPanel::paint (juce::Graphics& g)
{
    Theme::Manager::getInstance();
    const auto& palette = Theme::getPalette();
    using P = Theme::Palette;
    const auto font = Theme::getFont (11.0f, true);
    g.setFont (font);

    for (int i = 0; i < (int) laneCells.size(); ++i)
    {
        const auto cell = laneCells[(size_t) i];
        const bool selected = i == selectedLane;
        const auto laneColour = getLaneColour (i);
        // Lane colour marks the selected lane here, whereas the icon's colour further down marks
        // an enabled one; a lane can be either without the other.
        g.setColour (selected ? laneColour.withAlpha ((juce::uint8) 0x29) : palette[P::field]);
        g.fillRect (cell);
        g.setColour (selected ? laneColour : palette[P::border]);
        g.drawRect (cell.toFloat(), 1.0f);
        g.setColour (selected ? laneColour : palette[P::textSecondary].withAlpha ((juce::uint8) 0xbf));
        g.drawFittedText (laneNames[i], cell, juce::Justification::centred, 1, 0.9f);
    }

    // A second pass, so the icons lie on top of the cells and their names.
    for (int i = 0; i < (int) laneCells.size(); ++i)
        drawIcon (g, "power", getPowerSquare (i).toFloat(),
                  config.enabled[(size_t) i] ? getLaneColour (i) : palette[P::textDisabled]);

    const float amount = selectedLaneIsOn() && ! readOnly ? 1.0f : 0.28f;
    // Highlighted by value, not position: an interval that is not in the list, such as 3 bars,
    // leaves all four segments unlit.
    for (size_t j = 0; j < barsCells.size(); ++j)
        drawSegment (g, barsCells[j], barsText (intervals[j]), config.intervalBars == intervals[j], font, amount);

    if (selectedLane == PatternLanes::pitch)
        for (size_t k = 0; k < scaleCells.size(); ++k)
            drawSegment (g, scaleCells[k], scaleNames[k], config.pitchIntervals == (int) k, font, amount);
}

void LiveRandomPanel::getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const
{
    for (const auto& cell : laneCells)
        rects.add (cell);
    // One index serves both arrays because they have the same length; the scale cells are listed
    // only while they are laid out.
    for (size_t j = 0; j < barsCells.size(); ++j)
    {
        rects.add (barsCells[j]);
        if (selectedLane == PatternLanes::pitch)
            rects.add (scaleCells[j]);
    }
}
