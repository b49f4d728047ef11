/*
 * Binds the ducking controls to host parameters in both directions and lays them out. User input
 * leaves through the attachments, and parameter changes come back through callbacks that set the
 * bar, the rate cells and the enabled look. The constructor fills in the controls before it
 * creates the attachments, since sendInitialUpdate runs those callbacks straight away. A missing
 * parameter leaves its attachment null, so the control is still there but writes nothing.
 */
#include "UI/Chain/SidechainBlock.h"

#include "Processor/TrellumAudioProcessor.h"
#include "Shared/ParameterIds.h"
#include "UI/Theme/ThemeManager.h"
#include "UI/Theme/ThemePalette.h"

namespace
{
constexpr int numRates = 4;
constexpr int panelFooter = 36;
constexpr int bypassSide = 28;
constexpr int gap = 8;
}

SidechainBlock::SidechainBlock (TrellumAudioProcessor& owner)
    : processor (owner)
{
    auto& state = processor.getParameterState();
    // The amount bar and the rate selector write through plain attachments, so
    // they carry the undo manager themselves: each gesture or click becomes an
    // undo step of its own instead of merging into the step before it.
    auto* undoManager = &processor.getUndoManager();

    scButton.setClickingTogglesState (true);
    scButton.setToggleState (false, juce::dontSendNotification);
    scButton.setTooltip ("Turn the sidechain on or off.");
    scButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    scButton.setMouseClickGrabsKeyboardFocus (false);
    // Refreshes the look from the click itself, so the rate and amount controls follow the toggle
    // even when the enabled parameter is missing and no attachment calls back.
    scButton.onClick = [this] { refreshEnabledLook (scButton.getToggleState()); };
    addAndMakeVisible (scButton);

    amountBar.setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    amountBar.setValue (1.0f);
    // The null checks in these callbacks cover a missing amount parameter, for which no attachment
    // is created.
    amountBar.onDragStart = [this] {
        if (amountAttachment != nullptr)
            amountAttachment->beginGesture();
    };
    amountBar.onValueChange = [this] (float v) {
        if (auto* parameter = processor.getParameterState().getParameter (ParameterIds::sidechainAmount);
            parameter != nullptr && amountAttachment != nullptr)
        {
            // Snap to the parameter's steps first, so a drag step inside the
            // same hundredth writes nothing.
            const auto& range = parameter->getNormalisableRange();
            amountAttachment->setValueAsPartOfGesture (range.snapToLegalValue (juce::jlimit (0.0f, 1.0f, v)));
        }
    };
    amountBar.onDragEnd = [this] {
        if (amountAttachment != nullptr)
            amountAttachment->endGesture();
    };
    addAndMakeVisible (amountBar);

    // The items must be in place before the rate attachment's first update, because
    // setSelectedIndex on an empty selector stores -1.
    rateSelector.setItems ({ "1/1", "1/2", "1/4", "1/8" });
    rateSelector.setTooltip ("How often the sidechain pumps.");
    rateSelector.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    rateSelector.onChange = [this] (int index) {
        if (index >= 0)
            setRateIndex (index, true);
    };
    addAndMakeVisible (rateSelector);

    limiterButton.setTooltip ("Limit the output.");
    limiterButton.setClickingTogglesState (true);
    limiterButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    limiterButton.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (limiterButton);

    if (auto* enabled = state.getParameter (ParameterIds::sidechainEnabled))
    {
        enabledButtonAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            state, ParameterIds::sidechainEnabled, scButton);
        // A second listener on the same parameter: the button attachment only moves the toggle,
        // while this one also enables or disables the rate and amount controls when the host
        // changes the value.
        enabledAttachment = std::make_unique<juce::ParameterAttachment> (
            *enabled, [this] (float value) { refreshEnabledLook (value > 0.5f); });
        enabledAttachment->sendInitialUpdate();
    }
    else
    {
        refreshEnabledLook (false);
    }

    if (auto* rate = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (ParameterIds::sidechainRate)))
    {
        rateAttachment = std::make_unique<juce::ParameterAttachment> (
            *rate, [this, rate] (float) { setRateIndex (rate->getIndex(), false); }, undoManager);
        rateAttachment->sendInitialUpdate();
    }
    else
    {
        // With no choice parameter the selector shows the default index 2, which is "1/4".
        setRateIndex (rateIndex, false);
    }

    if (auto* amount = state.getParameter (ParameterIds::sidechainAmount))
    {
        amountAttachment = std::make_unique<juce::ParameterAttachment> (
            *amount,
            [this] (float value) {
                amountBar.setValue (juce::jlimit (0.0f, 1.0f, value));
                repaint();
            },
            undoManager);
        amountAttachment->sendInitialUpdate();
    }

    if (state.getParameter (ParameterIds::limiterEnabled) != nullptr)
        limiterButtonAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            state, ParameterIds::limiterEnabled, limiterButton);
}

