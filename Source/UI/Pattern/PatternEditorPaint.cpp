/*
 * Draws the lane editor from back to front: panel, header with its controls, then grid lines,
 * lanes, playhead tint and labels, and the outer border last. Geometry is computed afresh from the
 * component's size on each paint, and values come from the model, so the drawing helpers are const
 * and change no editor state. Lane values pass through PatternEditModel::normalisedValue() and
 * Grid::yOf(), which keeps lines and handles at matching heights. The pulsing dots read the clock
 * while painting, so they move only when something repaints the tabs.
 */
#include "UI/Pattern/PatternEditor.h"

#include "Patterns/FactoryPatterns.h"
#include "UI/Pattern/LaneLabels.h"
#include "UI/Theme/ButtonColours.h"
#include "UI/Theme/IconRegistry.h"
#include "UI/Theme/LaneColours.h"
#include "UI/Theme/PaletteColour.h"
#include "UI/Theme/ThemeFonts.h"

#include <array>
#include <cmath>

using namespace PatternEditorLayout;

namespace
{
    // Translucent, so layers add up: paint() lays it over the whole panel and paintHeader() lays
    // it again over the header, which makes that band denser than the grid area.
    const juce::Colour panelFill (0x38141414);
    // Ghost lanes are stroked in this order, VOL first.
    constexpr int ghostOrder[PatternLanes::count] = { PatternLanes::volume, PatternLanes::pan, PatternLanes::width,
                                                      PatternLanes::pitch, PatternLanes::time, PatternLanes::grain };

    // The limit matters because Colour::withAlpha (float) expects 0..1, and the callers pass
    // products and sums of several factors.
    juce::Colour atAlpha (juce::Colour colour, float alpha)
    {
        return colour.withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
    }

    const juce::String& stepNumber (int index)
    {
        // Built once, on the first call, so repainting creates no new strings; the returned
        // reference stays valid because the array is static. Indices outside 0..31 are clamped, so
        // 40 would show "32".
        static const auto numbers = []
        {
            std::array<juce::String, 32> strings;
            for (int i = 0; i < 32; ++i)
                strings[(size_t) i] = juce::String (i + 1);
            return strings;
        }();
        return numbers[(size_t) juce::jlimit (0, 31, index)];
    }

    // Every B-th grid line is stronger and carries a step number: 4 for 16 steps, 8 for 32.
    int beatSpacing (int count) noexcept
    {
        // Counts below 8 would give 0 or 1, so the result is held at 1 or more and callers can use
        // it as a divisor: 6 steps give 1, 12 give 3.
        const int b = count / 4;
        return b < 2 ? 1 : b;
    }

    struct ScaleLabels
    {
        const char* top;
        const char* middle;
        const char* bottom;
    };

    // Indexed by lane number, so the rows must follow the PatternLanes order, which is not the
    // order of ghostOrder. The volume row is blank and never read, as paintStepNumbersAndScale()
    // returns before it for that lane.
    const ScaleLabels scaleLabels[PatternLanes::count] = {
        { "", "", "" }, { "W", "1", "M" }, { "R", "C", "L" }, { "+12", "0", "-12" }, { "F", "0", "S" }, { "H", "M", "0" },
    };
}

void PatternEditor::paint (juce::Graphics& g)
{
    g.setColour (panelFill);
    g.fillRect (getLocalBounds());

    paintHeader (g, headerBounds (getWidth()));

    // An unsized grid is skipped as a whole. The helpers rely on this check: a sized grid has at
    // least one step, which keeps ranges such as 0 to count - 1 valid.
    if (const auto grid = getGridLayout(); grid.isSized())
    {
        paintGridLines (g, grid);
        paintLanes (g, grid);
        paintPlayheadColumn (g, grid);
        paintStepNumbersAndScale (g, grid);
    }

    // Drawn after everything else so that no fill or handle covers the outline.
    g.setColour (paletteColour (Theme::Palette::border));
    g.drawRect (getLocalBounds(), 1);
}

