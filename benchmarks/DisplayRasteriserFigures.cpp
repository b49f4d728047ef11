/*
 * Times how long PolylineCoverage takes to clear itself and add one window of noise, and reports
 * that per covered pixel and per window. Eight noise paths are built first and their covered
 * pixels counted, then a closure that steps through the paths is timed over several rounds. The
 * pixel count comes from plain geometry here and not from PolylineCoverage, so the divisor stays
 * the same when the rasteriser changes.
 */
#include "DisplayRasteriserFigures.h"

#include "TargetReport.h"

#include "UI/Chain/PolylineCoverage.h"

#include <cmath>
#include <random>

namespace
{
    // The editor's display: 184 x 248 pixels, a plot of 152 x 216 about (92, 124),
    // a 1-pixel trace with its 2.2-pixel glow.
    constexpr int displayWidth = 184, displayHeight = 248;
    // The radii are one pixel less than half the plot, 76 and 108, so a point on the unit circle
    // stays a pixel inside its edge.
    constexpr float centreX = 92.0f, centreY = 124.0f, radiusX = 75.0f, radiusY = 107.0f;
    constexpr float traceWidth = 1.0f, glowWidth = 2.2f;
    constexpr int windowPoints = 3600;

    // A window of full-level white noise, independent per channel, as the
    // display draws it: mid up, side across, its automatic gain settled,
    // soft-clipped into the unit circle.
    juce::Path noiseWindow (std::mt19937& rng)
    {
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
        // Uniform noise in -1..1 has an RMS of sqrt (1/3), about 0.577, so this gain of about 1.09
        // brings a channel to an RMS of 0.63.
        const float gain = 0.63f / std::sqrt (1.0f / 3.0f);
        // Keeps the sign and bends large values more: 0.1 becomes about 0.097, and 1 becomes about
        // 0.74.
        const auto softClip = [] (float x) { return x / (std::abs (x) * 0.35f + 1.0f); };
        juce::Path path;
        for (int i = 0; i < windowPoints; ++i)
        {
            const float left = sample (rng), right = sample (rng);
            float mid = softClip ((left + right) * 0.5f * gain), side = softClip ((left - right) * 0.5f * gain);
            const float radius = std::sqrt (mid * mid + side * side);
            if (radius > 1.0f)
            {
                mid /= radius;
                side /= radius;
            }
            // y grows downwards on screen, so mid is subtracted: mid 0.5 with side 0 lands at (92,
            // 70.5), above the centre.
            const juce::Point<float> point (centreX + side * radiusX, centreY - mid * radiusY);
            if (i == 0)
                path.startNewSubPath (point);
            else
                path.lineTo (point);
        }
        return path;
    }

    // The pixels each segment reaches, summed over the segments: those whose
    // centres lie within the glow's half width and half a pixel's diagonal.
    double coveredPixels (const juce::Path& path)
    {
        // 1.1 + 0.7072 gives 1.8072 pixels; the second term is half the square root of two,
        // rounded up.
        const float reach = glowWidth * 0.5f + 0.7072f;
        // A pixel counts once for each segment that reaches it, so the sum can exceed the
        // display's 184 x 248 = 45632 pixels.
        double count = 0.0;
        juce::Path::Iterator it (path);
        juce::Point<float> last;
        while (it.next())
        {
            const juce::Point<float> point (it.x1, it.y1);
            if (it.elementType == juce::Path::Iterator::lineTo)
            {
                const juce::Line<float> segment (last, point);
                // Only pixels in the segment's box, widened by the reach, can pass the distance
                // test; the intersection leaves out those off the display.
                const auto box = juce::Rectangle<float> (last, point).expanded (reach).getSmallestIntegerContainer()
                                     .getIntersection ({ 0, 0, displayWidth, displayHeight });
                for (int y = box.getY(); y < box.getBottom(); ++y)
                    for (int x = box.getX(); x < box.getRight(); ++x)
                    {
                        juce::Point<float> nearest;
                        if (segment.getDistanceFromPoint ({ (float) x + 0.5f, (float) y + 0.5f }, nearest) < reach)
                            count += 1.0;
                    }
            }
            // Also runs for the sub-path's start, which gives the first line its starting point.
            last = point;
        }
        return count;
    }
}

void reportDisplayRasteriser (int rounds)
{
    // The fixed seed repeats the same windows on each run with the same standard library, so
    // figures from two runs can be compared.
    std::mt19937 rng (36);
    std::vector<juce::Path> windows;
    double pixels = 0.0;
    for (int i = 0; i < 8; ++i)
    {
        windows.push_back (noiseWindow (rng));
        // Adding an eighth of each count leaves the mean over the eight windows; change both
        // eights together.
        pixels += coveredPixels (windows.back()) / 8.0;
    }

    PolylineCoverage coverage;
    coverage.setSize (displayWidth, displayHeight);
    size_t next = 0;
    const auto frame = [&]
    {
        coverage.clear();
        coverage.add (windows[next], traceWidth, glowWidth);
        // Stepping through the windows keeps the timing from resting on the shape of a single
        // path.
        next = (next + 1) % windows.size();
    };
    // One untimed frame first, so that work done only on the first use stays out of the rounds.
    frame();

    std::vector<double> seconds;
    for (int r = 0; r < rounds; ++r)
        seconds.push_back (TargetReport::secondsPerCall (frame, 0.05));

    // The fastest round is the one least disturbed by other load; the median in the text shows how
    // far a typical round lies from it.
    const auto best = TargetReport::minimum (seconds);
    const auto how = "best of " + std::to_string (rounds) + " rounds, thread CPU time, " + std::to_string (windowPoints)
                     + "-point windows of white noise at the editor's plot size (" + juce::String (pixels / 1000.0, 0).toStdString()
                     + " thousand covered pixels each); median "
                     + juce::String (TargetReport::median (seconds) / pixels * 1.0e9, 2).toStdString() + " ns";
    // Seconds per window over pixels per window, in nanoseconds: 2 ms for a million pixels would
    // read 2 ns.
    TargetReport::report ("stereo display rasteriser, ns per covered pixel", best / pixels * 1.0e9, "ns", how);
    // The share of a core is the time for 30 windows as a percentage of one second: 1 ms a window
    // would read 1000 us and 3 %.
    TargetReport::report ("stereo display rasteriser, one window at both widths", best * 1.0e6, "us",
                          "the same; at 30 windows a second, " + juce::String (best * 30.0 * 100.0, 2).toStdString() + " % of one core");
}
