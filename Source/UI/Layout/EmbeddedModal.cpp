/*
 * Shows a dialog card over the editor, inside the same window, and reports the answer through a
 * callback. show() loads the options, builds the child parts and takes the keyboard focus.
 * Buttons, Return and Escape lead to finish(), which hides the dialog, clears its parts and then
 * hands the result and the field texts to the callback. replaceContent() changes a dialog in place
 * and carries typed text over by field name. resized() works out the card, header and tab areas
 * that paint() and the mouse handlers read, so it has to follow each change of options.
 */
#include "UI/Layout/EmbeddedModal.h"

#include "UI/Layout/DialogFocusTraverser.h"
#include "UI/Theme/FocusOutline.h"
#include "UI/Theme/PaletteColour.h"
#include "UI/Theme/ThemeFonts.h"

#include <algorithm>

namespace
{
    constexpr int maxCardWidth = 720;
    constexpr int minCardHeight = 280;
    constexpr int padding = 16;
    constexpr int gap = 8;
    // One field plus the gap below it (28 + 8 = 36), so the three values change together.
    constexpr int fieldPitch = 36;
    constexpr int fieldHeight = 28;
    constexpr int buttonHeight = 28;
    // Half of tabSpacing, so the widened click areas of neighbouring tabs meet but do not overlap.
    constexpr int tabClickMargin = 8;
    constexpr int defaultMaxLength = 512;
    constexpr int tabSpacing = 16;

    juce::Font titleFont() { return Theme::getFont (14.0f, true); }
    juce::Font bodyFont() { return Theme::getFont (12.0f, false); }
    juce::Font tabFont() { return Theme::getFont (11.0f, true); }
    juce::Font buttonFont() { return Theme::getFont (13.0f, false); }

    int lineWidth (const juce::String& text, const juce::Font& font)
    {
        return juce::roundToInt (font.getStringWidthFloat (text));
    }
}

EmbeddedModal::EmbeddedModal()
{
    setInterceptsMouseClicks (true, true);
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setOpaque (false);

    for (auto* label : { &titleLabel, &messageLabel, &detailLabel })
    {
        label->setJustificationType (juce::Justification::centredLeft);
        label->setEditable (false);
        label->setBorderSize ({ 0, 0, 0, 0 });
        // Clicks on the texts fall through to the dialog, whose mouseDown() takes the focus out of
        // a field.
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }
    titleLabel.setFont (titleFont());
    messageLabel.setFont (bodyFont());
    detailLabel.setFont (bodyFont());

    setVisible (false);
}

EmbeddedModal::~EmbeddedModal()
{
    // A dialog still up is not answered: its owner is going away.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    content.reset();
    fieldEditors.clear();
    buttonComponents.clear();
}

void EmbeddedModal::show (const Options& newOptions, ResultCallback newCallback)
{
    // Answer the dialog that is up, and any dialog its callback opened in turn, so
    // that every dialog's callback runs exactly once.
    while (isVisible())
        finish (getDismissResult());

    // Where the focus goes back to when the dialog closes: a part of this window only.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Has to be read before takeFocusInside() moves the focus. Stays null if the focus is in
    // another window or nowhere.
    focusBeforeDialog = focused != nullptr && getTopLevelComponent()->isParentOf (focused) ? focused : nullptr;

    tabAreas.clearQuick();
    // Text kept from an earlier dialog must not fill a field of the same name in this one.
    keptFieldValues.clear();
    loadOptions (newOptions, std::move (newCallback));

    holdingFocus = true;
    juce::Desktop::getInstance().addFocusChangeListener (this);
    setVisible (true);
    toFront (true);
    if (onVisibilityChanged)
        onVisibilityChanged (true);
    // Becoming visible does not change the size, so JUCE would not lay out the new parts by
    // itself.
    resized();

    // Comes after setVisible(), because takeFocusInside() does nothing while the dialog is not
    // showing.
    takeFocusInside();

    DebugOverlay::bringAllToFront();
}

