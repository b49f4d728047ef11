/*
 * Turns captured stereo windows into a mid/side trace and keeps the pixels of the last frame so
 * that little is redrawn. Each poll copies a window into the spare buffer, builds its path in the
 * oldest of three trail slots and, on success, advances the trail index and marks the picture out
 * of date. Painting then composes the cached trace coverages over the cached grid, or strokes the
 * paths directly where that route is not used. Code that changes a path, the size, a width or a
 * colour must drop the matching validity flag.
 */
#include "UI/Chain/FrequencyVisualizer.h"

#include "Processor/TrellumAudioProcessor.h"
#include "UI/Chain/TraceComposer.h"
#include "UI/Theme/ShownInWindow.h"
#include "UI/Theme/ThemeManager.h"
#include "UI/Theme/ThemePalette.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr float margin = 16.0f;

float softClip (float x)
{
    // The limit is 1 / 0.35, about 2.86, and not 1: an input of 1 gives 0.74 but 5.5 gives 1.88,
    // which is why buildPath() still limits the radius.
    return x / (std::abs (x) * 0.35f + 1.0f);
}

juce::PathStrokeType strokeType (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// The glow's width, in the trace's.
constexpr float glowScale = 2.2f;

float strokeWidth (const FrequencyVisualizer::Geometry& geo)
{
    // One hundredth of the smaller radius: 200 pixels give a 2 pixel line, and radii under 100
    // stay at 1.
    return juce::jlimit (1.0f, 3.8f, juce::jmin (geo.rx, geo.ry) * 0.01f);
}
}

FrequencyVisualizer::FrequencyVisualizer (TrellumAudioProcessor& owner)
    : processor (owner)
{
    setTooltip ("Stereo image of the output.");
    // It paints its own background as it shows over the editor's, so the
    // editor need not paint beneath it at every frame.
    setOpaque (true);
    reset();
    processor.getAnalysisEngine().setStereoCaptureEnabled (true);
}

FrequencyVisualizer::Geometry FrequencyVisualizer::geometry() const
{
    Geometry geo;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const float pw = juce::jmax (w - 2.0f * margin, 0.0f);
    const float ph = juce::jmax (h - 2.0f * margin, 0.0f);
    geo.plot = { margin, margin, pw, ph };
    // The plot must be more than 10 pixels each way, so the component needs over 42; otherwise the
    // radii stay zero and nothing is traced.
    geo.valid = w > 0.0f && h > 0.0f && pw > 10.0f && ph > 10.0f;
    geo.cx = margin + pw * 0.5f;
    geo.cy = margin + ph * 0.5f;
    if (geo.valid)
    {
        geo.rx = juce::jmax (pw * 0.5f - 1.0f, 0.0f);
        geo.ry = juce::jmax (ph * 0.5f - 1.0f, 0.0f);
    }
    return geo;
}

void FrequencyVisualizer::reset()
{
    for (auto& buffer : leftBuffers)
        buffer.fill (0.0f);
    for (auto& buffer : rightBuffers)
        buffer.fill (0.0f);
    sampleCount = 0;
    lastPublication = 0;
    lastDataTime = 0.0;
    hasData = false;
    for (auto& path : trail)
        path.clear();
    gain = 1.0f;
    trailIndex = 2;
    forgetTrace();
}

bool FrequencyVisualizer::copyFromCapture()
{
    auto& capture = processor.getAnalysisEngine();

    // A counter behind ours means the capture restarted: read it from scratch.
    if (capture.getChangeCount() < lastPublication)
    {
        lastPublication = 0;
        hasData = false;
    }

    // The capture's reader locks the published buffer and re-checks its
    // counter after copying, so an accepted copy is never one a publication
    // was still writing.
    const int back = 1 - front;
    // The reader gets a local copy of the counter, so a refused read leaves the front buffer, its
    // count and lastPublication as they were.
    int seen = lastPublication;
    const int copied = capture.readLatest (leftBuffers[(size_t) back].data(), rightBuffers[(size_t) back].data(),
                                           AnalysisEngine::displayWindow (processor.getSampleRate()), seen);
    if (copied < 4)
        return false;

    front = back;
    sampleCount = copied;
    lastPublication = seen;
    hasData = true;
    return true;
}

