#pragma once

#include "UI/Theme/DebugRectProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The title block at the top of the editor's left column: the logo (opens the
// menu), the product name, the maker's site as a link, and a blinking red dot
// after the link while a newer version is available (opens the update page).
// It also owns the build's version text.
class PluginHeader : public juce::Component,
                     public juce::SettableTooltipClient,
                     public DebugRectProvider,
                     private juce::Timer
{
public:
    static constexpr int blinkIntervalMs = 500;

    PluginHeader();
    ~PluginHeader() override;

    std::function<void()> onMenu;
    std::function<void()> onUpdateBadge;

    void setUpdateAvailable (bool available);
    bool isUpdateAvailable() const { return updateAvailable; }
    bool isDotShown() const { return dotShown; }
    bool isBlinking() const { return isTimerRunning(); }

    const juce::String& getVersionText() const { return versionText; }
    const juce::String& getSiteName() const { return siteName; }
    bool hasLogo() const { return logo.isValid(); }

    // "1.0.60 Beta" from the version resource when it starts with the plug-in's
    // version, else the version followed by " Beta".
    static juce::String makeVersionText (const juce::String& pluginVersion, const juce::String& resourceText);

    // Where everything lies, in the header's own coordinates.
    struct Geometry
    {
        juce::Rectangle<float> logo;     // empty without a logo
        juce::Rectangle<float> title;    // the title's line box
        juce::Rectangle<float> site;     // the site name's line box
        juce::Rectangle<float> link;     // pointer area of the link
        juce::Rectangle<float> dot;      // the 3-pixel dot; empty when it does not fit
        juce::Rectangle<float> dotArea;  // pointer area of the dot; empty without an update
    };
    Geometry getGeometry() const;
    float getTitleFontHeight() const { return titleFont.getHeight(); }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void enablementChanged() override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const override;

private:
    // Tells the header when an ancestor's visibility changes its own showing state.
    class ShowingWatcher : public juce::ComponentMovementWatcher
    {
    public:
        explicit ShowingWatcher (PluginHeader& h) : juce::ComponentMovementWatcher (&h), header (h) {}
        void componentMovedOrResized (bool, bool) override {}
        void componentPeerChanged() override {}
        void componentVisibilityChanged() override { header.showingChanged(); }

    private:
        PluginHeader& header;
    };

    void timerCallback() override;
    void showingChanged();
    void clearPointerFlags();
    bool isDotHit (juce::Point<float> position) const;

    juce::Image logo;
    juce::String title { "Trellum" };
    juce::String siteName;
    juce::String versionText;
    juce::URL siteAddress;
    juce::Font titleFont;
    juce::Font smallFont;

    bool linkHovered = false, linkPressed = false;
    bool logoHovered = false, logoPressed = false;
    bool updateAvailable = false, dotShown = false;
    bool dotHovered = false, dotPressed = false;

    ShowingWatcher showingWatcher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHeader)
};
