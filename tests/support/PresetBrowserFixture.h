#pragma once

#include "GuiTestSupport.h"
#include "TemporaryDataRoot.h"

#include "Processor/TrellumAudioProcessor.h"
#include "UI/Browser/PresetBrowser.h"
#include "UI/Layout/EmbeddedModal.h"
#include "UI/Theme/CustomLookAndFeel.h"

#include <gtest/gtest.h>

#include <memory>

// A preset browser at the editor's size (728 x 360 at 216, 16) in a 960 x 540
// host that stands in for the editor, with the editor's look and feel and its
// modal layer, against a real processor whose data folder is temporary.
class PresetBrowserFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts this browser in place of the current one, wired and placed the same way.
    void installBrowser (std::unique_ptr<PresetBrowser> replacement);

    // The dialog that the modal layer shows: empty texts and no field while none is up.
    juce::String dialogTitle() const;
    juce::String dialogMessage() const;
    juce::TextEditor* dialogField() const;
    // Presses a key in the dialog (Return, Escape) and lets the answer run.
    void pressInDialog (int keyCode);

    // Clicks one of the browser's header buttons.
    void clickHeaderButton (PresetBrowser::HeaderButton which);
    // Sets a processor parameter as the host or a knob would.
    void setParameterValue (const char* id, float normalised);
    // Makes a new user preset of that name the current one by a click on its row
    // on the User tab; returns its id.
    juce::String loadNewUserPreset (const juce::String& name);

    // Saves a user preset through the processor's store; returns its id.
    juce::String saveUserPreset (const juce::String& name, const juce::String& description = {});
    // Writes a user preset file through a second store, as another plug-in
    // instance would, so the processor's store does not know of it.
    juce::File writeUserPresetBehindTheStore (const juce::String& name, const juce::String& id);

    // Puts the host on the desktop in a window (needs a display: xvfb-run), so
    // the browser is showing and can take the keyboard focus.
    void showOnDesktop();

    // Row of the visible preset with this id; -1 when not shown.
    int rowOf (const juce::String& id) const;
    // Where in a row a click lands: on the star, or on the name.
    enum class RowSpot { star, name };
    // Clicks (or double-clicks) the list's row component of a visible row, as
    // the mouse would, scrolling the row into view first.
    void clickRow (int row, RowSpot spot, int numberOfClicks = 1,
                   juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier);

    // The browser as it shows over the editor's background, written as PNG on request.
    juce::Image snapshotBrowser (const juce::String& name);

    void typeIntoSearch (const juce::String& text);
    // Runs the message loop until the messages posted so far (text changes,
    // settled loads) and those they post have been delivered.
    void settle();

    const GuiTest::ScopedDesktopGui desktopGui;
    std::unique_ptr<TemporaryDataRoot> dataRoot;
    std::unique_ptr<TrellumAudioProcessor> processor;
    std::unique_ptr<CustomLookAndFeel> lookAndFeel;
    std::unique_ptr<juce::Component> host;
    std::unique_ptr<EmbeddedModal> modal;
    std::unique_ptr<PresetBrowser> browser;
};