// The dialog stays up throughout, so neither onVisibilityChanged nor the previous callback is
// called; only the new callback gets the answer.
void EmbeddedModal::replaceContent (const Options& newOptions, ResultCallback newCallback)
{
    const auto current = collectFieldValues();
    // Values add up over several replacements. Text typed into a field "name" on one tab survives
    // a visit to a tab without that field, and is there again when the first tab's options return.
    for (const auto& key : current.getAllKeys())
        keptFieldValues.set (key, current[key]);

    // resized() returns early at zero size, so the old areas are dropped here too; paint() uses
    // their indices on the new tabs.
    tabAreas.clearQuick();
    loadOptions (newOptions, std::move (newCallback));
    resized();
    repaint();
}

// Does nothing while the dialog is hidden, so a second answer to the same dialog has no effect.
void EmbeddedModal::finish (int result)
{
    if (! isVisible())
        return;

    // Read now, since the editors are gone by the time the callback runs.
    const auto values = collectFieldValues();
    // Taken out first, so that a dialog shown from inside the callback keeps its own.
    auto answer = std::move (callback);
    // A move need not leave its source empty.
    callback = nullptr;

    // Let go before the focus moves, or keepFocusInside() would pull it straight back.
    holdingFocus = false;
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    // Comes before hiding: giveFocusBack() acts only while the dialog has the focus, and JUCE
    // moves the focus out of a component that is hidden.
    giveFocusBack();
    setVisible (false);
    if (onVisibilityChanged)
        onVisibilityChanged (false);

    // All parts go before the callback runs. Cleared afterwards, they would be those of a dialog
    // that the callback has just opened.
    content.reset();
    fieldEditors.clear();
    buttonComponents.clear();
    tabAreas.clearQuick();
    keptFieldValues.clear();

    if (answer)
        answer (result, values);

    DebugOverlay::bringAllToFront();
}

void EmbeddedModal::dismiss()
{
    finish (getDismissResult());
}

void EmbeddedModal::confirm()
{
    finish (getDefaultResult());
}

// The result for Return: defaultResult if a button carries it, else the last button's result, and
// 0 without buttons. With buttons 1 and 2 and a defaultResult of 5, the answer is 2.
int EmbeddedModal::getDefaultResult() const
{
    if (options.buttons.isEmpty())
        return 0;
    for (const auto& button : options.buttons)
        if (button.result == options.defaultResult)
            return options.defaultResult;
    return options.buttons.getLast().result;
}

// The same check for cancelResult, falling back to the default result. A dialog whose single
// button has result 1 is therefore dismissed with 1, even if cancelResult is 0.
int EmbeddedModal::getDismissResult() const
{
    for (const auto& button : options.buttons)
        if (button.result == options.cancelResult)
            return options.cancelResult;
    return getDefaultResult();
}

void EmbeddedModal::applyColours()
{
    titleLabel.setColour (juce::Label::textColourId, paletteColour (Theme::Palette::text));
    messageLabel.setColour (juce::Label::textColourId, paletteColour (Theme::Palette::textSecondary));
    detailLabel.setColour (juce::Label::textColourId, paletteColour (Theme::Palette::textSecondary));

    for (int i = 0; i < fieldEditors.size(); ++i)
    {
        auto& editor = *fieldEditors.getUnchecked (i);
        editor.setColour (juce::TextEditor::backgroundColourId, paletteColour (Theme::Palette::field));
        editor.setColour (juce::TextEditor::outlineColourId, paletteColour (Theme::Palette::border));
        editor.setColour (juce::TextEditor::focusedOutlineColourId, paletteColour (Theme::Palette::borderFocused));
        const auto textColour = paletteColour (editor.isReadOnly() ? Theme::Palette::textSecondary : Theme::Palette::text);
        editor.setColour (juce::TextEditor::textColourId, textColour);
        // Setting textColourId alone does not recolour text that is already in the editor.
        editor.applyColourToAllText (textColour, true);
        editor.setTextToShowWhenEmpty (options.fields[i].label, paletteColour (Theme::Palette::textSecondary));
    }

    // 0xe6 is 230 of 255, about 90 percent opaque.
    const auto buttonText = paletteColour (Theme::Palette::text).withAlpha ((juce::uint8) 0xe6);
    for (auto* button : buttonComponents)
    {
        button->setColour (juce::TextButton::textColourOffId, buttonText);
        button->setColour (juce::TextButton::textColourOnId, buttonText);
    }

    if (content != nullptr)
        content->repaint();
    repaint();
}

