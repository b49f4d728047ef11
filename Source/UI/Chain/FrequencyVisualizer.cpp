#include "UI/Chain/FrequencyVisualizer.h"

#include "Processor/TrellumAudioProcessor.h"
#include "UI/Theme/ShownInWindow.h"
#include "UI/Theme/ThemeManager.h"
#include "UI/Theme/ThemePalette.h"

#include <cmath>

namespace
{
constexpr float margin = 16.0f;

float softClip (float x)
{
    return x / (std::abs (x) * 0.35f + 1.0f);
}

juce::PathStrokeType strokeType (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}
}

FrequencyVisualizer::FrequencyVisualizer (TrellumAudioProcessor& owner)
    : processor (owner)
{
    setTooltip ("Stereo image of the output.");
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
    currentPath.clear();
    for (auto& path : trail)
        path.clear();
    gain = 1.0f;
    trailIndex = 2;
    forgetStrokes();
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
        sum += (double) (mid * mid + side * side);
    }
    return (float) std::sqrt (sum / (double) taken);
}

void FrequencyVisualizer::buildPath (const Geometry& geo)
{
    currentPath.clear();
    const int m = juce::jmin (AnalysisEngine::displayWindow (processor.getSampleRate()), juce::jmin (sampleCount, bufferSize));
    if (! geo.valid || geo.rx <= 0.0f || geo.ry <= 0.0f || ! hasData || m < 4)
        return;

    const float level = frontLevel (m);
    if (level < silenceLevel)
    {
        gain += (1.0f - gain) * 0.12f;
        return;
    }

    const float target = juce::jlimit (0.8f, 5.5f, 0.63f / juce::jmax (level, 1.0e-4f));
    gain += (target - gain) * 0.17f;

    const auto& left = leftBuffers[(size_t) front];
    const auto& right = rightBuffers[(size_t) front];
    const int stride = juce::jmax (m / 2000, 1);
    currentPath.preallocateSpace (3 * (m / stride + 1));
    for (int i = 0; i < m; i += stride)
    {
        float mid = softClip ((left[(size_t) i] + right[(size_t) i]) * 0.5f * gain);
        float side = softClip ((left[(size_t) i] - right[(size_t) i]) * 0.5f * gain);
        const float radius = std::sqrt (mid * mid + side * side);
        if (radius > 1.0f)
        {
            mid /= radius;
            side /= radius;
        }
        const juce::Point<float> point (geo.cx + side * geo.rx, geo.cy - mid * geo.ry);
        if (i == 0)
            currentPath.startNewSubPath (point);
        else
            currentPath.lineTo (point);
    }
}

bool FrequencyVisualizer::hasPicture() const
{
    if (! currentPath.isEmpty())
        return true;
    for (const auto& path : trail)
        if (! path.isEmpty())
            return true;
    return false;
}

void FrequencyVisualizer::clearPicture()
{
    currentPath.clear();
    for (auto& path : trail)
        path.clear();
    trailIndex = 2;
    forgetStrokes();
}

void FrequencyVisualizer::forgetStrokes()
{
    for (auto& stroke : trailStrokes)
        forget (stroke);
    forget (glowStroke);
}

void FrequencyVisualizer::setStrokeCaching (bool shouldCache)
{
    strokeCaching = shouldCache;
    forgetStrokes();
    gridPicture = {};
}

