/*
 * Shows one pattern slot and turns mouse gestures on it into callbacks. Setters store state and
 * repaint only on a change, several of them only the part that changed, and paint skips marks that
 * the clip region does not touch. The picture is rendered once into previewImage and reused until
 * the pattern, size, scale or look changes; the playhead is painted over it and so never
 * invalidates it. In the mouse handlers, clickPending and dragging decide whether a press ends as
 * a click, a drag or neither.
 */
#include "UI/Pattern/PatternThumbnail.h"

#include "Patterns/FactoryPatterns.h"
#include "Processor/TrellumAudioProcessor.h"
#include "Shared/ParameterIds.h"
#include "UI/Pattern/DragDescription.h"
#include "UI/Pattern/LaneLabels.h"
#include "UI/Pattern/PatternPreview.h"
#include "UI/Theme/IconRegistry.h"
#include "UI/Theme/LaneColours.h"
#include "UI/Theme/PaletteColour.h"
#include "UI/Theme/ThemeFonts.h"

#include <algorithm>
#include <cmath>

namespace
{
    // How far a lane value may lie from neutral and still count as neutral in findActiveLanes.
    constexpr float activeTolerance = 1.0e-4f;
    // The order in which the tooltip names edited lanes.
    constexpr int editedLabelOrder[PatternLanes::count] = { PatternLanes::volume, PatternLanes::pan, PatternLanes::width,
                                                            PatternLanes::pitch, PatternLanes::time, PatternLanes::grain };
}

PatternThumbnail::PatternThumbnail (TrellumAudioProcessor& p) : processor (p)
{
}

PatternThumbnail::~PatternThumbnail() = default;

// A lane is active as soon as one of its values leaves neutral; a lane without values stays
// inactive.
std::array<bool, 6> PatternThumbnail::findActiveLanes (const VolumePattern& pattern)
{
    std::array<bool, 6> active {};

    for (int lane = PatternLanes::width; lane < PatternLanes::count; ++lane)
    {
        const auto& values = pattern.getLane (lane);
        // The test is written as a negated comparison so that a NaN, which fails it, counts as
        // active.
        active[(size_t) lane] = std::any_of (values.begin(), values.end(), [lane] (float v)
                                             { return ! (std::abs (v - PatternLanes::neutral[lane]) <= activeTolerance); });
    }

    return active;
}

void PatternThumbnail::setPattern (const VolumePattern& newPattern)
{
    // The name is compared on its own as well, because the caption and the tooltip show it.
    if (newPattern.equals (pattern) && newPattern.name == pattern.name)
        return;

    // A new variation of the same pattern (live random, every bar) changes
    // only the picture: the caption and marks around it, whose text and icon
    // cost more to draw than the picture, stay as they were.
    const bool marksKept = newPattern.name == pattern.name && newPattern.steps.size() == pattern.steps.size()
                           && newPattern.liveRandom.enabled == pattern.liveRandom.enabled;

    pattern = newPattern;
    laneActive = findActiveLanes (pattern);
    previewDirty = true;
    // The same position can fall on another step once the number of steps differs.
    playheadStep = stepForPosition (playheadPosition);

    // One pixel around the picture holds the playhead column's edges.
    if (const auto picture = getPreviewArea(); marksKept && ! picture.isEmpty())
        repaint (picture.expanded (1));
    else
        repaint();
}

// For changes that the cache test in renderPreviewIfNeeded cannot see, such as new colours.
void PatternThumbnail::markPreviewDirty()
{
    previewDirty = true;
    repaint();
}

void PatternThumbnail::setSelected (bool isSelected)
{
    // The selection is the frame's colour. While the sequencer plays it moves
    // at every step: the two frames are all that change, not the picture
    // and the marks within them, whose text and icons cost most to draw.
    if (std::exchange (selected, isSelected) != isSelected)
    {
        const auto bounds = getLocalBounds();
        repaint (bounds.withHeight (1));
        repaint (bounds.withTop (bounds.getBottom() - 1));
        repaint (bounds.withWidth (1));
        repaint (bounds.withLeft (bounds.getRight() - 1));
    }
}

void PatternThumbnail::setEdited (bool isEdited)
{
    if (std::exchange (edited, isEdited) != isEdited)
        repaint();
}