float FrequencyVisualizer::frontLevel (int count) const
{
    const int n = juce::jmin (count, bufferSize);
    if (n <= 0)
        return 0.0f;
    const auto& left = leftBuffers[(size_t) front];
    const auto& right = rightBuffers[(size_t) front];
    const int stride = juce::jmax (n / 512, 1);
    double sum = 0.0;
    int taken = 0;
    for (int i = 0; i < n; i += stride, ++taken)
    {
        const float mid = (left[(size_t) i] + right[(size_t) i]) * 0.5f;
        const float side = (left[(size_t) i] - right[(size_t) i]) * 0.5f;
        // The sum equals half of left squared plus right squared, so a signal in opposite phase,
        // whose mid is zero, still counts as loud.
        sum += (double) (mid * mid + side * side);
    }
    return (float) std::sqrt (sum / (double) taken);
}

bool FrequencyVisualizer::buildPath (const Geometry& geo)
{
    // The oldest window's path gives way to the new one, keeping its storage.
    auto& path = trail[(size_t) ((trailIndex + 1) % 3)];
    // The slot is emptied even when the method then returns false; the caller answers that with
    // clearPicture(), which also drops the coverage still held for this slot.
    path.clear();
    const int m = juce::jmin (AnalysisEngine::displayWindow (processor.getSampleRate()), juce::jmin (sampleCount, bufferSize));
    if (! geo.valid || geo.rx <= 0.0f || geo.ry <= 0.0f || ! hasData || m < 4)
        return false;

    const float level = frontLevel (m);
    if (level < silenceLevel)
    {
        gain += (1.0f - gain) * 0.12f;
        return false;
    }

    // The aim is a level of 0.63: a window at 0.21 wants a gain of 3, and the gain covers 17% of
    // the way per window, so 1 becomes 1.34. A window at 0.1 would want 6.3 and is held to 5.5.
    const float target = juce::jlimit (0.8f, 5.5f, 0.63f / juce::jmax (level, 1.0e-4f));
    gain += (target - gain) * 0.17f;

    const auto& left = leftBuffers[(size_t) front];
    const auto& right = rightBuffers[(size_t) front];
    // Keeps the path under 4000 points: 4096 samples are taken by twos, giving 2048.
    const int stride = juce::jmax (m / 2000, 1);
    path.preallocateSpace (3 * (m / stride + 1));
    for (int i = 0; i < m; i += stride)
    {
        float mid = softClip ((left[(size_t) i] + right[(size_t) i]) * 0.5f * gain);
        float side = softClip ((left[(size_t) i] - right[(size_t) i]) * 0.5f * gain);
        const float radius = std::sqrt (mid * mid + side * side);
        if (radius > 1.0f)
        {
            // Dividing both by the same radius keeps the direction and puts the point on the
            // circle.
            mid /= radius;
            side /= radius;
        }
        const juce::Point<float> point (geo.cx + side * geo.rx, geo.cy - mid * geo.ry);
        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }
    return true;
}

juce::Rectangle<int> FrequencyVisualizer::traceArea (const Geometry& geo) const
{
    // Testing the newest path is enough, since the others are empty whenever it is.
    if (! geo.valid || geo.rx <= 0.0f || geo.ry <= 0.0f || getCurrentPath().isEmpty())
        return {};
    auto bounds = getCurrentPath().getBounds();
    for (const auto& path : trail)
        if (! path.isEmpty())
            bounds = bounds.getUnion (path.getBounds());
    // The glow's half width and a pixel of antialiasing beyond it.
    return bounds.expanded (glowScale * strokeWidth (geo) * 0.5f + 1.0f).getSmallestIntegerContainer();
}

bool FrequencyVisualizer::hasPicture() const
{
    for (const auto& path : trail)
        if (! path.isEmpty())
            return true;
    return false;
}

void FrequencyVisualizer::clearPicture()
{
    for (auto& path : trail)
        path.clear();
    trailIndex = 2;
    forgetTrace();
}

void FrequencyVisualizer::forgetTrace()
{
    for (auto& trace : trailCoverage)
        trace.valid = false;
    // Dropping both flags makes the next composition rewrite the whole plot rather than only the
    // old and new trace areas. The grid picture stays usable.
    pictureValid = false;
    pictureWhole = false;
}