// Read-only fields are included. Names are compared without regard to case, so of two fields that
// differ only in case, the later one's text is kept.
juce::StringPairArray EmbeddedModal::collectFieldValues() const
{
    juce::StringPairArray values;
    for (int i = 0; i < fieldEditors.size() && i < options.fields.size(); ++i)
        values.set (options.fields.getReference (i).name, fieldEditors.getUnchecked (i)->getText());
    return values;
}

// The order matters: the builders read the stored options, and applyColours() needs the editors
// and buttons they make. Callers run resized() afterwards, as nothing is placed here.
void EmbeddedModal::loadOptions (const Options& newOptions, ResultCallback newCallback)
{
    options = newOptions;
    callback = std::move (newCallback);

    titleLabel.setText (options.title, juce::dontSendNotification);
    messageLabel.setText (options.message, juce::dontSendNotification);
    detailLabel.setText (options.detail, juce::dontSendNotification);

    buildFields();
    buildButtons();
    applyColours();
    buildContent();
}

void EmbeddedModal::buildFields()
{
    fieldEditors.clear();
    for (const auto& field : options.fields)
    {
        auto* editor = fieldEditors.add (std::make_unique<ClearableEditor>());
        editor->setFont (bodyFont());
        editor->setJustification (juce::Justification::centredLeft);
        editor->setIndents (8, 0);
        editor->setBorder ({ 0, 0, 0, 0 });
        editor->setPopupMenuEnabled (false);
        editor->setReadOnly (field.readOnly);
        editor->setCaretVisible (! field.readOnly);
        editor->setSelectAllWhenFocused (! field.readOnly);
        editor->setClearable (! field.readOnly);
        if (field.password)
            editor->setPasswordCharacter ((juce::juce_wchar) '*');
        // A maxLength of 0 or less becomes 512; JUCE itself would take 0 as no limit.
        editor->setInputRestrictions (field.maxLength > 0 ? field.maxLength : defaultMaxLength);

        // Asks whether the name is kept, not whether its text is empty, so a field the user has
        // cleared stays empty instead of going back to field.text.
        const bool kept = keptFieldValues.getAllKeys().contains (field.name, true);
        editor->setText (kept ? keptFieldValues[field.name] : field.text, false);
        editor->refreshClearControl();

        // JUCE text editors consume Return and Escape by default, so keyPressed() would not get
        // them from a focused field. These two handlers follow the same options, read at the time
        // of the key press.
        editor->onReturnKey = [this]
        {
            if (options.returnConfirms)
                confirm();
        };
        editor->onEscapeKey = [this]
        {
            if (options.escapeDismisses)
                dismiss();
        };
        addAndMakeVisible (editor);
    }
}

void EmbeddedModal::buildButtons()
{
    buttonComponents.clear();
    const bool anyPrimary = std::any_of (options.buttons.begin(), options.buttons.end(),
                                         [] (const Button& button) { return button.primary; });
    const int returnResult = getDefaultResult();
    bool returnMarked = false;
    for (const auto& button : options.buttons)
    {
        auto* component = buttonComponents.add (std::make_unique<LeftOnlyTextButton> (button.label));
        // Marks the first button that gives the Return result, and no other, even if several share
        // that result.
        const bool answersReturn = options.returnConfirms && ! returnMarked && button.result == returnResult;
        returnMarked = returnMarked || answersReturn;
        FocusOutline::setReturnKeyButton (*component, answersReturn);
        // Without a flagged primary button, the one with defaultResult takes the role unless it is
        // destructive. For Delete (destructive, 1) and Cancel (0) with a defaultResult of 0,
        // Cancel is drawn as primary. A button flagged both ways counts as primary.
        if (button.primary || (! anyPrimary && ! button.destructive && button.result == options.defaultResult))
            component->getProperties().set ("buttonRole", "primary");
        else if (button.destructive)
            component->getProperties().set ("buttonRole", "destructive");
        component->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        // finish() deletes this button while its click is still being handled, so nothing captured
        // may be used after the call.
        component->onClick = [this, result = button.result] { finish (result); };
        addAndMakeVisible (component);
    }
}

