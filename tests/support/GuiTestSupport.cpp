/*
 * Drives real components and inspects what they draw, so widget tests need no user. Images come
 * from component snapshots and can be written to disk or compared by pixel. Mouse and key helpers
 * call the component's handlers directly on the calling thread, bypassing hit testing, focus and
 * registered listeners. Work that a handler posts runs only once the test pumps the message loop.
 * The probe is a child laid over its target, which gathers paint areas while the loop runs and is
 * read after waiting for a paint.
 */
#include "GuiTestSupport.h"

#include "UI/Theme/ThemePalette.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace GuiTest
{

juce::Image snapshot (juce::Component& component, float scale)
{
    // The scale multiplies the image size: a 100 by 50 component at scale 2 gives 200 by 100
    // pixels, so pixel coordinates in a test must be scaled too.
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

juce::File writePngIfRequested (const juce::Image& image, const juce::String& name)
{
    const auto folderPath = juce::SystemStats::getEnvironmentVariable ("TRELLUM_TEST_PNG_DIR", {});
    // A relative path counts as unset, because juce::File expects an absolute one.
    if (folderPath.isEmpty() || ! juce::File::isAbsolutePath (folderPath))
        return {};

    // Widgets draw translucent panels over the editor's background: flatten
    // onto it so the picture looks as it does in the window.
    juce::Image flat (juce::Image::RGB, image.getWidth(), image.getHeight(), false);
    {
        // The image starts uncleared, so the fill must cover all of it before the picture is
        // blended on. The inner scope ends the drawing before the image is encoded.
        juce::Graphics g (flat);
        g.fillAll (Theme::getPalette()[Theme::Palette::background]);
        g.drawImageAt (image, 0, 0);
    }

    const juce::File folder (folderPath);
    folder.createDirectory();
    auto file = folder.getChildFile (juce::File::createLegalFileName (name) + ".png");
    // FileOutputStream appends to an existing file, so a picture left by an earlier run would
    // otherwise stay in front of the new one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (flat, out))
        return {};
    return file;
}

juce::Image snapshotAndWrite (juce::Component& component, const juce::String& name, float scale)
{
    auto image = snapshot (component, scale);
    writePngIfRequested (image, name);
    return image;
}

juce::Image snapshotOverBackground (juce::Component& component, juce::Colour background, const juce::String& name,
                                   float scale)
{
    const auto front = snapshot (component, scale);
    // The result is the blended picture, so tests read the colours as seen: half-transparent white
    // over black reads as mid grey, not as translucent white.
    juce::Image image (juce::Image::ARGB, front.getWidth(), front.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (background);
        g.drawImageAt (front, 0, 0);
    }
    writePngIfRequested (image, name);
    return image;
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // The condition is asked before any pumping, so one that already holds returns without
    // dispatching a message.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        // Short slices let the condition be asked again every few milliseconds instead of once
        // after the whole time-out.
        mm->runDispatchLoopUntil (2);
    }
    return true;
}

void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers,
                             int numberOfClicks, juce::Point<float> mouseDownPosition, bool wasDragged)
{
    const auto now = juce::Time::getCurrentTime();
    // Both coordinates must be negative to mean "no separate press point"; (-1, 5) is kept as
    // given. With the default, an event at (10, 20) also reports its press at (10, 20).
    if (mouseDownPosition.x < 0.0f && mouseDownPosition.y < 0.0f)
        mouseDownPosition = position;
    // The event and its press carry the same time, so a handler that measures how long the button
    // was held gets zero.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now,
                             mouseDownPosition, now, numberOfClicks, wasDragged);
}

void click (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers, int numberOfClicks)
{
    // A handler may delete its own component, as a close button can, so the pointer is checked
    // again after each call.
    juce::Component::SafePointer<juce::Component> safe (&component);
    for (int i = 1; i <= numberOfClicks && safe != nullptr; ++i)
    {
        safe->mouseDown (mouseEvent (*safe, position, modifiers, i));
        if (safe == nullptr)
            return;
        // Two clicks arrive as down 1, up 1, down 2, double-click 2, up 2, so a handler sees the
        // double-click while the second press is still held.
        if (i == 2)
            safe->mouseDoubleClick (mouseEvent (*safe, position, modifiers, i));
        if (safe == nullptr)
            return;
        // As JUCE delivers it: mouseUp carries the buttons held until the release.
        safe->mouseUp (mouseEvent (*safe, position, modifiers, i));
    }
}

