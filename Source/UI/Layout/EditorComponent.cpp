#include "UI/Layout/EditorComponent.h"

#include "Network/NetworkRequestRegistry.h"
#include "Presets/PresetParameters.h"
#include "Processor/TrellumAudioProcessor.h"
#include "UI/Layout/EditorFocusTraverser.h"
#include "UI/Layout/EditorLayout.h"
#include "UI/Theme/ThemeManager.h"
#include "UI/Theme/ThemePalette.h"

#include <map>

namespace
{
// How many editors show each processor (message thread only). A processor's
// stereo capture runs while at least one of its editors shows: closing or
// hiding one of two leaves it running, closing the last stops it.
void countShowing (TrellumAudioProcessor& processor, int change)
{
    static std::map<const TrellumAudioProcessor*, int> showing;
    const int count = showing[&processor] += change;
    if (count <= 0)
        showing.erase (&processor);
    processor.setAnalysisEnabled (count > 0);
}
}

std::atomic<int> EditorComponent::instanceCount { 0 };
std::atomic<EditorComponent*> EditorComponent::mostRecentlyActive { nullptr };

EditorComponent::EditorComponent (TrellumAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      stereoDisplay (p),
      patternController (p),
      sequencerController (p),
      sidechainBlock (p),
      bypassBlock (p),
      globalBlock (p),
      presetBrowser (p),
      updateChecker (UpdateSource::forThisBuild())
{
    ++instanceCount;
    mostRecentlyActive.store (this);
    // The background covers the whole editor, so the window need not paint
    // beneath it at every frame.
    setOpaque (true);

    wireCallbacks();

    for (auto* block : std::initializer_list<juce::Component*> { &header, &toolbar, &stereoDisplay,
                                                                 &patternController.getSelector(),
                                                                 &sequencerController.getBlock(), &sidechainBlock,
                                                                 &globalBlock, &debugOverlay })
        addAndMakeVisible (block);

    // While bypassed the scrim takes the clicks of every block but the bypass button.
    addChildComponent (bypassScrim);

    addAndMakeVisible (bypassBlock);
    bypassBlock.toFront (false);

    addChildComponent (patternController.getEditor());
    if (patternController.onEditorShownOrHidden)
        patternController.onEditorShownOrHidden();

    addChildComponent (presetBrowser);
    addChildComponent (dragWire);
    addChildComponent (modal);
    addChildComponent (hoverPanel);

    for (auto* component : std::initializer_list<juce::Component*> { this, &toolbar, &presetBrowser, &modal })
        if (&component->getLookAndFeel() != &lookAndFeel)
            component->setLookAndFeel (&lookAndFeel);

    presetBrowser.modalHost = &modal;
    // Keyboard focus moves among the editor's own controls and, while a dialog
    // shows, only inside the dialog; no control takes it when the window is activated.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    modal.onVisibilityChanged = [this] (bool visible) { onModalVisibilityChanged (visible); };
    Theme::Manager::getInstance().addChangeListener (this);
    processor.getUndoManager().addChangeListener (this);

    infoModal.loadSettings();
    lookAndFeel.applyTheme();

    setSize (editorWidth, editorHeight);
    setResizable (false, false);

    updateChecker.start (networkPool, header.getVersionText());

    followShowing();
    updateUndoRedoEnablement();
    refreshAll();

    const auto& hostParameters = processor.getParameters();
    for (int i = 0; i < juce::jmin (hostParameters.size(), (int) presetParameterAt.size()); ++i)
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (hostParameters[i]))
            presetParameterAt[(size_t) i] = isPresetParameterId (withId->paramID);
    processor.addListener (this);

    lastLibraryRevision = processor.getLibraryRevision();
    lastIdentityRevision = processor.getPresetManager().getIdentityRevision();
    lastLiveChangeCount = processor.getLiveChangeCount();
    audioRunning = processor.isPlaybackActive();
    timer.start (*this, timerHz);
}