void PatternEditor::paintHeader (juce::Graphics& g, juce::Rectangle<int> header) const
{
    g.setColour (panelFill);
    g.fillRect (header);
    g.setColour (paletteColour (Theme::Palette::border));
    g.fillRect (header.getX(), header.getBottom(), header.getWidth(), 1);

    const int h = std::max (header.getHeight(), 0);
    const int left = header.getX() + 16;
    const int right = getHeaderLayout().laneTab (0).getX() - 8;
    // The name may run up to 8 pixels before the first tab. In an 800 wide editor the tabs start
    // at 227, so the text spans 17 to 219. If the tabs begin too far left for that, the width
    // falls back to the header less 32, and the controls, painted later, lie over the text.
    const int width = left < right ? right - left : std::max (header.getWidth() - 32, 0);
    // Name and subtitle share a block of at most 32 pixels, centred in the band: with a height of
    // 44 the name takes 20 and leaves 12 for the subtitle.
    const int e = std::min (h, 32);
    const int top = header.getY() + (h - e) / 2;
    const juce::Rectangle<int> nameBox (left, top, width, 20);
    const juce::Rectangle<int> subtitleBox (left, top + 20, width, std::max (e - 20, 0));

    const auto& pending = model.getPendingEdit();
    g.setColour (paletteColour (Theme::Palette::text));
    g.setFont (Theme::getFont (18.0f, true));
    g.drawFittedText (pending.name, nameBox, juce::Justification::topLeft, 1, 0.7f);

    // This asks differsFromFactory(), whereas the Save button asks isEdited(). They are separate
    // questions, so "EDITED" does not by itself mean that Save is enabled.
    const juce::String subtitle = model.differsFromFactory() ? juce::String ("EDITED")
                                                             : juce::String (factoryPatternName (model.getSlotIndex()));
    if (subtitle.isNotEmpty() && subtitleBox.getHeight() >= 1)
    {
        g.setColour (paletteColour (Theme::Palette::textSecondary).withAlpha ((juce::uint8) 0xbf));
        g.setFont (Theme::getFont (9.0f, false));
        g.drawFittedText (subtitle, subtitleBox, juce::Justification::topLeft, 1, 0.8f);
    }

    paintHeaderControls (g, header);
}

void PatternEditor::paintHeaderControls (juce::Graphics& g, juce::Rectangle<int> header) const
{
    const Header layout (header);
    const auto& pending = model.getPendingEdit();

    paintLaneTabs (g, layout.tabStrip());
    // The lit state follows the selected lane, so choosing another tab can switch the button's
    // look without any change to the pattern.
    paintLiveRandomButton (g, layout.bounds (HeaderControl::liveRandom), model.isLaneLiveRandom (model.getSelectedLane()),
                           isHovered (HeaderControl::liveRandom), isPressed (HeaderControl::liveRandom));

    struct Button
    {
        HeaderControl control;
        juce::String text;
        bool primary;
        bool enabled;
        const char* icon;
    };

    // Only the step count is tied directly to the pattern's lock here; the model decides for the
    // next three, and Cancel stays enabled so that there is always a way out.
    const Button buttons[] = {
        { HeaderControl::stepCount, juce::String (model.getStepCount()), false, ! pending.locked, nullptr },
        { HeaderControl::reset, "Reset", false, model.canResetLane(), nullptr },
        { HeaderControl::restore, "Restore", false, model.canRestore(), nullptr },
        { HeaderControl::save, "Save", true, model.isEdited(), nullptr },
        { HeaderControl::cancel, {}, false, true, "x" },
    };

    // isPressed() also requires the control to be hovered, so a button loses its pressed look
    // while the pointer is held down outside it.
    for (const auto& b : buttons)
        paintHeaderButton (g, layout.bounds (b.control), b.text, b.primary, b.enabled, isHovered (b.control),
                           isPressed (b.control), b.icon);
}

