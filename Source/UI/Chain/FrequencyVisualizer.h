#pragma once

#include "UI/Chain/PolylineCoverage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class TrellumAudioProcessor;

// A mid/side vectorscope of the plug-in's output: side across, mid up. It
// pulls short windows from the processor's stereo capture, scales them with an
// automatic gain, soft-clips them into the unit circle and draws the newest
// window over a fading trail of the three before it. Each window's path is
// covered once, at the trace's width and the glow's, and a frame is those
// coverages composed over a cached picture of the grid: one image drawn per
// frame where stroking would build and fill five outlines of thousands of
// segments.
class FrequencyVisualizer : public juce::Component,
                            public juce::SettableTooltipClient
{
public:
    static constexpr int bufferSize = 8192;
    static constexpr float silenceLevel = 2.0e-4f;
    static constexpr double staleAfterMs = 150.0;

    explicit FrequencyVisualizer (TrellumAudioProcessor& processor);

    // Polls the capture; the editor calls it at most every 33 ms.
    void updateFromProcessor();
    // The same with the clock given, for tests.
    void updateFromProcessor (double nowMs);

    struct Geometry
    {
        juce::Rectangle<float> plot;
        float cx = 0.0f, cy = 0.0f, rx = 0.0f, ry = 0.0f;
        bool valid = false;
    };
    Geometry geometry() const;

    float getGain() const noexcept { return gain; }
    bool hasWindow() const noexcept { return hasData; }
    int getSampleCount() const noexcept { return sampleCount; }
    // The newest window's path, the last of the trail; empty when nothing is drawn.
    const juce::Path& getCurrentPath() const noexcept { return trail[(size_t) trailIndex]; }
    bool hasPicture() const;

    // Off, every frame strokes its paths through the graphics context, as it
    // does on a scaled display (for tests that compare the two).
    void setCoverageRendering (bool shouldUseCoverage);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void reset();
    bool copyFromCapture();
    float frontLevel (int count) const;
    // Builds the next window's path in the oldest trail slot; false when there is none to draw.
    bool buildPath (const Geometry& geo);
    void clearPicture();
    // Where the trace is drawn, as far as its strokes reach; empty when nothing is.
    juce::Rectangle<int> traceArea (const Geometry& geo) const;
    void forgetTrace();

    // A trail path's coverage at the trace's width and the glow's, kept until the path changes.
    struct TraceCoverage
    {
        PolylineCoverage coverage;
        bool valid = false;
    };
    void drawGrid (juce::Graphics& g, const Geometry& geo) const;
    void drawStrokesDirectly (juce::Graphics& g, float width, juce::Colour accent) const;
    void coverIfNeeded (TraceCoverage& trace, const juce::Path& path, float width);
    // Strokes the grid and the paths through the graphics context.
    void drawDirectly (juce::Graphics& g, const Geometry& geo) const;
    void composePicture (const Geometry& geo, float width, juce::Colour accent, juce::Colour gridColour, juce::Colour panel);
    // Composes the picture of the plot `area` within `region`, both in the component's pixels.
    void composeTrace (juce::Rectangle<int> area, juce::Rectangle<int> region, float width, juce::Colour accent);
    void copyGrid (juce::Rectangle<int> area, juce::Rectangle<int> region);

    TrellumAudioProcessor& processor;
    std::array<std::array<float, bufferSize>, 2> leftBuffers {};
    std::array<std::array<float, bufferSize>, 2> rightBuffers {};
    int front = 0;
    int sampleCount = 0;
    int lastPublication = 0;
    double lastDataTime = 0.0;
    double lastPollMs = 0.0;
    bool hasData = false;
    bool wasPlaying = false;
    float gain = 1.0f;
    // The last three windows' paths, the newest at `trailIndex`. Whenever the
    // newest is empty so are the others.
    std::array<juce::Path, 3> trail;
    int trailIndex = 2;
    // The coverage of the trail's paths; the newest is the current path's.
    std::array<TraceCoverage, 3> trailCoverage;
    // The grid's lines in their colour on the panel's, over the plot area, and
    // the trace composed over them: what a frame draws, kept until either changes.
    juce::Image gridPicture, picture;
    juce::Colour pictureAccent, pictureGrid, picturePanel;
    float pictureWidth = 0.0f;
    bool pictureValid = false;
    // Once the picture holds a whole frame, it differs from the grid only
    // within `pictureTrace`, and a new window recomposes only there and where
    // the new trace lies.
    juce::Rectangle<int> pictureTrace;
    bool pictureWhole = false;
    bool coverageRendering = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyVisualizer)
};