void PatternThumbnail::setLaneEdited (int lane, bool isEdited)
{
    // The range test comes first, so a lane outside it never reaches the array.
    if (lane >= 0 && lane < PatternLanes::count && std::exchange (laneEdited[(size_t) lane], isEdited) != isEdited)
        repaint();
}

// Going through setLaneEdited means that lanes whose mark stays the same cause no repaint.
void PatternThumbnail::setLaneEdits (const PatternLaneDiff& diff)
{
    setLaneEdited (PatternLanes::volume, diff.volume);
    setLaneEdited (PatternLanes::pan, diff.pan);
    setLaneEdited (PatternLanes::width, diff.width);
    setLaneEdited (PatternLanes::pitch, diff.pitch);
    setLaneEdited (PatternLanes::time, diff.time);
    setLaneEdited (PatternLanes::grain, diff.grain);
}

bool PatternThumbnail::isLaneEdited (int lane) const noexcept
{
    return lane >= 0 && lane < PatternLanes::count && laneEdited[(size_t) lane];
}

// Lane 0, the volume lane, is never reported as active: it is drawn in any case.
bool PatternThumbnail::isLaneActive (int lane) const noexcept
{
    return lane > 0 && lane < PatternLanes::count && laneActive[(size_t) lane];
}

void PatternThumbnail::setLocked (bool isLocked)
{
    if (std::exchange (locked, isLocked) != isLocked)
        repaint();
}

void PatternThumbnail::setSequencerMode (bool on)
{
    if (std::exchange (sequencerMode, on) != on)
        repaint();
}

void PatternThumbnail::setSelectorHover (bool hovered)
{
    if (std::exchange (selectorHover, hovered) != hovered)
        repaint();
}

void PatternThumbnail::setAnchorVisible (bool visible)
{
    if (std::exchange (anchorVisible, visible) != visible)
        repaint();
}

void PatternThumbnail::setDropTarget (bool isTarget)
{
    if (std::exchange (dropTarget, isTarget) != isTarget)
        repaint();
}

void PatternThumbnail::setUsedByStep (bool used)
{
    if (std::exchange (usedByStep, used) != used)
        repaint();
}

void PatternThumbnail::setStepBadge (int badge)
{
    // Values outside 1..8 all become -1, so going from one of them to another repaints nothing.
    const int value = badge >= 1 && badge <= 8 ? badge : -1;
    // The outline's stroke reaches half a pixel outside the badge.
    if (std::exchange (stepBadge, value) != value)
        repaint (getBadgeArea().expanded (1));
}

// Maps 0..1 to a step, or gives -1 with no steps or a negative position. With 16 steps, 0.5 is
// step 8, and 1.0 would be 16 but is held at 15. The position must not be NaN, which
// setPlayheadPosition sees to.
int PatternThumbnail::stepForPosition (float position) const noexcept
{
    const int count = pattern.steps.size();
    if (count <= 0 || position < 0.0f)
        return -1;

    return std::clamp ((int) ((float) count * position), 0, count - 1);
}

void PatternThumbnail::setPlayheadPosition (float position)
{
    // A NaN fails the comparison and clears the playhead like a negative position.
    playheadPosition = position >= 0.0f ? std::min (position, 1.0f) : -1.0f;

    const int step = stepForPosition (playheadPosition);
    // The position moves far more often than the step, and only a new step changes what is drawn.
    if (step == playheadStep)
        return;

    // Both columns need a repaint: the old one to remove the highlight, the new one to show it.
    // Either can be -1 for no playhead.
    const int oldStep = std::exchange (playheadStep, step);

    if (getPreviewArea().isEmpty())
    {
        repaint();
        return;
    }

    for (const int s : { oldStep, step })
        if (s >= 0)
            repaint (getStepColumnArea (s));
}

// A centred square at least 20 pixels from each edge, empty once the component is 40 pixels or
// less in either direction. At 100 x 80 the room inside is 60 x 40, so the square is 40 wide and
// starts at (30, 20). The margin matters for speed: the picture with its extra pixel around it
// stays clear of the areas of the marks, so repainting it draws none of them.
juce::Rectangle<int> PatternThumbnail::getPreviewArea() const noexcept
{
    const int w = std::max (getWidth() - 40, 0);
    const int h = std::max (getHeight() - 40, 0);
    const int m = std::min (w, h);
    return { w / 2 - m / 2 + 20, h / 2 - m / 2 + 20, m, m };
}