// The old part is destroyed before the factory makes the next one. A null result is allowed and
// lays the dialog out without content.
void EmbeddedModal::buildContent()
{
    content.reset();
    if (options.contentFactory)
        content = options.contentFactory();
    if (content != nullptr)
        addAndMakeVisible (*content);
}

// Works in two passes: first the heights of the blocks present are added up to size the card, then
// the blocks are placed from the top down. The buttons hang from the card's bottom edge.
void EmbeddedModal::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    if (W <= 0 || H <= 0)
        return;

    // Leaves 48 pixels on each side, within 120 to 720: a width of 960 gives 720, 600 gives 504,
    // and anything below 216 gives 120.
    const int cardWidth = juce::jmin (juce::jmax (120, W - 96), maxCardWidth);
    const int maxCardHeight = juce::jmax (120, H - 96);
    const int textWidth = juce::jmax (1, cardWidth - 2 * padding);

    const int titleHeight = WrappedLabel::measureHeight (options.title, titleFont(), textWidth);
    const int messageHeight = WrappedLabel::measureHeight (options.message, bodyFont(), textWidth);
    const int detailHeight = WrappedLabel::measureHeight (options.detail, bodyFont(), textWidth);
    const int numFields = fieldEditors.size();
    // The last field has no gap below it: three fields take 3 * 36 - 8 = 100.
    const int fieldsHeight = numFields > 0 ? fieldPitch * numFields - gap : 0;
    const bool hasContent = content != nullptr;
    const bool hasFields = numFields > 0;
    const bool hasMessage = messageHeight > 0;

    // Tabs need the header strip even when there is no title.
    const bool hasHeader = titleHeight > 0 || ! options.tabs.isEmpty();
    const bool hasBody = hasMessage || hasFields || hasContent || detailHeight > 0;
    const int headerHeight = hasHeader ? juce::jmax (36, titleHeight + 8) : 0;

    // A gap is added only between blocks that exist. A header of 36, padding of 16, a message of
    // 15 and two fields (8 + 64) make 139.
    int total = headerHeight + (hasBody ? padding : 0) + messageHeight;
    if (hasFields)
        total += fieldsHeight + (hasMessage ? gap : 0);
    if (hasContent)
        total += options.contentHeight + (hasMessage || hasFields ? gap : 0);
    if (detailHeight > 0)
        total += detailHeight + (hasMessage || hasFields || hasContent ? gap : 0);

    // The 60 holds the button row: 16 above, 28 for the buttons and 16 below. A total of 139 gives
    // 199, raised to 280. The window's limit is applied last and wins over that minimum: a height
    // of 300 allows only 204.
    const int cardHeight = juce::jmin (juce::jmax (minCardHeight, total + 60), maxCardHeight);
    card = { W / 2 - cardWidth / 2, H / 2 - cardHeight / 2, cardWidth, cardHeight };
    const int innerX = card.getX() + padding;
    const int innerWidth = cardWidth - 2 * padding;

    header = hasHeader ? card.withHeight (headerHeight) : juce::Rectangle<int>();

    tabAreas.clearQuick();
    if (! options.tabs.isEmpty())
    {
        juce::Array<int> widths;
        int tabsWidth = tabSpacing * (options.tabs.size() - 1);
        for (const auto& tab : options.tabs)
        {
            widths.add (lineWidth (tab, tabFont()));
            tabsWidth += widths.getLast();
        }
        // Tabs are aligned to the right, inside the padding. With the card's right edge at 840 and
        // tabs 40 and 50 wide, they take 106 in all, starting at 718 and 774 and ending at 824.
        int x = card.getRight() - padding - tabsWidth;
        for (const int width : widths)
        {
            tabAreas.add ({ x, header.getY(), width, header.getHeight() });
            x += width + tabSpacing;
        }
    }

    if (titleHeight > 0)
    {
        // The title ends where the first tab begins.
        const int titleWidth = tabAreas.isEmpty() ? juce::jmax (0, cardWidth - 2 * padding)
                                                  : juce::jmax (0, tabAreas.getFirst().getX() - innerX);
        titleLabel.setBounds (innerX, card.getY(), titleWidth, headerHeight);
    }
    titleLabel.setVisible (titleHeight > 0);

    // From here on, y has to advance by the same heights and gaps that were added to total, or the
    // blocks no longer fit the card.
    int y = hasHeader ? card.getY() + headerHeight + (hasBody ? padding : 0) : card.getY() + padding;

    messageLabel.setVisible (hasMessage);
    if (hasMessage)
    {
        messageLabel.setBounds (innerX, y, innerWidth, messageHeight);
        y += messageHeight;
    }

    if (hasFields)
    {
        if (hasMessage)
            y += gap;
        for (int i = 0; i < numFields; ++i)
            fieldEditors.getUnchecked (i)->setBounds (innerX, y + fieldPitch * i, innerWidth, fieldHeight);
        y += fieldsHeight;
    }

    if (hasContent)
    {
        if (hasMessage || hasFields)
            y += gap;
        content->setBounds (innerX, y, innerWidth, options.contentHeight);
        y += options.contentHeight;
    }

    if (hasMessage || hasFields || hasContent)
        y += gap;
    detailLabel.setVisible (detailHeight > 0);
    if (detailHeight > 0)
        detailLabel.setBounds (innerX, y, innerWidth, detailHeight);

    const int numButtons = buttonComponents.size();
    if (numButtons > 0)
    {
        juce::Array<int> widths;
        int rowWidth = gap * (numButtons - 1);
        for (auto* button : buttonComponents)
        {
            widths.add (juce::jlimit (64, 160, lineWidth (button->getButtonText(), buttonFont()) + 24));
            rowWidth += widths.getLast();
        }
        // Too wide a row is shared out equally, at no less than 64 each. Five buttons of 160 need
        // 832 of 688 available, so each gets 656 / 5 = 131 and the row takes 687.
        if (rowWidth > innerWidth)
        {
            const int same = juce::jmax (64, (innerWidth - gap * numButtons + gap) / numButtons);
            widths.fill (same);
            rowWidth = numButtons * (same + gap) - gap;
        }
        int x = innerX + innerWidth - rowWidth;
        const int buttonY = card.getBottom() - 44;
        for (int i = 0; i < numButtons; ++i)
        {
            buttonComponents.getUnchecked (i)->setBounds (x, buttonY, widths[i], buttonHeight);
            x += widths[i] + gap;
        }
    }
}