void FrequencyVisualizer::setCoverageRendering (bool shouldUseCoverage)
{
    coverageRendering = shouldUseCoverage;
    forgetTrace();
}

void FrequencyVisualizer::resized()
{
    forgetTrace();
    gridPicture = {};
}

void FrequencyVisualizer::updateFromProcessor()
{
    updateFromProcessor (juce::Time::getMillisecondCounterHiRes());
}

void FrequencyVisualizer::updateFromProcessor (double nowMs)
{
    if (! isShownInWindow (*this) || ! isEnabled())
        return;

    const bool playing = processor.isPlaybackActive();
    const auto geo = geometry();
    const auto repaintArea = geo.valid ? geo.plot.toNearestInt() : getLocalBounds();
    // Taken before any path changes, as the old trace's area must be repainted for it to vanish.
    const auto tracedBefore = traceArea (geo);

    const bool playbackChanged = playing != wasPlaying;
    if (playbackChanged)
    {
        // The start or stop of playback begins a new picture: gain, trail and counter go back to
        // their defaults, and the stale clock is set to now because reset() zeroes it.
        reset();
        lastDataTime = nowMs;
        wasPlaying = playing;
    }

    bool changed = false;
    bool clearStale = false;

    if (copyFromCapture())
    {
        lastDataTime = nowMs;
        // A silent window while playing still reaches buildPath(), which eases the gain and
        // returns false; while stopped it takes the stale route and repaints only if something was
        // drawn.
        if (playing || frontLevel (sampleCount) >= silenceLevel)
        {
            if (buildPath (geo))
            {
                // Commits the slot buildPath() filled: index 2 becomes 0, leaving slot 1 as the
                // oldest and slot 2 as the one between. Only this slot's coverage is redone, and
                // pictureWhole stays set so that just the changed region is composed.
                trailIndex = (trailIndex + 1) % 3;
                trailCoverage[(size_t) trailIndex].valid = false;
                pictureValid = false;
            }
            else
            {
                clearPicture();
            }
            changed = true;
        }
        else
        {
            clearStale = true;
        }
    }
    else if (nowMs - lastDataTime > staleAfterMs)
    {
        clearStale = true;
    }

    if (clearStale && hasPicture())
    {
        clearPicture();
        changed = true;
    }

    // With nothing drawn the gain eases back to unity, a tenth of the way
    // every 33 ms whatever the rate of the polls.
    if (getCurrentPath().isEmpty())
        gain += (1.0f - gain) * (1.0f - std::pow (0.9f, (float) juce::jlimit (0.0, 1000.0, nowMs - lastPollMs) / 33.0f));
    // Recorded after the easing that measures from it. A gap of 66 ms eases the gain by 1 - 0.81,
    // or 19%, and a long gap, such as time spent hidden, counts as one second at most.
    lastPollMs = nowMs;

    // A new window repaints only where the old and new traces lie.
    if (playbackChanged)
        repaint (repaintArea);
    else if (changed)
        repaint (tracedBefore.getUnion (traceArea (geo)).getIntersection (repaintArea));
}

void FrequencyVisualizer::paint (juce::Graphics& g)
{
    Theme::Manager::getInstance();
    const auto& palette = Theme::getPalette();
    using P = Theme::Palette;

    const auto panel = palette[P::background].overlaidWith (juce::Colour (0x38141414));
    const auto border = palette[P::border].withAlpha ((juce::uint8) 0xff);
    const auto geo = geometry();
    // Coverage levels are pixels: on a scaled display everything is stroked at its scale instead.
    if (! geo.valid || ! coverageRendering || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        g.fillAll (panel);
        g.setColour (border);
        g.drawRect (getLocalBounds().toFloat(), 1.0f);
        if (geo.valid)
            drawDirectly (g, geo);
        return;
    }

    // The picture is opaque, the panel's colour beneath its grid: the panel
    // is filled only around it.
    const auto area = geo.plot.getSmallestIntegerContainer();
    composePicture (geo, strokeWidth (geo), palette[P::accent], palette[P::grid].withAlpha ((juce::uint8) 0x59), panel);
    {
        // The saved state ends with this block, so the exclusion is lifted before the picture is
        // drawn into that same area.
        juce::Graphics::ScopedSaveState around (g);
        g.excludeClipRegion (area);
        g.fillAll (panel);
        g.setColour (border);
        g.drawRect (getLocalBounds().toFloat(), 1.0f);
    }
    g.drawImageAt (picture, area.getX(), area.getY());
}