juce::Rectangle<int> PatternThumbnail::getCaptionArea() const noexcept
{
    return { 0, getHeight() - 16, getWidth(), 16 };
}

juce::Rectangle<int> PatternThumbnail::getIconArea() const noexcept
{
    return { getWidth() - 14, 4, 10, 10 };
}

juce::Rectangle<int> PatternThumbnail::getBadgeArea() const noexcept
{
    return { 4, 4, 10, 10 };
}

juce::Rectangle<int> PatternThumbnail::getStepCountAndLiveMarksArea() const noexcept
{
    // The count's box and a column of up to six dots below it.
    return { getWidth() - 15, 16, 12, 10 + 6 * PatternLanes::count };
}

// PatternSelector::getAnchorPoint repeats this place in its own terms, so the two must change
// together.
juce::Point<float> PatternThumbnail::getAnchor() const noexcept
{
    return { (float) (getWidth() / 2), 9.0f };
}

// The step's column in whole pixels plus one on each side, for edges that paintPlayhead draws at
// fractions of a pixel. With a picture 53 wide and 16 steps, step 3 runs from 9.94 to 13.25; this
// gives pixels 9 to 14 of the picture.
juce::Rectangle<int> PatternThumbnail::getStepColumnArea (int step) const noexcept
{
    const auto area = getPreviewArea();
    const int count = pattern.steps.size();
    if (count <= 0)
        return {};

    const int m = area.getWidth();
    const int x = juce::roundToInt ((double) step * m / count);
    const int next = step >= count - 1 ? m : juce::roundToInt ((double) (step + 1) * m / count);
    // Where steps are narrower than two pixels, three still hold the one-pixel minimum that
    // paintPlayhead draws.
    const int width = next - x < 2 ? 3 : next - x + 2;
    return { area.getX() - 1 + x, area.getY() - 1, width, m + 2 };
}

bool PatternThumbnail::isSequencerOn() const
{
    auto* parameter = processor.getParameterState().getParameter (ParameterIds::stepSequencerEnabled);
    return parameter != nullptr && parameter->getValue() > 0.5f;
}

bool PatternThumbnail::isInIconBox (juce::Point<float> p) const noexcept
{
    const float w = (float) getWidth();
    return p.x >= w - 14.0f && p.x < w - 4.0f && p.y >= 4.0f && p.y <= 13.0f;
}

// The hit box is 10 x 10 around getAnchor, larger than the dot and so easier to hit.
bool PatternThumbnail::isInAnchorBox (juce::Point<float> p) const noexcept
{
    const float cx = (float) (getWidth() / 2);
    return p.x >= cx - 5.0f && p.x < cx + 5.0f && p.y >= 4.0f && p.y < 14.0f;
}

// The sequencer notice comes before the rest, then the hint that mouseMove left for the spot under
// the pointer, and only then the description of the pattern.
juce::String PatternThumbnail::getTooltip()
{
    if (sequencerMode)
        return "Pattern selection is locked while the sequencer is on. Right-click a pattern to lock or unlock it.";

    if (hoverTooltip.isNotEmpty())
        return hoverTooltip;

    juce::String text = pattern.name;
    if (const juce::String factoryName (factoryPatternName (slotIndex)); factoryName.isNotEmpty())
        text << ". " << factoryName;
    text << ". " << pattern.steps.size() << " steps";

    juce::StringArray editedLabels, liveLabels;
    // Edited lanes follow editedLabelOrder, while live-random lanes below follow their index.
    for (const int lane : editedLabelOrder)
        if (laneEdited[(size_t) lane])
            editedLabels.add (laneLabels[lane]);
    for (int lane = 0; lane < PatternLanes::count; ++lane)
        if (pattern.liveRandom.enabled[(size_t) lane])
            liveLabels.add (laneLabels[lane]);

    if (! editedLabels.isEmpty())
        text << ". Edited: " << editedLabels.joinIntoString ("/");
    if (! liveLabels.isEmpty())
        text << ". Live random: " << liveLabels.joinIntoString ("/");

    text << (locked ? ". Pattern locked. Right-click to unlock" : ". Double-click to edit. Right-click to lock");
    return text + ".";
}

