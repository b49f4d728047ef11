#include "GuiTestSupport.h"
#include "ProcessorFixture.h"

#include "UI/Chain/FrequencyVisualizer.h"
#include "UI/Theme/ThemePalette.h"

#include <cmath>
#include <functional>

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

// Full-level white noise, the same on every run, independent per channel.
float noiseFrom (juce::uint32 seed, int i)
{
    auto h = (juce::uint32) i * 0x9e3779b9u + seed;
    h = (h ^ (h >> 16)) * 0x7feb352du;
    h = (h ^ (h >> 15)) * 0x846ca68bu;
    h ^= h >> 16;
    return (float) (h >> 8) / (float) (1u << 23) - 1.0f;
}
float leftNoise (int i) { return noiseFrom (0x1234u, i); }
float rightNoise (int i) { return noiseFrom (0xabcdu, i); }
}

TEST_F (StereoDisplayTest, ANewWindowRepaintsWhereTheOldAndTheNewTracesLie)
{
    GuiTest::RepaintProbe probe { *display };
    const auto repaintedBy = [&probe] (const std::function<void()>& change)
    {
        do
            probe.reset();
        while (probe.waitForPaint (100));
        change();
        return probe.waitForPaint() ? probe.getArea() : juce::Rectangle<int>();
    };
    // The pixels a trace can touch: within the glow's half width and the
    // antialiasing beyond it of the path (1.1 + 0.71 px at this size).
    const auto traceBounds = [this] { return display->getCurrentPath().getBounds().expanded (1.81f).getSmallestIntegerContainer(); };

    // A quiet sine in the left channel, then in the right: two short diagonals
    // about the centre, the gain still far from lifting them to full size.
    playHead.playing = true;
    display->updateFromProcessor (900.0);
    const auto quiet = [] (int i) { return 0.02f * std::sin ((float) i * 0.05f); };
    renderStereo (quiet, silence, 4096);
    display->updateFromProcessor (1000.0);
    const auto first = traceBounds();

    const auto area = repaintedBy ([&] {
        renderStereo (silence, quiet, 4096);
        display->updateFromProcessor (1040.0);
    });
    const auto second = traceBounds();
    EXPECT_TRUE (area.contains (first)) << area.toString() << " holds " << first.toString();
    EXPECT_TRUE (area.contains (second)) << area.toString() << " holds " << second.toString();
    EXPECT_LT (area.getWidth() * area.getHeight(), display->geometry().plot.getWidth() * display->geometry().plot.getHeight() / 2);

    // A change of transport starts afresh: the whole plot.
    const auto restart = repaintedBy ([&] {
        playHead.playing = false;
        display->updateFromProcessor (1080.0);
    });
    EXPECT_TRUE (restart.contains (display->geometry().plot.toNearestInt())) << restart.toString();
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
    display->updateFromProcessor (1033.0);
    EXPECT_FALSE (display->hasPicture());
    // A tenth of the way back to unity every 33 ms, however far apart the polls come.
    const auto relaxed = raisedGain + (1.0f - raisedGain) * 0.1f;
    EXPECT_NEAR (display->getGain(), relaxed, 1.0e-5f);
    display->updateFromProcessor (1132.0);
    EXPECT_NEAR (display->getGain(), relaxed + (1.0f - relaxed) * (1.0f - 0.9f * 0.9f * 0.9f), 1.0e-4f);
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

TEST_F (StereoDisplayTest, CoverageRenderingPaintsWhatStrokingDoes)
{
    // Four windows of ramps, so that no path goes over itself, each in a
    // different direction: the current path over a full trail of three,
    // crossing near the centre. (JUCE's stroker draws a line that a path goes
    // over again bolder at its edges than once; the coverage is the union's,
    // so the comparison takes paths that cover each line once.)
    playHead.playing = true;
    const auto compareBothWays = [this] (const juce::String& name)
    {
        // Over the editor's opaque background, as the display shows.
        const auto background = Theme::getPalette()[Theme::Palette::background];
        const auto covered = GuiTest::snapshotOverBackground (*display, background, name);
        display->setCoverageRendering (false);
        const auto stroked = GuiTest::snapshotOverBackground (*display, background, name + "-stroked");
        display->setCoverageRendering (true);

        ASSERT_EQ (covered.getBounds(), stroked.getBounds());
        // The coverage is the area each pixel's square takes of the strokes;
        // JUCE's rasteriser parts from that by up to a tenth on shallow lines
        // and rounds caps a little differently: a few levels, nothing that shows.
        int largest = 0;
        double ink = 0.0, strokedInk = 0.0;
        for (int y = 0; y < covered.getHeight(); ++y)
            for (int x = 0; x < covered.getWidth(); ++x)
            {
                const auto a = covered.getPixelAt (x, y), b = stroked.getPixelAt (x, y);
                largest = juce::jmax (largest, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                      std::abs (a.getBlue() - b.getBlue()));
                ink += a.getGreen() - background.getGreen();
                strokedInk += b.getGreen() - background.getGreen();
            }
        EXPECT_LE (largest, 20) << name;
        EXPECT_NEAR (ink / strokedInk, 1.0, 0.03) << name;
    };

    static constexpr float (*ramps[])(int) = {
        [] (int i) { return 0.9f * (float) i / 4096.0f - 0.45f; },
        [] (int i) { return 0.45f - 0.9f * (float) i / 4096.0f; },
        [] (int i) { return 0.2f - 0.6f * (float) i / 4096.0f; },
    };
    const std::array<std::pair<float (*)(int), float (*)(int)>, 4> windows { {
        { ramps[0], silence }, { silence, ramps[0] }, { ramps[0], ramps[0] }, { ramps[1], ramps[2] } } };
    for (size_t window = 0; window < windows.size(); ++window)
    {
        renderStereo (windows[window].first, windows[window].second, 4096);
        display->updateFromProcessor (1000.0 + 40.0 * (double) window);
        ASSERT_TRUE (display->hasPicture());
        compareBothWays ("stereo-display-trail-" + juce::String ((int) window));
    }

    // A new size covers the paths again for the new picture.
    display->setBounds (0, 0, 300, 180);
    renderStereo (ramps[1], silence, 4096);
    display->updateFromProcessor (1200.0);
    compareBothWays ("stereo-display-resized");
}

TEST_F (StereoDisplayTest, ANewWindowRecomposedWhereTheTracesLieMatchesAWholePicture)
{
    // Windows that move the trace about: a diagonal one way and the other,
    // then short centre lines until both diagonals have left the trail,
    // silence that clears the picture, and a diagonal again. Each frame
    // recomposes only where the old and the new traces lie; the picture must
    // be the one composed afresh, pixel for pixel.
    playHead.playing = true;
    constexpr auto quiet = [] (int i) { return 0.01f * std::sin ((float) i * 0.05f); };
    static constexpr float (*signals[][2])(int) = {
        { sine, silence }, { silence, sine }, { quiet, quiet }, { quiet, quiet }, { quiet, quiet }, { quiet, quiet },
        { silence, silence }, { sine, silence },
    };
    double now = 1000.0;
    for (size_t window = 0; window < std::size (signals); ++window)
    {
        renderStereo (signals[window][0], signals[window][1], 4096);
        display->updateFromProcessor (now += 40.0);
        const auto recomposed = GuiTest::snapshot (*display);
        display->setCoverageRendering (true);
        const auto whole = GuiTest::snapshot (*display);

        ASSERT_EQ (recomposed.getBounds(), whole.getBounds());
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
                ASSERT_EQ (recomposed.getPixelAt (x, y).getARGB(), whole.getPixelAt (x, y).getARGB())
                    << "window " << window << " at " << x << ", " << y;
    }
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

// White noise fills the plot with thousands of long crossing lines, the
// display's heaviest picture: it must stay the one pinned in the test data,
// within 2 levels on 99 % of its pixels and nowhere far from it.
TEST_F (StereoDisplayTest, NoisePictureStaysAsPinned)
{
    playHead.playing = true;
    display->setBounds (0, 0, 184, 248);
    for (int window = 0; window < 4; ++window)
    {
        renderStereo (leftNoise, rightNoise, 4096);
        display->updateFromProcessor (1000.0 + 40.0 * window);
    }
    ASSERT_TRUE (display->hasPicture());
    const auto background = Theme::getPalette()[Theme::Palette::background];
    const auto picture = GuiTest::snapshotOverBackground (*display, background, "stereo-display-noise");

    const auto pinnedFile = juce::File (TRELLUM_TEST_DATA_DIR).getChildFile ("stereo-display-noise.png");
    const auto pinned = juce::ImageFileFormat::loadFrom (pinnedFile);
    ASSERT_TRUE (pinned.isValid()) << pinnedFile.getFullPathName();
    ASSERT_EQ (pinned.getBounds(), picture.getBounds());

    int close = 0, largest = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto a = picture.getPixelAt (x, y), b = pinned.getPixelAt (x, y);
            const int difference = juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                               std::abs (a.getBlue() - b.getBlue()));
            close += difference <= 2 ? 1 : 0;
            largest = juce::jmax (largest, difference);
        }
    EXPECT_GE (close, picture.getWidth() * picture.getHeight() * 99 / 100);
    EXPECT_LE (largest, 12);
}