void FrequencyVisualizer::drawDirectly (juce::Graphics& g, const Geometry& geo) const
{
    const auto& palette = Theme::getPalette();
    using P = Theme::Palette;
    g.setColour (palette[P::grid].withAlpha ((juce::uint8) 0x59));
    drawGrid (g, geo);
    if (geo.rx > 0.0f && geo.ry > 0.0f && ! getCurrentPath().isEmpty())
        drawStrokesDirectly (g, strokeWidth (geo), palette[P::accent]);
}

void FrequencyVisualizer::drawGrid (juce::Graphics& g, const Geometry& geo) const
{
    // Starting at 17, a pixel inside the margin, with the plot less 2 as its size, the ellipse has
    // radii rx and ry, the edge that a trace radius of 1 reaches. The second ellipse is half its
    // size.
    const float a = juce::jmax (geo.plot.getWidth() - 2.0f, 0.0f);
    const float b = juce::jmax (geo.plot.getHeight() - 2.0f, 0.0f);
    // The cosine of 45 degrees, so the diagonals end on the outer ellipse. A signal in one channel
    // alone has mid and side of equal size and lies on one of them.
    constexpr float diagonal = 0.70710677f;
    g.drawEllipse (17.0f, 17.0f, a, b, 1.0f);
    g.drawEllipse (17.0f + a / 4.0f, 17.0f + b / 4.0f, a / 2.0f, b / 2.0f, 1.0f);
    g.drawLine (17.0f, geo.cy, 17.0f + a, geo.cy, 1.0f);
    g.drawLine (geo.cx, 17.0f, geo.cx, 17.0f + b, 1.0f);
    g.drawLine (geo.cx - diagonal * geo.rx, geo.cy - diagonal * geo.ry, geo.cx + diagonal * geo.rx,
                geo.cy + diagonal * geo.ry, 1.0f);
    g.drawLine (geo.cx - diagonal * geo.rx, geo.cy + diagonal * geo.ry, geo.cx + diagonal * geo.rx,
                geo.cy - diagonal * geo.ry, 1.0f);
}

// Oldest trail first, then the glow and the core of the current window.
void FrequencyVisualizer::drawStrokesDirectly (juce::Graphics& g, float width, juce::Colour accent) const
{
    const auto stroke = [&g] (const juce::Path& path, juce::Colour colour, float pathWidth)
    {
        if (path.isEmpty())
            return;
        g.setColour (colour);
        g.strokePath (path, strokeType (pathWidth));
    };
    // With the index at 0 the order is slot 1, slot 2, slot 0; the newest path is stroked at its
    // trail strength and then again as glow and core.
    stroke (trail[(size_t) ((trailIndex + 1) % 3)], accent.withAlpha (TraceComposer::trailAlphas[0]), width);
    stroke (trail[(size_t) ((trailIndex + 2) % 3)], accent.withAlpha (TraceComposer::trailAlphas[1]), width);
    stroke (trail[(size_t) trailIndex], accent.withAlpha (TraceComposer::trailAlphas[2]), width);
    stroke (getCurrentPath(), accent.withAlpha (TraceComposer::glowAlpha), glowScale * width);
    stroke (getCurrentPath(), accent.withAlpha (TraceComposer::coreAlpha), width);
}

void FrequencyVisualizer::coverIfNeeded (TraceCoverage& trace, const juce::Path& path, float width)
{
    if (trace.valid)
        return;
    if (trace.coverage.getWidth() != getWidth() || trace.coverage.getHeight() != getHeight())
        trace.coverage.setSize (getWidth(), getHeight());
    else
        trace.coverage.clear();
    trace.coverage.add (path, width, glowScale * width);
    trace.valid = true;
}