void PatternEditor::paintLaneTabs (juce::Graphics& g, juce::Rectangle<int> strip) const
{
    const juce::Rectangle<int> inner (strip.getX() + 1, strip.getY() + 1, std::max (strip.getWidth() - 2, 0),
                                      std::max (strip.getHeight() - 2, 0));
    if (inner.isEmpty())
        return;

    const auto border = paletteColour (Theme::Palette::border);
    const int w = strip.getWidth() - 4;
    const int h = strip.getHeight() - 4;

    if (w > 0 && h > 0)
    {
        // The segments share the strip less a 2 pixel inset on each side: 240 becomes 236, or
        // about 39.33 per tab.
        const float segment = (float) w / 6.0f;
        const float x0 = (float) (strip.getX() + 2);
        const float y0 = (float) (strip.getY() + 2);

        for (int lane = 0; lane < PatternLanes::count; ++lane)
        {
            const float left = x0 + (float) lane * segment;
            // The last tab takes its right edge from the full width instead of adding another
            // segment, so float rounding cannot leave a sliver at the end.
            const float right = lane == PatternLanes::count - 1 ? x0 + (float) w : left + segment;
            const auto control = laneTab (lane);
            paintLaneTab (g, { left, y0, right - left, (float) h }, lane,
                          lane != PatternLanes::pan || model.isPanAvailable(), lane == model.getSelectedLane(),
                          isHovered (control), isPressed (control));
        }

        // Separators and frame come after the tabs, because the fills of selected or hovered tabs
        // would otherwise paint over them.
        g.setColour (border);
        for (int k = 1; k < PatternLanes::count; ++k)
            g.fillRect (juce::roundToInt (x0 + (float) k * segment), (int) y0, 1, h);
    }

    g.setColour (border);
    g.drawRect (inner, 1);
}

void PatternEditor::paintLaneTab (juce::Graphics& g, juce::Rectangle<float> segment, int lane, bool enabled,
                                  bool isSelected, bool hovered, bool pressed) const
{
    // A disabled tab drops all its states before the colours are chosen, so an unavailable pan
    // lane is never drawn as selected, even when it is the selected lane.
    if (! enabled)
        isSelected = hovered = pressed = false;

    const auto scheme = getButtonColours (ButtonRole::normal, enabled, hovered, pressed, isSelected);
    const auto laneColour = getLaneColour (lane);
    auto textColour = scheme.text;

    if (isSelected)
    {
        g.setColour (laneColour.withAlpha (pressed ? 0.28f : 0.18f));
        g.fillRect (segment);
        textColour = laneColour;
    }
    else if (hovered || pressed)
    {
        g.setColour (scheme.fill);
        g.fillRect (segment);
        textColour = paletteColour (Theme::Palette::text);
    }

    if (! enabled)
        textColour = textColour.withAlpha ((juce::uint8) 0x59);

    g.setColour (textColour);
    g.setFont (Theme::getFont (10.0f, false));
    g.drawFittedText (laneLabels[lane], segment.toNearestInt(), juce::Justification::centred, 1, 0.8f);

    // The dot is independent of the tab's enabled and selected states. u swings between 0 and 1
    // about every 2.1 seconds, taking the diameter from 4.32 to 6 pixels and the alpha from 0.85
    // to 1.
    if (model.isLaneLiveRandom (lane))
    {
        const double t = juce::Time::getMillisecondCounterHiRes() / 1000.0;
        const float u = 0.5f + 0.5f * (float) std::sin (3.0 * t);
        const float d = 6.0f * (0.72f + 0.28f * u);
        g.setColour (atAlpha (laneColour, 0.85f + 0.15f * u));
        g.fillEllipse (juce::Rectangle<float> (d, d).withCentre ({ segment.getRight() - 7.0f, segment.getY() + 6.0f }));
    }
}

void PatternEditor::paintLiveRandomButton (juce::Graphics& g, juce::Rectangle<int> r, bool on, bool hovered,
                                           bool pressed) const
{
    const auto scheme = getButtonColours (ButtonRole::normal, true, hovered, pressed, on);
    const auto inner = r.reduced (1);
    g.setColour (scheme.fill);
    g.fillRect (inner);
    g.setColour (scheme.border);
    g.drawRect (inner, 1);

    drawIcon (g, "activity", juce::Rectangle<float> (9.0f, 9.0f).withCentre (inner.toFloat().getCentre()),
              scheme.text.withAlpha ((juce::uint8) 0xff));

    if (! on)
        return;

    // The countdown is shown only while there is a playhead and a known count; otherwise the
    // configured interval stands in. With an interval of 4 and 2 bars left, the badge reads 2
    // during playback and 4 without a playhead. A count of 0 is valid and is shown.
    const int bars = playheadPosition >= 0.0f && barsUntilLiveRandom >= 0 ? barsUntilLiveRandom
                                                                           : (int) model.getPendingEdit().liveRandom.intervalBars;
    g.setColour (scheme.text);
    g.setFont (Theme::getFont (7.5f, true));
    g.drawText (juce::String (bars), juce::Rectangle<int> (r.getRight() - 14, r.getY() + 3, 10, 9),
                juce::Justification::centredRight, true);
}