void EmbeddedModal::paint (juce::Graphics& g)
{
    g.fillAll (paletteColour (Theme::Palette::scrim));
    // The card is empty until the first layout at a real size; until then just the scrim is drawn.
    if (card.isEmpty())
        return;

    g.setColour (paletteColour (Theme::Palette::surface));
    g.fillRect (card);
    if (! header.isEmpty())
    {
        g.setColour (paletteColour (Theme::Palette::surfaceRaised));
        g.fillRect (header);
    }
    g.setColour (paletteColour (Theme::Palette::border));
    g.drawRect (card, 1);
    // Drawn in the border colour still set from above, and 1 pixel short on both sides, where the
    // card's own border runs.
    if (! header.isEmpty())
        g.fillRect (card.getX() + 1, header.getBottom() - 1, card.getWidth() - 2, 1);

    g.setFont (tabFont());
    for (int i = 0; i < tabAreas.size(); ++i)
    {
        g.setColour (paletteColour (i == options.selectedTab ? Theme::Palette::text : Theme::Palette::textMuted));
        g.drawText (options.tabs[i], tabAreas.getReference (i), juce::Justification::centred, false);
    }
}

bool EmbeddedModal::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Returning false passes the key on to the parent components, here and where an option is off.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (! options.escapeDismisses)
            return false;
        dismiss();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        if (! options.returnConfirms)
            return false;
        finish (getDefaultResult());
        return true;
    }
    return false;
}

