#include "GuiTestSupport.h"
#include "ProcessorFixture.h"

#include "UI/Chain/FrequencyVisualizer.h"
#include "UI/Theme/ThemePalette.h"

#include <cmath>

namespace
{
// The stereo display on a real window, fed by a processor whose stereo
// capture runs as it does while an editor shows.
class StereoDisplayTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        GuiTest::allowDesktopWindows();
        ProcessorFixture::SetUp();
        makeNeutral();
        processor->setAnalysisEnabled (true);
        display = std::make_unique<FrequencyVisualizer> (*processor);
        display->setBounds (0, 0, 232, 132);
        display->addToDesktop (0);
        display->setVisible (true);
    }

    void TearDown() override
    {
        display.reset();
        ProcessorFixture::TearDown();
    }

    // Renders blocks of a stereo signal given per channel as functions of the sample index.
    void renderStereo (float (*left) (int), float (*right) (int), int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        for (int start = 0; start < numSamples; start += 256)
        {
            for (int i = 0; i < 256; ++i)
            {
                buffer.setSample (0, i, left (start + i));
                buffer.setSample (1, i, right (start + i));
            }
            processOneBlock (buffer);
        }
    }

    std::vector<juce::Point<float>> pathPoints() const
    {
        std::vector<juce::Point<float>> points;
        juce::Path::Iterator it (display->getCurrentPath());
        while (it.next())
            if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
                points.emplace_back (it.x1, it.y1);
        return points;
    }

    std::unique_ptr<FrequencyVisualizer> display;
};

float sine (int i) { return 0.9f * std::sin ((float) i * 0.05f); }
float silence (int) { return 0.0f; }
}

TEST_F (StereoDisplayTest, MonoSignalDrawsTheCentreLineInsideThePlot)
{
    playHead.playing = true;
    renderStereo (sine, sine, 8192);
    display->updateFromProcessor (1000.0);

    const auto geo = display->geometry();
    const auto points = pathPoints();
    ASSERT_GT (points.size(), 100u);
    float lowest = geo.cy, highest = geo.cy;
    for (const auto& p : points)
    {
        EXPECT_NEAR (p.x, geo.cx, 1.0e-3f);
        lowest = juce::jmax (lowest, p.y);
        highest = juce::jmin (highest, p.y);
    }
    // Full scale stays inside the unit circle, and the line has height.
    EXPECT_LE (lowest, geo.cy + geo.ry + 1.0e-3f);
    EXPECT_GE (highest, geo.cy - geo.ry - 1.0e-3f);
    EXPECT_GT (lowest - highest, geo.ry * 0.5f);

    GuiTest::snapshotAndWrite (*display, "stereo-display-mono");
}

TEST_F (StereoDisplayTest, OneChannelDrawsADiagonal)
{
    playHead.playing = true;
    renderStereo (sine, silence, 8192);
    display->updateFromProcessor (1000.0);
    const auto geo = display->geometry();
    const auto points = pathPoints();
    ASSERT_GT (points.size(), 100u);
    // Left only: side and mid have the same sign, lower left to upper right.
    for (const auto& p : points)
        EXPECT_NEAR (p.x - geo.cx, -(p.y - geo.cy) * geo.rx / geo.ry, 0.05f);
    GuiTest::snapshotAndWrite (*display, "stereo-display-left");
}

TEST_F (StereoDisplayTest, ACounterGoingBackwardsReadsTheCaptureAfresh)
{
    playHead.playing = false;
    renderStereo (sine, sine, 4096);
    display->updateFromProcessor (1000.0);
    ASSERT_TRUE (display->hasWindow());

    // A restarted capture: its counter is behind the one last read.
    processor->getAnalysisEngine().reset();
    display->updateFromProcessor (1010.0);
    EXPECT_FALSE (display->hasWindow());

    renderStereo (sine, silence, 4096);
    display->updateFromProcessor (1020.0);
    EXPECT_TRUE (display->hasWindow());
    EXPECT_FALSE (display->getCurrentPath().isEmpty());
}