// Keeps the hint in step with the pointer; cleared, it lets getTooltip describe the pattern. The
// lock is tested first because a locked slot does not open from the icon.
void PatternThumbnail::mouseMove (const juce::MouseEvent& e)
{
    if (locked)
        hoverTooltip = "Pattern locked. Right-click to unlock.";
    else if (isSequencerOn() && isInAnchorBox (e.position))
        hoverTooltip = "Drag to assign " + pattern.name + " to a step.";
    else if (isInIconBox (e.position))
        hoverTooltip = "Open the pattern editor.";
    else
        hoverTooltip.clear();
}

void PatternThumbnail::mouseEnter (const juce::MouseEvent&)
{
    mouseOver = true;
    // The caption changes while the pointer is over the thumbnail, see paintCaption.
    repaint();
}

void PatternThumbnail::mouseExit (const juce::MouseEvent&)
{
    mouseOver = false;
    hoverTooltip.clear();
    repaint();
}

void PatternThumbnail::mouseDown (const juce::MouseEvent& e)
{
    // Starts each press afresh, whatever the last gesture left behind.
    dragging = false;
    clickPending = false;

    if (e.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick();
        return;
    }

    // The pen icon opens the editor with a single press.
    if (! locked && isInIconBox (e.position))
    {
        if (onDoubleClick)
            onDoubleClick();
        return;
    }

    clickPending = true;
}

// Reports a click only for a press that mouseDown left pending and that did not become a drag.
void PatternThumbnail::mouseUp (const juce::MouseEvent&)
{
    const bool click = clickPending && ! dragging;
    clickPending = false;
    dragging = false;

    if (click && onClick)
        onClick();
}

void PatternThumbnail::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The first press of the pair has already passed through mouseUp, so onClick may have run
    // before the pattern opens.
    clickPending = false;
    dragging = false;

    if (e.mods.isRightButtonDown() || locked)
        return;

    if (onDoubleClick)
        onDoubleClick();
}

void PatternThumbnail::mouseDrag (const juce::MouseEvent& e)
{
    // After the drag has begun, JUCE keeps sending drag events; the dragging flag stops them from
    // starting it again.
    if (! e.mods.isLeftButtonDown() || dragging || slotIndex < 0)
        return;

    // Applies with the sequencer off too: a press that wanders more than 5 pixels selects nothing
    // on release.
    if (e.getDistanceFromDragStart() > 5)
        clickPending = false;

    if (! isSequencerOn())
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr)
        return;

    // Set before the callback and startDragging, so that the release cannot count as a click.
    dragging = true;
    // The owner expects screen coordinates, and the wire starts at the dot, not at the pointer.
    if (onDragStart)
        onDragStart (localPointToGlobal (getAnchor()));

    // The drag wire shows the drag, so the image is a transparent speck.
    juce::Image speck (juce::Image::ARGB, 2, 2, true);
    const juce::Point<int> offset (1, 1);
    container->startDragging (makePatternDragDescription (slotIndex), this, juce::ScaledImage (speck, 1.0),
                              false, &offset, &e.source);
}

// A component that is hidden or disabled during a press may never get the mouse-up or mouse-exit
// that would reset these flags.
void PatternThumbnail::clearGesture()
{
    const bool wasSet = mouseOver || dragging || clickPending;
    mouseOver = dragging = clickPending = false;

    if (wasSet)
        repaint();
}

void PatternThumbnail::visibilityChanged()
{
    if (! isShowing())
        clearGesture();
}

void PatternThumbnail::enablementChanged()
{
    if (! isEnabled())
        clearGesture();
}

void PatternThumbnail::lookAndFeelChanged()
{
    // The picture is stored with its colours, so it has to be rendered again for a new look.
    markPreviewDirty();
}

juce::MouseCursor PatternThumbnail::getMouseCursor()
{
    return isEnabled() && ! locked ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;
}

void PatternThumbnail::resized()
{
    previewDirty = true;
    previewArea = {};
    // The scale asked for is at least 1, so 0 can never match the cached one.
    previewScale = 0.0f;
}

// Lists the rectangles of the layout, with the badge and anchor only while they show. The numbers
// repeat those of the paint methods and must follow them.
void PatternThumbnail::getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const
{
    const int w = getWidth();
    rects.add (getPreviewArea());
    rects.add (getCaptionArea());
    rects.add (getIconArea());
    if (stepBadge >= 1)
        rects.add (getBadgeArea());

    const auto& enabled = pattern.liveRandom.enabled;
    const int liveLanes = (int) std::count (enabled.begin(), enabled.end(), true);
    // The count's box, made 6 pixels taller for each live-random lane, which is the spacing of the
    // dots.
    rects.add ({ w - 15, 16, 12, 6 * liveLanes + 10 });

    if (anchorVisible)
        rects.add ({ juce::roundToInt ((float) w / 2.0f - 4.0f), 5, 8, 8 });
}

