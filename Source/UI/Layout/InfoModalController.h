#pragma once

#include "Network/UpdateChecker.h"
#include "UI/Layout/EmbeddedModal.h"
#include "UI/Layout/HoverInfoController.h"
#include "UI/Layout/InfoPages.h"
#include "UI/Layout/PluginHeader.h"

// The editor's information modal (Update, Settings and About pages in the
// editor's EmbeddedModal), the hover-help setting behind its Settings page, and
// the update indicator in the header. The editor owns one, after the header,
// the modal, the hover controller and the update checker, and wires it:
//
//   header.onMenu        = [this] { infoModal.openInfoModal (InfoPage::firstTab); };
//   header.onUpdateBadge = [this] { if (! modal.isVisible()) infoModal.openInfoModal (InfoPage::update); };
//   constructor: infoModal.loadSettings(); lookAndFeel.applyTheme();
//                ... updateChecker.start (networkPool, header.getVersionText());
//   destructor:  cancelAllNetworkRequests(); networkPool.close (NetworkJobPool::closeWaitMs);
//
// Message thread only.
class InfoModalController
{
public:
    // Listens to the checker's results until destroyed.
    InfoModalController (EmbeddedModal& modal, PluginHeader& header, HoverInfoController& hoverHelp,
                         UpdateChecker& updateChecker);
    ~InfoModalController();

    // Opens the modal at a page (the header's menu asks for firstTab, its update
    // dot for update, a tab click for its page); a page that does not exist now
    // is resolved first. While the modal shows one of its pages, the page is
    // replaced and the replaced page is never answered.
    void openInfoModal (InfoPage page);

    // While the information modal is up, shows its page again so that its tabs
    // follow whether an update is known; else nothing.
    void refreshInfoModal();

    EmbeddedModal::Options buildInfoPage (InfoPage page);

    // Only Download on the Update page does something: it opens the download
    // link in the browser. Every other answer just closes the modal.
    void handleInfoModalResult (InfoPage page, int result, const juce::StringPairArray& fieldValues);

    // Reads the "tooltips" setting and sets the hover help from it.
    void loadSettings();

    // Writes the "tooltips" setting (failures are silent; see SettingsFile).
    void saveSettings();

    // Shows or hides the header's update dot and the modal's Update tab.
    void refreshUpdateBadge();

    InfoPage getInfoPage() const { return infoPage; }
    bool areTooltipsEnabled() const { return tooltipsEnabled; }
    bool isInfoModalShowing() const { return infoModalShowing && modal.isVisible(); }

    static constexpr const char* title = "Trellum";
    static constexpr const char* updateMessage = "A newer version of Trellum is available.";
    static constexpr const char* aboutText = "Pattern-based groove engine for volume, width, pan, pitch, time & grain.";

    enum Result
    {
        closeResult = 0,
        downloadResult = 1
    };

private:
    void setTooltipsEnabled (bool enabled);

    EmbeddedModal& modal;
    PluginHeader& header;
    HoverInfoController& hoverHelp;
    UpdateChecker& updateChecker;

    InfoPage infoPage = InfoPage::settings;
    bool tooltipsEnabled = true;
    bool infoModalShowing = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (InfoModalController)
    JUCE_DECLARE_NON_COPYABLE (InfoModalController)
};
