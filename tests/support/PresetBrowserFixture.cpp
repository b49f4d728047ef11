/*
 * Builds a preset browser, a hidden modal layer and a host component around a real processor, then
 * drives them with synthetic clicks and key presses. Input travels through the components' own
 * event handling, and its effects may arrive later as messages. Most input helpers therefore
 * finish with settle(), while clickRow() and setParameterValue() leave that to their caller.
 * Objects are built from the data folder outwards and destroyed in the reverse order, because the
 * outer ones hold pointers or references to the inner ones.
 */
#include "PresetBrowserFixture.h"

#include "GuiTestSupport.h"

#include "Shared/ParameterIds.h"
#include "UI/Theme/ThemePalette.h"

namespace
{
    // Paints the editor's background, which the browser's translucent panel shows through.
    struct EditorStandIn : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (Theme::getPalette()[Theme::Palette::background]); }
    };
}

void PresetBrowserFixture::SetUp()
{
    // Comes first, so that the data folder is already redirected when the processor is
    // constructed.
    dataRoot = std::make_unique<TemporaryDataRoot>();
    processor = std::make_unique<TrellumAudioProcessor>();
    lookAndFeel = std::make_unique<CustomLookAndFeel>();

    host = std::make_unique<EditorStandIn>();
    host->setSize (960, 540);
    host->setLookAndFeel (lookAndFeel.get());

    modal = std::make_unique<EmbeddedModal>();
    modal->setBounds (host->getLocalBounds());
    // Added without being made visible, so no dialog counts as up until something shows the layer.
    host->addChildComponent (*modal);
    installBrowser (std::make_unique<PresetBrowser> (*processor));
    // The whole list, which a new browser takes from its loader's thread.
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return browser->hasWholeList(); }, 10000));
}

// Does not wait for the new browser's list to load; a test that needs the whole list must pump for
// it, as SetUp() does.
void PresetBrowserFixture::installBrowser (std::unique_ptr<PresetBrowser> replacement)
{
    // The assignment destroys the previous browser, and a component's destructor takes it out of
    // its parent, so the host never keeps two.
    browser = std::move (replacement);
    browser->modalHost = modal.get();
    browser->setBounds (216, 16, 728, 360);
    host->addAndMakeVisible (*browser);
    // The browser was just added above its siblings, so the modal layer has to be raised again or
    // its dialogs would open underneath. Passing false leaves the keyboard focus where it is.
    modal->toFront (false);
}

juce::String PresetBrowserFixture::dialogTitle() const
{
    // The modal layer's first label is the title, the second the message.
    int index = 0;
    for (auto* child : modal->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && index++ == 0)
            return modal->isVisible() ? label->getText() : juce::String();
    return {};
}

juce::String PresetBrowserFixture::dialogMessage() const
{
    int index = 0;
    // The cast is tested first, so index counts labels and skips other children. With a button and
    // two labels, the first label compares 0 with 1 and is passed over, and the second compares 1
    // with 1 and is returned.
    for (auto* child : modal->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && index++ == 1)
            return modal->isVisible() ? label->getText() : juce::String();
    return {};
}