// Renders at the display's physical scale, so that a picture 53 pixels wide becomes an image of
// 106 at scale 2 and stays sharp. The image is reused while the area, scale and size match and
// nothing has marked it dirty.
void PatternThumbnail::renderPreviewIfNeeded (juce::Rectangle<int> area, float scale)
{
    if (area.isEmpty())
        return;

    const float s = std::max (scale, 1.0f);
    const int width = std::max (juce::roundToInt ((float) area.getWidth() * s), 1);
    const int height = std::max (juce::roundToInt ((float) area.getHeight() * s), 1);

    if (! previewDirty && area == previewArea && s == previewScale && previewImage.isValid()
        && previewImage.getWidth() == width && previewImage.getHeight() == height)
        return;

    previewImage = juce::Image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics ig (previewImage);
        // The picture is drawn in the component's units at its own origin; the transform enlarges
        // it to the image's pixels.
        ig.addTransform (juce::AffineTransform::scale (s));
        // The Graphics ends with this block, so drawing into the image is finished before paint
        // uses it.
        PatternPreview::draw (ig, pattern, laneActive, { 0, 0, area.getWidth(), area.getHeight() });
    }
    previewArea = area;
    previewScale = s;
    previewDirty = false;
}

void PatternThumbnail::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    g.setColour (juce::Colour (0x38141414));
    g.fillRect (bounds);
    g.setColour (selected ? juce::Colour (0xff5cdcff) : paletteColour (Theme::Palette::border));
    g.drawRect (bounds, 1);

    if (! pattern.steps.isEmpty())
    {
        const auto area = getPreviewArea();
        renderPreviewIfNeeded (area, g.getInternalContext().getPhysicalPixelScaleFactor());

        if (previewImage.isValid())
        {
            if (! g.isClipEmpty())
                g.drawImage (previewImage, area.toFloat(), juce::RectanglePlacement::stretchToFit);
        }
        else
        {
            // Draws straight into the component when there is no image to show.
            PatternPreview::draw (g, pattern, laneActive, area);
        }

        if (playheadStep >= 0)
            paintPlayhead (g);
    }

    // A playhead repaints one column of the picture: the marks around it,
    // whose text and icons cost more than the column, are skipped then.
    const auto touches = [&g] (juce::Rectangle<int> area) { return g.clipRegionIntersects (area.expanded (2)); };
    if (touches (getCaptionArea()))
        paintCaption (g);
    if (touches (getStepCountAndLiveMarksArea()))
        paintStepCountAndLiveMarks (g);
    if (touches (getBadgeArea()))
        paintBadge (g);
    if (anchorVisible && touches (juce::Rectangle<float> (12.0f, 12.0f).withCentre (getAnchor()).getSmallestIntegerContainer()))
        paintAnchor (g);
    if (touches (getIconArea()))
        paintIcon (g);
}

void PatternThumbnail::paintPlayhead (juce::Graphics& g) const
{
    const auto area = getPreviewArea().toFloat();
    const int count = pattern.steps.size();
    const float side = area.getWidth();
    const float x = area.getX() + (float) playheadStep * side / (float) count;
    // The last step ends exactly at the picture's edge, free of rounding from the division.
    const float next = playheadStep >= count - 1 ? area.getRight() : area.getX() + (float) (playheadStep + 1) * side / (float) count;

    g.setColour (getLaneColour (PatternLanes::volume).withAlpha ((juce::uint8) 31));
    // At least one pixel wide, or the playhead would fade out in patterns with very many steps.
    g.fillRect (x, area.getY(), std::max (next - x, 1.0f), side);
}

// Normally the pattern's name. Under the pointer an edited slot says so, even where it has a
// factory name to show instead.
void PatternThumbnail::paintCaption (juce::Graphics& g) const
{
    juce::String caption = pattern.name;
    if (mouseOver)
    {
        const juce::String factoryName (factoryPatternName (slotIndex));
        if (edited)
            caption = "EDITED";
        else if (factoryName.isNotEmpty())
            caption = factoryName;
    }

    g.setColour (paletteColour (Theme::Palette::textBright));
    g.setFont (Theme::getFont (9.5f, false));
    g.drawFittedText (caption, getCaptionArea(), juce::Justification::centred, 1, 0.8f);
}