void PatternEditor::paintHeaderButton (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, bool primary,
                                       bool enabled, bool hovered, bool pressed, const char* icon) const
{
    // Hover and press are masked by enabled, so a disabled button does not react to the pointer
    // even if a caller passes those flags.
    const auto scheme = getButtonColours (primary ? ButtonRole::primary : ButtonRole::normal, enabled,
                                          hovered && enabled, pressed && enabled, false);
    const auto inner = r.reduced (1);
    g.setColour (scheme.fill);
    g.fillRect (inner);
    g.setColour (scheme.border);
    g.drawRect (inner, 1);

    if (icon != nullptr)
    {
        const float side = juce::String (icon) == "activity" ? 9.0f : 7.0f;
        // The text is a fallback: it is drawn only if there is no icon or drawIcon() reports that
        // it drew nothing.
        if (drawIcon (g, icon, juce::Rectangle<float> (side, side).withCentre (inner.toFloat().getCentre()), scheme.text))
            return;
    }

    g.setColour (scheme.text);
    g.setFont (Theme::getFont (13.0f, false));
    g.drawText (text, r, juce::Justification::centred, true);
}

void PatternEditor::paintGridLines (juce::Graphics& g, const Grid& grid) const
{
    const auto colour = paletteColour (Theme::Palette::grid);
    const int beat = beatSpacing (grid.count);

    // One line more than there are steps, to close the last cell. That line would fall just
    // outside the grid, so it is pulled in: with left 33 and width 640, 673 becomes 672.
    for (int i = 0; i <= grid.count; ++i)
    {
        const int x = std::min (juce::roundToInt ((float) grid.left + (float) i * grid.cellWidth), grid.left + grid.width - 1);
        g.setColour (colour.withAlpha (i % beat == 0 ? 0.7f : 0.5f));
        g.fillRect (x, grid.top, 1, grid.height);
    }

    for (const float v : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        // yOf (0) is the row below the grid, so the limit moves the bottom line up onto the last
        // visible row.
        const int y = juce::jlimit (grid.top, grid.top + grid.height - 1, juce::roundToInt (grid.yOf (v)));
        // Comparing floats for equality works here because v is taken straight from the literals
        // in the list. The middle line is the strongest, then the top one.
        g.setColour (colour.withAlpha (v == 0.5f ? 0.75f : (v == 1.0f ? 0.7f : 0.55f)));
        g.fillRect (grid.left, y, grid.width, 1);
    }
}

// Builds a staircase: each step is a flat run across its cell, followed by a vertical riser to the
// next step's value. An empty grid gives an empty path, since even the starting point reads step
// 0.
juce::Path PatternEditor::buildLanePath (const Grid& grid, int lane) const
{
    const auto& shown = model.getShownPattern();
    const int lastX = grid.left + grid.width - 1;
    // Uses the same rounding and right-hand limit as paintGridLines(), so risers fall on the grid
    // lines. The added 0.5 centres the stroke on the pixel column.
    const auto xAt = [&] (int i)
    { return (float) std::min (lastX, juce::roundToInt ((float) grid.left + (float) i * grid.cellWidth)) + 0.5f; };
    const auto yAt = [&] (int i)
    {
        const float y = grid.yOf (PatternEditModel::normalisedValue (shown, lane, i));
        // Limits the line to the grid's rows, then snaps it to a row's centre to keep a one pixel
        // stroke sharp. With top 69 and height 298, value 1 lands on 69.5 and value 0 on 366.5.
        return std::floor (juce::jlimit ((float) grid.top + 0.5f, (float) (grid.top + grid.height) - 0.5f, y)) + 0.5f;
    };

    juce::Path path;
    if (grid.count <= 0)
        return path;

    path.startNewSubPath (xAt (0), yAt (0));
    for (int i = 0; i < grid.count; ++i)
    {
        path.lineTo (xAt (i + 1), yAt (i));
        // The last step has no successor, so its riser is left out and no value past the end is
        // read.
        if (i + 1 < grid.count)
            path.lineTo (xAt (i + 1), yAt (i + 1));
    }
    return path;
}