void rightClick (juce::Component& component, juce::Point<float> position)
{
    click (component, position, juce::ModifierKeys::rightButtonModifier);
}

void doubleClick (juce::Component& component, juce::Point<float> position)
{
    click (component, position, juce::ModifierKeys::leftButtonModifier, 2);
}

void drag (juce::Component& component, juce::Point<float> from, std::initializer_list<juce::Point<float>> path,
           juce::ModifierKeys modifiers)
{
    juce::Component::SafePointer<juce::Component> safe (&component);
    component.mouseDown (mouseEvent (component, from, modifiers));
    auto last = from;
    for (auto point : path)
    {
        if (safe == nullptr)
            return;
        // The press point stays at the start for the whole gesture, so handlers can compute
        // offsets from it. A point equal to the start is reported as not dragged, even when the
        // path returns there after moving.
        safe->mouseDrag (mouseEvent (*safe, point, modifiers, 1, from, point != from));
        last = point;
    }
    // With an empty path the release lands on the start and counts as not dragged, which makes the
    // gesture a plain click.
    if (safe != nullptr)
        safe->mouseUp (mouseEvent (*safe, last, modifiers, 1, from, last != from));
}

void mouseMove (juce::Component& component, juce::Point<float> position)
{
    component.mouseMove (mouseEvent (component, position, {}, 0));
}

bool pressKey (juce::Component& component, const juce::KeyPress& key)
{
    // The walk stops at the first component that consumes the key, so parents further up don't see
    // it.
    for (auto* target = &component; target != nullptr; target = target->getParentComponent())
        if (target->keyPressed (key))
            return true;
    return false;
}

juce::uint32 pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

juce::Rectangle<int> boundsOfPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& predicate)
{
    // The edges start inverted, so the first match sets all four; right stays at -1 when nothing
    // matches.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (! predicate (image.getPixelAt (x, y)))
                continue;
            left = juce::jmin (left, x);
            right = juce::jmax (right, x);
            top = juce::jmin (top, y);
            bottom = juce::jmax (bottom, y);
        }
    }
    if (right < 0)
        return {};
    // The edges are inclusive, hence the added 1: a single match at (3, 5) gives left and right 3
    // and a width of 1.
    return { left, top, right - left + 1, bottom - top + 1 };
}

bool nearColour (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    // Image bounds start at the origin, so this compares sizes; it also keeps the loops below
    // inside both images.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// The probe holds a reference to the target and removes itself on destruction, so the target must
// outlive it.
RepaintProbe::RepaintProbe (juce::Component& t) : target (t)
{
    // Clicks pass through to the target, so a test can operate it while the probe is in place.
    setInterceptsMouseClicks (false, false);
    // An opaque child would let JUCE skip painting the target beneath it.
    setOpaque (false);
    setBounds (target.getLocalBounds());
    target.addAndMakeVisible (this);
}

RepaintProbe::~RepaintProbe()
{
    target.removeChildComponent (this);
}

bool RepaintProbe::waitForPaint (int timeoutMs)
{
    // The flag stays set until reset, so without a reset an earlier paint satisfies the wait at
    // once.
    return pumpUntil ([this] { return painted; }, timeoutMs);
}

void RepaintProbe::reset()
{
    area = {};
    painted = false;
    // Only the answers are cleared; the watched areas stay registered for the next round.
    for (auto& w : watched)
        w.second = false;
}

bool RepaintProbe::wasPainted (juce::Rectangle<int> watchedArea) const
{
    // Areas are matched by exact equality, so ask with the same rectangle that was passed to
    // watch; another one fails the test instead of passing as "not painted".
    for (const auto& w : watched)
        if (w.first == watchedArea)
            return w.second;
    ADD_FAILURE() << "the probe does not watch " << watchedArea.toString();
    return false;
}

void RepaintProbe::paint (juce::Graphics& g)
{
    // Paints at (0, 0, 10, 10) and (50, 0, 10, 10) add up to (0, 0, 60, 10), which includes the
    // untouched gap; the watched areas are tested against each paint's own clip instead.
    area = painted ? area.getUnion (g.getClipBounds()) : g.getClipBounds();
    painted = true;
    for (auto& w : watched)
        w.second = w.second || g.clipRegionIntersects (w.first);
}
}