void FrequencyVisualizer::composePicture (const Geometry& geo, float width, juce::Colour accent, juce::Colour gridColour,
                                          juce::Colour panel)
{
    const auto area = geo.plot.getSmallestIntegerContainer();
    if (! gridPicture.isValid() || gridPicture.getBounds() != area.withZeroOrigin() || pictureGrid != gridColour
        || picturePanel != panel)
    {
        // Created uncleared, as the fill below covers it; the picture's own pixels all get written
        // because pictureWhole is reset here.
        gridPicture = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
        // Opaque, so that drawing it into the window copies its pixels rather than blending them.
        picture = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
        juce::Graphics grid (gridPicture);
        grid.fillAll (panel);
        // drawGrid() works in component coordinates; with the plot at 16, its ellipse at 17 lands
        // on column 1 of the image.
        grid.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()));
        grid.setColour (gridColour);
        drawGrid (grid, geo);
        pictureGrid = gridColour;
        picturePanel = panel;
        pictureValid = false;
        pictureWhole = false;
    }
    // A new width spoils the coverages too, while a new accent only needs them composed again,
    // over the whole plot.
    if (pictureWidth != width)
        forgetTrace();
    if (pictureAccent != accent)
        pictureWhole = false;
    if (pictureValid && pictureWhole)
        return;
    pictureAccent = accent;
    pictureWidth = width;
    pictureValid = true;

    const bool traced = geo.rx > 0.0f && geo.ry > 0.0f && ! getCurrentPath().isEmpty();
    const auto traceNow = traced ? traceArea (geo).getIntersection (area) : juce::Rectangle<int>();
    // The old trace's area is included so that the grid is put back where the new trace does not
    // reach.
    const auto region = pictureWhole ? pictureTrace.getUnion (traceNow).getIntersection (area) : area;
    pictureTrace = traceNow;
    pictureWhole = true;

    if (traced)
        composeTrace (area, region, width, accent);
    else
        copyGrid (area, region);
}

void FrequencyVisualizer::copyGrid (juce::Rectangle<int> area, juce::Rectangle<int> region)
{
    const juce::Image::BitmapData grid (gridPicture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (picture, juce::Image::BitmapData::writeOnly);
    // Region and area are in component pixels, while the images start at the plot's corner: a
    // region at 40 with a plot at 16 starts at column 24.
    const auto x = region.getX() - area.getX();
    for (int y = region.getY() - area.getY(); y < region.getBottom() - area.getY(); ++y)
    {
        const auto* from = reinterpret_cast<const juce::PixelARGB*> (grid.getPixelPointer (x, y));
        auto* to = reinterpret_cast<juce::PixelRGB*> (out.getPixelPointer (x, y));
        for (int i = 0; i < region.getWidth(); ++i)
            to[i].set (from[i]);
    }
}

// The trail's coverages are taken once each; the picture is them composed over the grid's.
void FrequencyVisualizer::composeTrace (juce::Rectangle<int> area, juce::Rectangle<int> region, float width, juce::Colour accent)
{
    const std::array<size_t, 3> oldestFirst { (size_t) ((trailIndex + 1) % 3), (size_t) ((trailIndex + 2) % 3), (size_t) trailIndex };
    // After one new window just its slot is covered anew; the other two keep theirs.
    for (const auto slot : oldestFirst)
        coverIfNeeded (trailCoverage[slot], trail[slot], width);

    const auto& older = trailCoverage[oldestFirst[0]].coverage;
    const auto& old = trailCoverage[oldestFirst[1]].coverage;
    const auto& newest = trailCoverage[oldestFirst[2]].coverage;
    const TraceComposer composer (accent);
    const juce::Image::BitmapData grid (gridPicture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (picture, juce::Image::BitmapData::writeOnly);
    const auto left = region.getX() - area.getX();
    // Coverage rows hold two values a pixel, hence the doubled offset, and count from the
    // component's edge, unlike the image rows, which count from the plot's. The region must lie
    // within the plot, as composePicture() ensures by intersecting it.
    for (int row = region.getY(); row < region.getBottom(); ++row)
        composer.composeRow (older.getPairs (row) + 2 * region.getX(), old.getPairs (row) + 2 * region.getX(),
                             newest.getPairs (row) + 2 * region.getX(),
                             reinterpret_cast<const juce::PixelARGB*> (grid.getPixelPointer (left, row - area.getY())),
                             reinterpret_cast<juce::PixelRGB*> (out.getPixelPointer (left, row - area.getY())), region.getWidth());
}
