/*
 * Builds the pages of the information dialog, opens or swaps them in the shared modal and carries
 * out their answers. openInfoModal() resolves the page, turns it into options and hands the modal
 * a callback bound to that page; a tab click leads back into openInfoModal(). The update checker's
 * result flows through refreshUpdateBadge() to the header, and to the dialog if it is up. The
 * tooltip choice goes from the Settings page to the hover help and the settings file.
 */
#include "UI/Layout/InfoModalController.h"

#include "Platform/UrlOpener.h"
#include "Shared/MakerSite.h"
#include "UI/Layout/SettingsFile.h"
#include "UI/Layout/TooltipSettingControl.h"

InfoModalController::InfoModalController (EmbeddedModal& modalToUse, PluginHeader& headerToUse,
                                          HoverInfoController& hoverHelpToUse, UpdateChecker& checker)
    : modal (modalToUse),
      header (headerToUse),
      hoverHelp (hoverHelpToUse),
      updateChecker (checker)
{
    updateChecker.onFinished = [this] { refreshUpdateBadge(); };
}

InfoModalController::~InfoModalController()
{
    // The callback holds a plain this, so it must be gone before the controller is.
    updateChecker.onFinished = nullptr;
}

void InfoModalController::openInfoModal (InfoPage page)
{
    // Another page of this modal is replaced unanswered; any other dialog is
    // answered with its dismiss result first.
    const auto replace = isInfoModalShowing();
    infoPage = resolveInfoPage (page, updateChecker.isUpdateAvailable());
    const auto options = buildInfoPage (infoPage);
    const auto shownPage = infoPage;

    // The weak reference turns a late answer into nothing once the controller is destroyed.
    auto callback = [weak = juce::WeakReference<InfoModalController> (this), shownPage] (int result, const juce::StringPairArray& values)
    {
        if (auto* self = weak.get())
            self->handleInfoModalResult (shownPage, result, values);
    };

    if (replace)
        modal.replaceContent (options, std::move (callback));
    else
        modal.show (options, std::move (callback));

    // Set last: show() may first answer an earlier dialog, and handleInfoModalResult() clears the
    // flag.
    infoModalShowing = true;
}

void InfoModalController::refreshInfoModal()
{
    // The stored page may no longer exist; openInfoModal() resolves it again, so Update falls back
    // to Settings when no update is known.
    if (isInfoModalShowing())
        openInfoModal (infoPage);
}

EmbeddedModal::Options InfoModalController::buildInfoPage (InfoPage page)
{
    const auto updateAvailable = updateChecker.isUpdateAvailable();
    page = resolveInfoPage (page, updateAvailable);

    EmbeddedModal::Options options;
    options.title = title;
    options.tabs = getInfoTabs (updateAvailable);
    options.selectedTab = getInfoTabIndex (page, updateAvailable);
    // A tab index only has meaning for the tabs built here, so their updateAvailable is captured:
    // tab 0 is Update with an update and Settings without.
    options.onTabSelected = [weak = juce::WeakReference<InfoModalController> (this), updateAvailable] (int tab)
    {
        if (auto* self = weak.get())
            self->openInfoModal (getInfoPageOfTab (tab, updateAvailable));
    };
    options.escapeDismisses = true;
    options.returnConfirms = true;
    options.defaultResult = closeResult;
    options.cancelResult = closeResult;

    switch (page)
    {
        case InfoPage::update:
            // Escape and "Later" answer 0, so only Download opens the browser;
            // without an accepted link there is nothing to download here.
            if (updateChecker.getDownloadUrl().isNotEmpty())
            {
                options.message = updateMessage;
                options.buttons.add ({ "Later", closeResult, false, false });
                options.buttons.add ({ "Download", downloadResult, true, false });
                options.defaultResult = downloadResult;
            }
            else
            {
                options.message = juce::String (updateMessage) + "\n\nGet it from " + MakerSite::getHost() + ".";
                options.buttons.add ({ "Done", closeResult, true, false });
            }
            break;

        case InfoPage::settings:
            options.message = "Tooltips";
            options.contentHeight = TooltipSettingControl::segmentHeight;
            // The initial value is the setting at the time the page is built. A change made in the
            // control takes effect and is saved at once, without waiting for Done.
            options.contentFactory = [weak = juce::WeakReference<InfoModalController> (this), initial = tooltipsEnabled]
            {
                return std::make_unique<TooltipSettingControl> (initial, [weak] (bool enabled)
                {
                    if (auto* self = weak.get())
                        self->setTooltipsEnabled (enabled);
                });
            };
            options.buttons.add ({ "Done", closeResult, true, false });
            break;

        case InfoPage::about:
        // resolveInfoPage() never returns firstTab, so this label only completes the switch.
        case InfoPage::firstTab:
            options.message = juce::String (aboutText) + "\n\nVersion " + header.getVersionText();
            options.buttons.add ({ "Done", closeResult, true, false });
            break;
    }

    return options;
}

void InfoModalController::handleInfoModalResult (InfoPage page, int result, const juce::StringPairArray&)
{
    infoModalShowing = false;

    // The link is read when the answer arrives, not when the page was built, so it is checked for
    // being empty again.
    const auto& link = updateChecker.getDownloadUrl();
    if (page == InfoPage::update && result == downloadResult && link.isNotEmpty())
        Platform::openUrlInBrowser (juce::URL (link));
}

void InfoModalController::setTooltipsEnabled (bool enabled)
{
    tooltipsEnabled = enabled;

    if (hoverHelp.isEnabled() != enabled)
        hoverHelp.setEnabled (enabled);

    saveSettings();
}

void InfoModalController::loadSettings()
{
    tooltipsEnabled = SettingsFile::readTooltips();
    // Only applies the value; unlike setTooltipsEnabled(), it writes nothing back.
    hoverHelp.setEnabled (tooltipsEnabled);
}

void InfoModalController::saveSettings()
{
    SettingsFile::writeTooltips (tooltipsEnabled);
}

void InfoModalController::refreshUpdateBadge()
{
    header.setUpdateAvailable (updateChecker.isUpdateAvailable());
    refreshInfoModal();
}