SidechainBlock::~SidechainBlock() = default;

// Serves both directions: a user's click passes notify as true and writes the parameter, while the
// attachment's callback passes false, so a host change is shown without being written back as a
// new gesture.
void SidechainBlock::setRateIndex (int index, bool notify)
{
    rateIndex = juce::jlimit (0, numRates - 1, index);
    rateSelector.setSelectedIndex (rateIndex);

    // The attachment takes the unnormalised value, which for a choice parameter is the index
    // itself, so 3 is passed as 3.0 and not as a fraction.
    if (notify && rateAttachment != nullptr)
        rateAttachment->setValueAsCompleteGesture ((float) rateIndex);
}

// The controls are active only if the sidechain is on and the block itself is enabled. The SC
// button is left alone here so the user can switch the sidechain back on. Disabling the bar in
// mid-drag reaches its enablementChanged, which closes the open gesture.
void SidechainBlock::refreshEnabledLook (bool on)
{
    const bool active = on && isEnabled();

    rateSelector.setEnabled (active);
    // While inactive, the selector stops taking the mouse, so clicks and hover go to the block
    // behind it.
    rateSelector.setInterceptsMouseClicks (active, active);
    rateSelector.setMouseCursor (active ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    rateSelector.setAlpha (1.0f);
    rateSelector.repaint();

    amountBar.setEnabled (active);
    amountBar.setMouseCursor (active ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
    amountBar.repaint();

    repaint();
}

void SidechainBlock::enablementChanged()
{
    // The block's own state is half of the active test, so it is worked out again from the toggle,
    // which has not changed.
    refreshEnabledLook (scButton.getToggleState());
}

void SidechainBlock::paint (juce::Graphics& g)
{
    if (panelBounds.getWidth() < 1 || panelBounds.getHeight() < 1)
        return;

    Theme::Manager::getInstance();
    const auto& palette = Theme::getPalette();
    g.setColour (juce::Colour (0x38141414));
    g.fillRect (panelBounds);
    g.setColour (palette[Theme::Palette::border].withAlpha ((juce::uint8) 0xff));
    g.drawRect (panelBounds.toFloat(), 1.0f);
}

void SidechainBlock::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    // The footer keeps its 36 pixels first: at height 136 the panel gets 100, and at 36 or less it
    // is empty.
    panelBounds = { 0, 0, w, juce::jmax (h - panelFooter, 0) };
    const int p = panelBounds.getHeight();

    const int s = juce::jmin (w, bypassSide);
    // At 200 by 136 the slot is x 172, y 108, 28 by 28. Its height is what the footer leaves after
    // the gap.
    bypassSlot = { w - s, p + gap, s, juce::jmax (h - p - gap, 0) };

    int rest = w - s;
    // The gap shrinks before the width can go negative: at w = 30, rest is 2, the gap takes both
    // pixels and the limiter button gets width 0.
    rest -= juce::jmin (rest, gap);
    limiterButton.setBounds (0, p + gap, juce::jmin (rest, 64), bypassSide);

    const int innerWidth = juce::jmax (w - 2 * gap, 0);
    const int innerHeight = juce::jmax (p - 2 * gap, 0);
    // A panel too small for its margins leaves the controls inside it at their previous bounds.
    if (innerWidth <= 0 || innerHeight <= 0)
        return;

    const int row = juce::jmin (innerHeight, bypassSide);
    scButton.setBounds (gap, gap, juce::jmin (innerWidth, 40), row);
    // Left to right, each item takes what it needs from the remainder: with innerWidth 184, SC
    // takes 40, the gap 4 and the bar 40 of the last 140, starting at x = 52.
    int left = innerWidth - scButton.getWidth();
    const int barGap = juce::jmin (left, 4);
    left -= barGap;
    amountBar.setBounds (gap + scButton.getWidth() + barGap, gap, juce::jmin (left, 40), row);

    rateSelector.updateColumns();
    // A low panel gives up the gap and then the selector: with innerHeight 30 the row takes 28,
    // the gap 2 and the selector 0.
    const int gap2 = juce::jmin (innerHeight - row, gap);
    rateSelector.setBounds (gap, gap + row + gap2, innerWidth, innerHeight - row - gap2);
}