EditorComponent::~EditorComponent()
{
    // A focused part's removal below moves the focus through this editor's
    // traverser, when the dialog may be destroyed already.
    destroying = true;

    --instanceCount;
    auto* self = this;
    mostRecentlyActive.compare_exchange_strong (self, nullptr);

    // The host may save right after closing: the state and the preset identity
    // it reports are those of this moment.
    processor.restorePresetIdentity (processor.createStateTree());

    timer.stop();
    cancelPendingUpdate();
    processor.removeListener (this);

    cancelAllNetworkRequests();
    networkPool.close (NetworkJobPool::closeWaitMs);

    clearCallbacks();
    // Suppressing stops the hover timer and hides the panel.
    hoverController.setSuppressed (true);
    Theme::Manager::getInstance().removeChangeListener (this);
    processor.getUndoManager().removeChangeListener (this);

    for (auto* component : std::initializer_list<juce::Component*> { this, &toolbar, &presetBrowser, &modal })
    {
        if (&component->getLookAndFeel() == &lookAndFeel)
            component->setLookAndFeel (nullptr);
    }

    if (countedShowing)
    {
        countedShowing = false;
        countShowing (processor, -1);
    }
}

//==============================================================================
void EditorComponent::mouseDown (const juce::MouseEvent&)
{
    mostRecentlyActive.store (this);
    setTimerRate (30);
}

void EditorComponent::followShowing()
{
    if (isShowing() == countedShowing)
        return;
    countedShowing = ! countedShowing;
    countShowing (processor, countedShowing ? 1 : -1);
}

void EditorComponent::parentHierarchyChanged()
{
    followShowing();
}

void EditorComponent::visibilityChanged()
{
    followShowing();
    if (isShowing() && ! processor.isPlaybackActive())
    {
        patternController.refreshLiveThumbnails();
        patternController.refreshEditorLive (false);
        audioRunning = false;
    }
}

std::unique_ptr<juce::ComponentTraverser> EditorComponent::createKeyboardFocusTraverser()
{
    return std::make_unique<EditorFocusTraverser> (destroying ? nullptr : &modal);
}

void EditorComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::getPalette()[Theme::Palette::background]);
}

void EditorComponent::resized()
{
    const auto layout = EditorLayout::compute (getWidth(), getHeight());

    sequencerController.getBlock().setBounds (layout.sequencer);
    globalBlock.setBounds (layout.global);
    sidechainBlock.setBounds (layout.ducking);
    bypassBlock.setBounds (sidechainBlock.getBypassSlot() + sidechainBlock.getPosition());
    bypassScrim.setBounds (layout.cover);

    auto& selector = patternController.getSelector();
    auto& laneEditor = patternController.getEditor();
    const auto gridWasVisible = selector.isVisible();
    if (browserOpen)
    {
        selector.setVisible (false);
        laneEditor.setVisible (false);
        presetBrowser.setBounds (layout.panel);
        presetBrowser.setVisible (true);
    }
    else if (patternController.isEditorOpen())
    {
        selector.setVisible (false);
        presetBrowser.setVisible (false);
        laneEditor.setBounds (layout.panel);
        laneEditor.setVisible (true);
    }
    else
    {
        laneEditor.setVisible (false);
        presetBrowser.setVisible (false);
        selector.setVisible (true);
        selector.setBounds (layout.panel);
    }

    // The refreshes skip the grid while the browser or the lane editor covers
    // it: it catches up with the sequencer when it shows again.
    if (! gridWasVisible && selector.isVisible())
        syncPatternGrid();

    DebugOverlay::bringAllToFront();

    header.setBounds (layout.header);
    toolbar.setBounds (layout.toolbar);
    stereoDisplay.setBounds (layout.stereoDisplay);

    dragWire.setBounds (layout.cover);
    modal.setBounds (layout.cover);
    debugOverlay.setBounds (layout.cover);

    syncBypassScrim();
}