TEST_F (StereoDisplayTest, StalePictureFadesAfter150Milliseconds)
{
    // Stopped transport: an audible window is still drawn.
    playHead.playing = false;
    renderStereo (sine, sine, 4096);
    display->updateFromProcessor (1000.0);
    ASSERT_TRUE (display->hasPicture());

    display->updateFromProcessor (1100.0);
    EXPECT_TRUE (display->hasPicture()) << "within 150 ms the picture stays";
    display->updateFromProcessor (1151.0);
    EXPECT_FALSE (display->hasPicture());
}

TEST_F (StereoDisplayTest, SilentStoppedAudioClearsAtOnceAndTheGainRelaxes)
{
    playHead.playing = false;
    renderStereo (sine, sine, 4096);
    display->updateFromProcessor (1000.0);
    ASSERT_TRUE (display->hasPicture());
    const float raisedGain = display->getGain();

    renderStereo (silence, silence, 8192);
    display->updateFromProcessor (1010.0);
    EXPECT_FALSE (display->hasPicture());
    EXPECT_NEAR (display->getGain(), raisedGain + (1.0f - raisedGain) * 0.1f, 1.0e-5f);
}

TEST_F (StereoDisplayTest, TinyPlotDrawsOnlyBackgroundAndOutline)
{
    playHead.playing = false;
    renderStereo (sine, sine, 4096);
    display->setSize (40, 42);
    EXPECT_FALSE (display->geometry().valid);
    display->updateFromProcessor (1000.0);
    EXPECT_TRUE (display->getCurrentPath().isEmpty());
}

TEST_F (StereoDisplayTest, CachedStrokesPaintTheSamePixelsAsStrokingThePaths)
{
    // Four windows: the current path over a full trail of three.
    playHead.playing = true;
    const auto compareBothWays = [this] (const juce::String& name)
    {
        // Over the editor's opaque background, as the display shows.
        const auto background = Theme::getPalette()[Theme::Palette::background];
        const auto cached = GuiTest::snapshotOverBackground (*display, background, name);
        display->setStrokeCaching (false);
        const auto stroked = GuiTest::snapshotOverBackground (*display, background, name + "-stroked");
        display->setStrokeCaching (true);

        ASSERT_EQ (cached.getBounds(), stroked.getBounds());
        // Filling through the cached coverage rounds some edge pixels apart
        // from stroking, by a level for each of the stacked strokes at most:
        // nothing that shows.
        int largest = 0, differing = 0;
        for (int y = 0; y < cached.getHeight(); ++y)
            for (int x = 0; x < cached.getWidth(); ++x)
            {
                const auto a = cached.getPixelAt (x, y), b = stroked.getPixelAt (x, y);
                const int difference = juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                                   std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
                largest = juce::jmax (largest, difference);
                differing += difference > 0 ? 1 : 0;
            }
        EXPECT_LE (largest, 2) << name;
        EXPECT_LT (differing, cached.getWidth() * cached.getHeight() / 100) << name;
    };

    for (int window = 0; window < 4; ++window)
    {
        renderStereo (sine, window % 2 == 0 ? silence : sine, 4096);
        display->updateFromProcessor (1000.0 + 40.0 * window);
        ASSERT_TRUE (display->hasPicture());
        compareBothWays ("stereo-display-trail-" + juce::String (window));
    }

    // A new size strokes the paths again for the new picture.
    display->setBounds (0, 0, 300, 180);
    renderStereo (sine, silence, 4096);
    display->updateFromProcessor (1200.0);
    compareBothWays ("stereo-display-resized");
}

TEST_F (StereoDisplayTest, AHiddenDisplayOrOneOutsideAWindowPollsNothing)
{
    playHead.playing = true;
    renderStereo (sine, sine, 4096);

    display->setVisible (false);
    display->updateFromProcessor (1000.0);
    EXPECT_FALSE (display->hasWindow());

    // Visible again, but inside a parent that is not in a window.
    display->setVisible (true);
    juce::Component parent;
    parent.setSize (300, 200);
    parent.addAndMakeVisible (*display);
    display->updateFromProcessor (1010.0);
    EXPECT_FALSE (display->hasWindow());
    parent.removeChildComponent (display.get());

    // Back in its window it reads the capture at once.
    display->addToDesktop (0);
    display->updateFromProcessor (1020.0);
    EXPECT_TRUE (display->hasWindow());
}