void PatternEditor::paintLanes (juce::Graphics& g, const Grid& grid) const
{
    const int selected = model.getSelectedLane();
    const auto& shown = model.getShownPattern();

    {
        // The clip covers the lines only and ends with this block. Handles reach 8 pixels beyond
        // their centre, so those at values 0 and 1 would be cut in half if they were drawn inside
        // it.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (grid.bounds());

        g.setColour (getLaneColour (selected).withAlpha ((juce::uint8) 0xd9));
        g.strokePath (buildLanePath (grid, selected), juce::PathStrokeType (1.5f));

        for (const int lane : ghostOrder)
        {
            if (! model.isGhostLane (lane))
                continue;
            g.setColour (getLaneColour (lane).withAlpha ((juce::uint8) (lane == PatternLanes::volume ? 0x40 : 0x38)));
            g.strokePath (buildLanePath (grid, lane), juce::PathStrokeType (1.0f));
        }
    }

    const auto gridColour = paletteColour (Theme::Palette::grid).withAlpha ((juce::uint8) 0x80);

    for (int i = 0; i < grid.count; ++i)
    {
        const float cx = (float) grid.left + (float) i * grid.cellWidth + grid.cellWidth * 0.5f;
        g.setColour (gridColour);
        g.fillRect (juce::roundToInt (cx), grid.top, 1, juce::roundToInt (grid.rowHeight));

        // Ghost handles go first so that the selected lane's handle ends up on top. Their alphas,
        // 0.25 and 0.22, match the 0x40 and 0x38 of the ghost lines.
        for (const int lane : ghostOrder)
        {
            if (! model.isGhostLane (lane))
                continue;
            const float v = PatternEditModel::normalisedValue (shown, lane, i);
            paintStepHandle (g, v, cx, grid.yOf (v), getLaneColour (lane), lane == PatternLanes::volume ? 0.25f : 0.22f, false);
        }

        const float v = PatternEditModel::normalisedValue (shown, selected, i);
        // Only the selected lane shows step locks; ghost handles are always passed false.
        paintStepHandle (g, v, cx, grid.yOf (v), getLaneColour (selected), 1.0f, model.isStepLocked (shown, selected, i));
    }
}

void PatternEditor::paintStepHandle (juce::Graphics& g, float v, float cx, float cy, juce::Colour c, float alpha,
                                     bool locked) const
{
    const juce::Rectangle<float> box (cx - 8.0f, cy - 8.0f, 16.0f, 16.0f);
    const float a = juce::jlimit (0.0f, 1.0f, alpha);
    // Fades small values: full strength from 0.12 upwards, falling in a straight line to 0.15 at
    // zero, so 0.06 gives 0.575. Both halves meet at 0.12, so there is no visible jump.
    const float e = v >= 0.12f ? 1.0f : v * 0.85f / 0.12f + 0.15f;
    const float w = v * 0.5f + 0.25f;
    const auto f = locked ? c.withMultipliedSaturation (0.38f) : c;
    const auto drawLock = [&] { drawIcon (g, "lock", juce::Rectangle<float> (9.0f, 9.0f).withCentre ({ cx, cy }), atAlpha (c, e * a)); };

    // From 0.01 up the handle is filled, with a gradient slightly stronger at the bottom. For
    // value 0.5 at full alpha, the fill runs from 0.5 to 0.6, the outline is 0.725 and the dot
    // 0.7. A locked step gets a paler fill and a lock in place of the dot.
    if (v >= 0.01f)
    {
        g.setGradientFill (juce::ColourGradient (atAlpha (f, e * w * a), cx, cy - 8.0f,
                                                 atAlpha (f, (w + 0.1f) * e * a), cx, cy + 8.0f, false));
        g.fillRect (box);
        g.setColour (atAlpha (c, (0.5f + 0.45f * v) * e * a));
        g.drawRect (box, 1.5f);

        if (locked)
            drawLock();
        else
        {
            g.setColour (atAlpha (c, (0.5f + 0.4f * v) * e * a));
            g.fillEllipse (cx - 2.4f, cy - 2.4f, 4.8f, 4.8f);
        }
        return;
    }

    // Values this small leave e below 0.23, so the floor of 0.48 applies and the empty handle
    // stays visible. The outline then gets about 0.16 and the dot about 0.25 at full alpha.
    const float faint = std::max (e, 0.48f);
    if (locked)
    {
        g.setColour (atAlpha (f, 0.55f * faint * a));
        g.fillRect (box);
    }
    g.setColour (atAlpha (c, 0.34f * faint * a));
    g.drawRect (box, 1.0f);

    if (locked)
        drawLock();
    else
    {
        g.setColour (atAlpha (c, 0.52f * faint * a));
        g.fillEllipse (cx - 2.0f, cy - 2.0f, 4.0f, 4.0f);
    }
}