juce::TextEditor* PresetBrowserFixture::dialogField() const
{
    if (! modal->isVisible())
        return nullptr;

    for (auto* child : modal->getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            return editor;
    return nullptr;
}

// The key goes to the modal layer itself, not to the field that dialogField() returns.
void PresetBrowserFixture::pressInDialog (int keyCode)
{
    GuiTest::pressKey (*modal, juce::KeyPress (keyCode));
    settle();
}

// The browser goes before the modal layer it points to and the processor it refers to. The host
// goes before its look and feel, which must outlive the components that use it.
void PresetBrowserFixture::TearDown()
{
    host->removeFromDesktop();
    browser.reset();
    modal.reset();
    host.reset();
    lookAndFeel.reset();
    processor.reset();
    dataRoot.reset();
}

void PresetBrowserFixture::clickHeaderButton (PresetBrowser::HeaderButton which)
{
    auto& button = browser->getHeaderButton (which);
    GuiTest::click (button, button.getLocalBounds().getCentre().toFloat());
    settle();
}

void PresetBrowserFixture::setParameterValue (const char* id, float normalised)
{
    auto* parameter = processor->getParameterState().getParameter (id);
    // On an unknown id this leaves only the helper: the test records the failure and carries on.
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (normalised);
}

// The list is reloaded and the tab switched before the row is looked up, because rowOf() sees only
// visible presets. A missing row records a failure and skips the click, but the id is still
// returned.
juce::String PresetBrowserFixture::loadNewUserPreset (const juce::String& name)
{
    const auto id = saveUserPreset (name);
    browser->reloadPresetList();
    if (browser->getSourceFilter() != 2)
        GuiTest::click (browser->getSourceSwitch(), { 80.0f, 14.0f });

    const auto row = rowOf (id);
    EXPECT_GE (row, 0) << name;
    if (row >= 0)
        clickRow (row, RowSpot::name);
    settle();
    EXPECT_EQ (browser->getCurrentPreset().id, id) << name;
    return id;
}

juce::String PresetBrowserFixture::saveUserPreset (const juce::String& name, const juce::String& description)
{
    // A fresh UUID for each call keeps presets saved from the same processor state distinct. The
    // browser's list is not reloaded here.
    const auto id = juce::Uuid().toString();
    auto state = processor->createStateTree();
    state.setProperty (PresetKeys::presetId, id, nullptr);
    state.setProperty (PresetKeys::presetDisplayId, "", nullptr);
    state.setProperty (PresetKeys::presetDisplayOrder, -1, nullptr);
    state.setProperty (PresetKeys::presetDescription, description, nullptr);
    EXPECT_TRUE (processor->getPresetManager().saveUserPreset (name, state));
    return id;
}

// The caller chooses the id, so a test can also write one that is already in use.
juce::File PresetBrowserFixture::writeUserPresetBehindTheStore (const juce::String& name, const juce::String& id)
{
    auto state = processor->createStateTree();
    state.setProperty (PresetKeys::presetId, id, nullptr);
    state.setProperty (PresetKeys::presetDisplayId, "", nullptr);

    PresetManager otherInstance;
    EXPECT_TRUE (otherInstance.saveUserPreset (name, state));
    return otherInstance.getPresetFile (name, "User");
}

void PresetBrowserFixture::showOnDesktop()
{
    ASSERT_TRUE (GuiTest::showOnDesktop (*host));
}

// The index refers to the list as it is filtered now, so it goes stale once the visible presets
// change.
int PresetBrowserFixture::rowOf (const juce::String& id) const
{
    const auto& rows = browser->getVisiblePresets();
    for (int row = 0; row < rows.size(); ++row)
        if (rows.getReference (row).id == id)
            return row;
    return -1;
}

void PresetBrowserFixture::clickRow (int row, RowSpot spot, int numberOfClicks, juce::ModifierKeys modifiers)
{
    auto& list = browser->getPresetList();
    // Scrolling moves the rows, so it has to happen before the row's bounds are read.
    list.scrollToEnsureRowIsOnscreen (row);

    const auto rowBounds = browser->getRowBounds (row);
    // Both points lie 16 pixels below the row's top. The star is measured from the right edge: in
    // a row 700 wide starting at x = 0, the click lands at 700 - 284 + 8 = 424. The name is
    // measured from the left edge, at 60.
    const auto inList = spot == RowSpot::star ? rowBounds.getTopRight().translated (-284 + 8, 16)
                                              : rowBounds.getTopLeft().translated (60, 16);

    // Finds the deepest component under the point. Getting the list itself back would mean that no
    // row component is there, hence the second assertion.
    auto* target = list.getComponentAt (inList);
    ASSERT_NE (target, nullptr);
    ASSERT_NE (target, &list);
    GuiTest::click (*target, target->getLocalPoint (&list, inList).toFloat(), modifiers, numberOfClicks);
}

juce::Image PresetBrowserFixture::snapshotBrowser (const juce::String& name)
{
    // Taken from the host and cropped, so the background behind the browser is included, and so is
    // the modal layer when it is visible.
    auto image = host->createComponentSnapshot (browser->getBounds(), true);
    GuiTest::writePngIfRequested (image, name);
    return image;
}

void PresetBrowserFixture::typeIntoSearch (const juce::String& text)
{
    auto& search = *browser->getSearchEditor();
    // Each press carries its text character, so the editor inserts it through its own key handling
    // and reacts after each one, as with real typing.
    for (auto character : text)
        GuiTest::pressKey (search, juce::KeyPress ((int) character, juce::ModifierKeys(), character));
    settle();
}

void PresetBrowserFixture::settle()
{
    // Messages are delivered in order: once a marker posted now has run, so
    // has everything posted before it, and what that posted in turn.
    for (int round = 0; round < 2; ++round)
    {
        // Shared with the callback, because pumping can time out and return before the marker
        // runs; the flag must still exist when it does. Two rounds cover two generations: if one
        // message posts a second and that posts a third, the third may still be pending
        // afterwards.
        auto done = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([done] { *done = true; });
        GuiTest::pumpUntil ([done] { return *done; });
    }
}