void FrequencyVisualizer::resized()
{
    forgetStrokes();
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

    const bool playbackChanged = playing != wasPlaying;
    if (playbackChanged)
    {
        reset();
        lastDataTime = nowMs;
        wasPlaying = playing;
    }

    bool changed = false;
    bool clearStale = false;

    if (copyFromCapture())
    {
        lastDataTime = nowMs;
        if (playing || frontLevel (sampleCount) >= silenceLevel)
        {
            buildPath (geo);
            if (currentPath.isEmpty())
            {
                clearPicture();
            }
            else
            {
                trailIndex = (trailIndex + 1) % 3;
                trail[(size_t) trailIndex] = currentPath;
                forget (trailStrokes[(size_t) trailIndex]);
                forget (glowStroke);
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

    if (currentPath.isEmpty())
        gain += (1.0f - gain) * 0.1f;

    if (playbackChanged || changed)
        repaint (repaintArea);
}

void FrequencyVisualizer::paint (juce::Graphics& g)
{
    Theme::Manager::getInstance();
    const auto& palette = Theme::getPalette();
    using P = Theme::Palette;

    g.fillAll (juce::Colour (0x38141414));
    g.setColour (palette[P::border].withAlpha ((juce::uint8) 0xff));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);

    const auto geo = geometry();
    if (! geo.valid)
        return;

    // A cached picture is drawn at whole pixels: with any scaling everything is drawn afresh.
    const bool useCache = strokeCaching && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
    const auto gridColour = palette[P::grid].withAlpha ((juce::uint8) 0x59);
    if (! useCache)
    {
        g.setColour (gridColour);
        drawGrid (g, geo);
    }
    else
    {
        // The grid drawn onto a clear picture holds the very pixels it blends
        // over what is below, but where its lines cross.
        if (! gridPicture.isValid() || gridPictureColour != gridColour)
        {
            gridPicture = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true, juce::SoftwareImageType());
            gridPictureColour = gridColour;
            juce::Graphics picture (gridPicture);
            picture.setColour (gridColour);
            drawGrid (picture, geo);
        }
        g.drawImageAt (gridPicture, 0, 0);
    }

    if (geo.rx <= 0.0f || geo.ry <= 0.0f || currentPath.isEmpty())
        return;

    const float e = juce::jlimit (1.0f, 3.8f, juce::jmin (geo.rx, geo.ry) * 0.01f);
    const auto accent = palette[P::accent];
    const auto older = (size_t) ((trailIndex + 1) % 3);
    const auto old = (size_t) ((trailIndex + 2) % 3);
    const auto newest = (size_t) trailIndex;

    drawStroke (g, trail[older], trailStrokes[older], accent.withAlpha ((juce::uint8) 0x0d), e, useCache);
    drawStroke (g, trail[old], trailStrokes[old], accent.withAlpha ((juce::uint8) 0x17), e, useCache);
    drawStroke (g, trail[newest], trailStrokes[newest], accent.withAlpha ((juce::uint8) 0x24), e, useCache);
    drawStroke (g, currentPath, glowStroke, accent.withAlpha ((juce::uint8) 0x1c), 2.2f * e, useCache);
    // The current path is the newest trail's path: its stroke at this width is the same picture.
    drawStroke (g, currentPath, trailStrokes[newest], accent.withAlpha ((juce::uint8) 0x4a), e, useCache);
}

void FrequencyVisualizer::drawGrid (juce::Graphics& g, const Geometry& geo) const
{
    const float a = juce::jmax (geo.plot.getWidth() - 2.0f, 0.0f);
    const float b = juce::jmax (geo.plot.getHeight() - 2.0f, 0.0f);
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

void FrequencyVisualizer::drawStroke (juce::Graphics& g, const juce::Path& path, CachedCoverage& cached, juce::Colour colour,
                                      float width, bool useCache)
{
    if (path.isEmpty())
        return;

    g.setColour (colour);
    if (! useCache)
    {
        g.strokePath (path, strokeType (width));
        return;
    }

    // The stroke's coverage goes into the alpha of an ARGB picture unchanged
    // (an alpha-only one would lose one level), so filling through it gives
    // the pixels stroking would, but for rounding. Only the path's bounds,
    // grown by the half width and the caps' antialiasing, are cleared and filled.
    if (! cached.valid)
    {
        if (cached.picture.getWidth() != getWidth() || cached.picture.getHeight() != getHeight())
            cached.picture = juce::Image (juce::Image::ARGB, juce::jmax (getWidth(), 1), juce::jmax (getHeight(), 1), true,
                                          juce::SoftwareImageType());
        else if (! cached.area.isEmpty())
            cached.picture.clear (cached.area);

        cached.area = path.getBounds().expanded (width * 0.5f + 2.0f).getSmallestIntegerContainer().getIntersection (getLocalBounds());
        cached.valid = true;
        juce::Graphics picture (cached.picture);
        picture.setColour (juce::Colours::white);
        picture.strokePath (path, strokeType (width));
    }
    if (! cached.area.isEmpty())
        g.drawImageAt (cached.picture.getClippedImage (cached.area), cached.area.getX(), cached.area.getY(), true);
}