void PatternEditor::paintPlayheadColumn (juce::Graphics& g, const Grid& grid) const
{
    if (playheadPosition < 0.0f || playheadPosition > 1.0f)
        return;

    // Position 1.0 is accepted, but would give one step too many, so it is held on the last: with
    // 16 steps, 0.5 gives step 8 and 1.0 gives 15. The tint is laid over lanes and handles already
    // drawn.
    const int step = juce::jlimit (0, grid.count - 1, (int) ((float) grid.count * playheadPosition));
    g.setColour (getLaneColour (model.getSelectedLane()).withAlpha ((juce::uint8) 0x24));
    g.fillRect ((float) grid.left + (float) step * grid.cellWidth, (float) grid.top, grid.cellWidth, grid.rowHeight);
}

void PatternEditor::paintStepNumbersAndScale (juce::Graphics& g, const Grid& grid) const
{
    const int beat = beatSpacing (grid.count);
    g.setColour (paletteColour (Theme::Palette::textFaint));
    g.setFont (Theme::getFont (11.0f, false));

    for (int i = 0; i < grid.count; ++i)
    {
        // The last step is numbered even when it is off the beat: 16 steps show 1, 5, 9, 13 and
        // 16.
        if (i % beat != 0 && i != grid.count - 1)
            continue;
        const int cx = juce::roundToInt ((float) grid.left + (float) i * grid.cellWidth + grid.cellWidth * 0.5f);
        g.drawText (stepNumber (i), juce::Rectangle<int> (cx - 16, grid.top + grid.height + 8, 32, 16),
                    juce::Justification::centred, true);
    }

    const int lane = model.getSelectedLane();
    // The volume lane has no scale, so this return must stay below the step numbers, which are
    // drawn for all lanes.
    if (lane == PatternLanes::volume)
        return;

    const int ax = grid.left - 8;
    const int bottom = grid.top + grid.height;
    // Top, middle and bottom stand for the normalised values 1, 0.5 and 0, in the same order as
    // the texts, because the loop below pairs them by index.
    const float ys[3] = { (float) bottom - grid.rowHeight, (float) bottom - grid.rowHeight * 0.5f, (float) bottom };
    const auto& labels = scaleLabels[lane];
    const char* const texts[3] = { labels.top, labels.middle, labels.bottom };

    // Whole-pixel rectangles keep the axis and its ticks one pixel sharp.
    g.setColour (getLaneColour (lane).withAlpha ((juce::uint8) 0xc7));
    g.fillRect (ax, juce::roundToInt (ys[0]), 1, bottom - juce::roundToInt (ys[0]));
    for (const float y : ys)
        g.fillRect (ax - 2, juce::roundToInt (y), 5, 1);

    // Labels end three pixels left of the ticks, so "+12" and "-12" never touch them.
    g.setFont (Theme::getFont (10.0f, true));
    for (int k = 0; k < 3; ++k)
        g.drawText (texts[k], juce::Rectangle<int> (ax - 33, juce::roundToInt (ys[k]) - 8, 30, 16),
                    juce::Justification::centredRight, true);
}