// Children without a traverser of their own ask their parent, so Tab from a field or button is
// answered here.
std::unique_ptr<juce::ComponentTraverser> EmbeddedModal::createKeyboardFocusTraverser()
{
    return std::make_unique<DialogFocusTraverser> (*this);
}

void EmbeddedModal::focusOfChildComponentChanged (FocusChangeType)
{
    keepFocusInside();
}

// Also hears of focus moves between parts outside the dialog, which focusOfChildComponentChanged()
// is not told about.
void EmbeddedModal::globalFocusChanged (juce::Component*)
{
    keepFocusInside();
    // The mark of the button Return presses follows the focus.
    for (auto* button : buttonComponents)
        button->repaint();
}

// Prefers the first field that can be edited. Otherwise the dialog itself takes the focus, so that
// Return and Escape arrive in keyPressed().
void EmbeddedModal::takeFocusInside()
{
    if (! isShowing())
        return;
    auto firstEditable = std::find_if (fieldEditors.begin(), fieldEditors.end(),
                                       [] (ClearableEditor* editor) { return ! editor->isReadOnly(); });
    if (firstEditable != fieldEditors.end())
        (*firstEditable)->grabKeyboardFocus();
    else
        grabKeyboardFocus();
}

// Runs again as a result of its own grab, and stops there because the focus is then inside. When
// nothing has the focus, it is left that way.
void EmbeddedModal::keepFocusInside()
{
    if (! holdingFocus || ! isShowing())
        return;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || focused == this || isParentOf (focused))
        return;
    // Focus behind the dialog, in this window; another window keeps what it took.
    auto* window = getTopLevelComponent();
    if (focused == window || window->isParentOf (focused))
        takeFocusInside();
}

void EmbeddedModal::giveFocusBack()
{
    auto* before = focusBeforeDialog.get();
    focusBeforeDialog = nullptr;
    // If the focus has already gone elsewhere, such as to another window, it is not taken back
    // from there.
    if (! hasKeyboardFocus (true))
        return;
    // The earlier component may have been hidden or disabled while the dialog was up.
    if (before != nullptr && before->isShowing() && before->isEnabled() && before->getWantsKeyboardFocus())
        before->grabKeyboardFocus();
    // Nothing to go back to: no control behind takes the focus in its stead.
    if (hasKeyboardFocus (true))
        giveAwayKeyboardFocus();
}

// Tabs at 718 to 758 and 774 to 824 react from 710 to 766 and from 766 to 832; x = 766 belongs to
// the second. Returns -1 beside the tabs.
int EmbeddedModal::tabIndexAt (juce::Point<int> position) const
{
    for (int i = 0; i < tabAreas.size(); ++i)
        if (tabAreas.getReference (i).expanded (tabClickMargin, 0).contains (position))
            return i;
    return -1;
}

void EmbeddedModal::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (tabIndexAt (e.getPosition()) >= 0 ? juce::MouseCursor::PointingHandCursor
                                                       : juce::MouseCursor::NormalCursor);
}

void EmbeddedModal::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    const int tab = tabIndexAt (e.getPosition());
    if (tab >= 0)
    {
        if (tab != options.selectedTab)
        {
            // Set before the handler runs, so that options the handler loads can set their own
            // selectedTab.
            options.selectedTab = tab;
            // A copy: the handler usually replaces the options, and with them itself.
            auto handler = options.onTabSelected;
            if (handler)
                handler (tab);
            repaint();
        }
        return;
    }

    // A click beside the fields ends typing. The focus goes to the dialog itself and so stays
    // inside; a child of the editor may be what holds it.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    for (auto* editor : fieldEditors)
    {
        if (focused != nullptr && (focused == editor || editor->isParentOf (focused)))
        {
            grabKeyboardFocus();
            return;
        }
    }
}

// Lists the painted areas that are not components of their own; there are none before the first
// layout.
void EmbeddedModal::getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const
{
    if (card.isEmpty())
        return;
    rects.add (card);
    if (! header.isEmpty())
        rects.add (header);
    rects.addArray (tabAreas);
}
