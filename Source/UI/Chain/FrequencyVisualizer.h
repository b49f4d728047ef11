#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class TrellumAudioProcessor;

// A mid/side vectorscope of the plug-in's output: side across, mid up. It
// pulls short windows from the processor's stereo capture, scales them with an
// automatic gain, soft-clips them into the unit circle and draws the newest
// window over a fading trail of the three before it. Each window is stroked
// once into a coverage picture that later frames fill at the trail's alphas,
// so a frame costs two strokes, not five; the grid is a cached picture too.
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
    const juce::Path& getCurrentPath() const noexcept { return currentPath; }
    bool hasPicture() const;

    // Off, every frame strokes its paths afresh (for tests that compare the two).
    void setStrokeCaching (bool shouldCache);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void reset();
    bool copyFromCapture();
    float frontLevel (int count) const;
    void buildPath (const Geometry& geo);
    void clearPicture();
    void forgetStrokes();

    // A stroke's coverage, in the alpha of a picture of the display's size
    // that is kept and cleared for the next stroke, over `area`.
    struct CachedCoverage
    {
        juce::Image picture;
        juce::Rectangle<int> area;
        bool valid = false;
    };
    static void forget (CachedCoverage& cached) noexcept { cached.valid = false; }
    void drawGrid (juce::Graphics& g, const Geometry& geo) const;
    void drawStroke (juce::Graphics& g, const juce::Path& path, CachedCoverage& cached, juce::Colour colour, float width,
                     bool useCache);

    TrellumAudioProcessor& processor;
    std::array<std::array<float, bufferSize>, 2> leftBuffers {};
    std::array<std::array<float, bufferSize>, 2> rightBuffers {};
    int front = 0;
    int sampleCount = 0;
    int lastPublication = 0;
    double lastDataTime = 0.0;
    bool hasData = false;
    bool wasPlaying = false;
    float gain = 1.0f;
    juce::Path currentPath;
    std::array<juce::Path, 3> trail;
    int trailIndex = 2;
    // The strokes of the trail's paths at the trail's width (the newest is the
    // current path's), and of the current path at the glow's width.
    std::array<CachedCoverage, 3> trailStrokes;
    CachedCoverage glowStroke;
    // The grid's lines, drawn in their colour onto a clear picture of the display's size.
    juce::Image gridPicture;
    juce::Colour gridPictureColour;
    bool strokeCaching = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyVisualizer)
};