void PatternThumbnail::paintStepCountAndLiveMarks (juce::Graphics& g) const
{
    const int w = getWidth();
    g.setColour (paletteColour (Theme::Palette::textFaint));
    g.setFont (Theme::getFont (9.0f, true));
    g.drawText (juce::String (pattern.steps.size()), juce::Rectangle<int> (w - 15, 16, 12, 10),
                juce::Justification::centred, false);

    // Dots are stacked without holes: only enabled lanes advance y. The first is centred at 28,
    // and a sixth would be at 58, within the area that paint tests, which ends at 62.
    float y = 28.0f;
    for (int lane = 0; lane < PatternLanes::count; ++lane)
    {
        if (! pattern.liveRandom.enabled[(size_t) lane])
            continue;

        g.setColour (getLaneColour (lane).withAlpha ((juce::uint8) 230));
        g.fillEllipse ((float) (w - 9) - 1.5f, y - 1.5f, 3.0f, 3.0f);
        y += 6.0f;
    }
}

void PatternThumbnail::paintBadge (juce::Graphics& g) const
{
    if (stepBadge < 1)
        return;

    const auto box = getBadgeArea().toFloat();
    const auto accent = paletteColour (Theme::Palette::accent);
    g.setColour (paletteColour (Theme::Palette::surfaceDeep).withAlpha ((juce::uint8) 143));
    g.fillRoundedRectangle (box, 2.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 153));
    g.drawRoundedRectangle (box, 2.0f, 1.0f);
    g.setColour (accent);
    g.setFont (Theme::getFont (7.0f, true));
    g.drawText (juce::String (stepBadge), getBadgeArea(), juce::Justification::centred, false);
}

// Four looks, the strongest first: the drop target under the pointer, another drop target, a slot
// that a step uses, and an idle one. The first two take their fill from the pulse and so brighten
// and fade while a step is dragged.
void PatternThumbnail::paintAnchor (juce::Graphics& g) const
{
    const auto centre = getAnchor();
    const auto accent = paletteColour (Theme::Palette::accent);
    const auto pulse = [this] (float peak)
    { return (juce::uint8) std::min (juce::roundToInt ((0.4f + 0.6f * pulseAlpha) * peak), 255); };
    const juce::Colour bright (0xffa7ecff);

    float diameter = 4.0f;
    juce::Colour fill, outline;

    if (dropTarget && selectorHover)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 56));
        // The halo is the widest part at 8.25 pixels, well inside the 12-pixel box that paint
        // tests for the anchor.
        g.fillEllipse (juce::Rectangle<float> (8.25f, 8.25f).withCentre (centre));
        diameter = 5.25f;
        fill = bright.withAlpha (pulse (242.0f));
        outline = bright;
    }
    else if (dropTarget)
    {
        diameter = 4.5f;
        fill = accent.withAlpha (pulse (191.0f));
        outline = accent.withAlpha ((juce::uint8) 230);
    }
    else if (usedByStep)
    {
        fill = accent.withAlpha ((juce::uint8) 191);
        outline = accent.withAlpha ((juce::uint8) 217);
    }
    else
    {
        fill = paletteColour (Theme::Palette::textFaint).withAlpha ((juce::uint8) 204);
        outline = paletteColour (Theme::Palette::grid).withAlpha ((juce::uint8) 204);
    }

    const auto dot = juce::Rectangle<float> (diameter, diameter).withCentre (centre);
    g.setColour (fill);
    g.fillEllipse (dot);
    g.setColour (outline);
    g.drawEllipse (dot, 0.8f);
}

// The lock takes the pen's place, matching mouseDown, which opens the editor from here only while
// the slot is unlocked. For an unlocked slot the accent colour marks it as edited.
void PatternThumbnail::paintIcon (juce::Graphics& g) const
{
    const auto accent = paletteColour (Theme::Palette::accent);
    if (locked)
        drawIcon (g, "lock", getIconArea().toFloat(), accent);
    else
        drawIcon (g, "pen-line", getIconArea().toFloat(), edited ? accent : paletteColour (Theme::Palette::textMuted));
}
