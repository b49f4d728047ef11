/*
 * Turns the processor's whole state into the host's binary blob and back, and applies presets
 * along the same lines. Saving gathers parameters, preset identity and sequencer settings into one
 * tree, then splices cached library text into the written document. Loading checks and parses the
 * blob, sends parameters to the host, hands patterns to the library and works out which preset the
 * state belongs to. Both loading routes switch edit previews off first and suspend undo last. What
 * the audio thread must redo is left to it as atomic requests, and unsaved edits return only after
 * a project's patterns are in place.
 */
#include "Processor/TrellumAudioProcessor.h"

#include "Patterns/PatternNodeFormat.h"
#include "Presets/PlainXmlWriter.h"
#include "Presets/PresetParameters.h"
#include "Presets/PresetTags.h"
#include "Presets/SafeXml.h"
#include "Processor/Parameters.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace
{
    // "VC2!" read as a little-endian 32-bit number: the framework's binary XML marker.
    constexpr juce::uint32 stateMagic = 0x21324356;
    // Four bytes of marker, then four bytes holding the text's length, both little-endian.
    constexpr size_t stateHeaderBytes = 8;

    constexpr int minShuffleBars = 1;
    constexpr int maxShuffleBars = 8;
    constexpr int maxLockedStepMask = 255;
    constexpr int maxSidechainRate = 3;
    constexpr int defaultSidechainRate = 2;

    bool messageLoopExists()
    {
        return juce::MessageManager::getInstanceWithoutCreating() != nullptr;
    }

    // A stored number clamped to lo..hi; the fallback when it is missing or no
    // finite number. Clamping before the conversion keeps hostile values such
    // as "1e99" from overflowing the int.
    int readClampedInt (const juce::ValueTree& tree, const char* key, int fallback, int lo, int hi)
    {
        // Infinity and NaN take the fallback instead of being clamped, so they never reach the
        // conversion below. A finite number out of range is clamped, then loses its fraction: with
        // limits 1 and 8, 12 gives 8 and 2.7 gives 2.
        const auto number = readPresetNumber (tree.getProperty (key));
        if (! std::isfinite (number))
            return fallback;
        return (int) juce::jlimit ((double) lo, (double) hi, number);
    }

    double readClampedUnit (const juce::ValueTree& tree, const char* key, double fallback)
    {
        const auto number = readPresetNumber (tree.getProperty (key));
        return std::isfinite (number) ? juce::jlimit (0.0, 1.0, number) : fallback;
    }

    bool readFlag (const juce::ValueTree& tree, const char* key, bool fallback)
    {
        // Flags are read as numbers, so exactly 0.5 counts as off, and a missing or non-finite
        // value gives the fallback.
        const auto number = readPresetNumber (tree.getProperty (key));
        return std::isfinite (number) ? number > 0.5 : fallback;
    }

    // The value must already be normalised to 0..1, as the host sees it; an id with no parameter
    // is passed over.
    void sendToHost (juce::AudioProcessorValueTreeState& parameters, const char* id, float normalisedValue)
    {
        if (auto* parameter = parameters.getParameter (id))
            parameter->setValueNotifyingHost (normalisedValue);
    }
}

//==============================================================================
juce::ValueTree TrellumAudioProcessor::createStateTree()
{
    juce::ValueTree libraryNode;
    const auto librarySerial = library.getWrittenNode (libraryNode);
    // A ValueTree node can have just one parent, so a copy is attached to the state while
    // libraryNode stays free for the preset type lookup. The serial travels with the node to
    // identify the contents it was written from.
    return createStateTree (libraryNode.createCopy(), libraryNode, librarySerial);
}

// libraryChild is what ends up in the tree and may be an empty element, as when the host's state
// is written. libraryNode must still hold the real patterns, because the preset type is worked out
// from it.
juce::ValueTree TrellumAudioProcessor::createStateTree (juce::ValueTree libraryChild, const juce::ValueTree& libraryNode,
                                                         juce::uint64 librarySerial)
{
    auto tree = capturePresetParameters (parameters);
    tree.appendChild (libraryChild, nullptr);

    const auto current = presetManager.getCurrentPreset();
    const auto name = current.name.isEmpty() ? juce::String ("Default") : current.name;
    auto index = current.index;
    // A factory index outside the current list is written as 0. Indices of other sources are
    // written unchanged, even negative ones, since this list says nothing about them.
    if (current.source == PresetSource::factory && (index < 0 || index >= presetManager.getNumFactoryPresets()))
        index = 0;

    tree.setProperty (PresetKeys::presetName, name, nullptr);
    tree.setProperty (PresetKeys::presetVersion, PluginStateKeys::presetVersionValue, nullptr);
    tree.setProperty (PresetKeys::presetId, current.id, nullptr);
    tree.setProperty (PresetKeys::presetDisplayId, current.displayId, nullptr);
    // The name, id and display id are stored a second time under the current-preset keys, which
    // are the ones restorePresetIdentity looks up the preset by.
    tree.setProperty (PresetKeys::currentPresetName, name, nullptr);
    tree.setProperty (PresetKeys::currentPresetSource, presetSourceToString (current.source), nullptr);
    tree.setProperty (PresetKeys::currentPresetIndex, index, nullptr);
    tree.setProperty (PresetKeys::currentPresetId, current.id, nullptr);
    tree.setProperty (PresetKeys::currentPresetDisplayId, current.displayId, nullptr);
    tree.setProperty (PresetKeys::favoritePresetIds, presetManager.getFavoritesCsv(), nullptr);
    tree.setProperty (PluginStateKeys::pluginVersion, PluginStateKeys::pluginVersionValue, nullptr);

    // Set after the parameter capture, so these values replace any the capture stored under the
    // same names. The second argument to each read is its fallback, and matches the default used
    // when a state is loaded.
    tree.setProperty (ParameterIds::sidechainEnabled, Parameters::readBool (raw.sidechainEnabled, false), nullptr);
    tree.setProperty (ParameterIds::sidechainRate, Parameters::readChoice (raw.sidechainRate, defaultSidechainRate, maxSidechainRate), nullptr);
    tree.setProperty (ParameterIds::sidechainAmount, (double) Parameters::readUnitFloat (raw.sidechainAmount, 1.0f), nullptr);
    tree.setProperty (ParameterIds::limiterEnabled, Parameters::readBool (raw.limiterEnabled, true), nullptr);
    tree.setProperty (ParameterIds::globalBypass, Parameters::readBool (raw.globalBypass, false), nullptr);
    tree.setProperty (ParameterIds::sequencerLiveEnabled, Parameters::readBool (raw.sequencerLiveEnabled, false), nullptr);
    tree.setProperty (StateKeys::sequencerShuffleBars, sequencerShuffleBars.load (std::memory_order_acquire), nullptr);
    tree.setProperty (StateKeys::sequencerLockedSteps, sequencerLockedSteps.load (std::memory_order_acquire), nullptr);

    // Comes last so that the tree passed in already carries the properties set above.
    tree.setProperty (PresetKeys::presetType, presetTypeCache.typeOf (tree, libraryNode, librarySerial), nullptr);
    return tree;
}

void TrellumAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Unsaved pattern edits keep playing after the editor closes, so the project
    // keeps them too; presets are built from createStateTree and never carry them.
    // The library's text comes from the cache: the document is written with an
    // empty library element, which the cached text then takes the place of.
    // Markup inside attribute values is escaped, so the first such element is it.
    juce::ValueTree libraryNode;
    // One node and one serial serve both the preset type and the cached text, so the two describe
    // the same library contents.
    const auto librarySerial = library.getWrittenNode (libraryNode);
    auto tree = createStateTree (juce::ValueTree (PatternNodeKeys::libraryType), libraryNode, librarySerial);
    if (const auto pending = writePendingEdits(); pending.isValid())
        tree.appendChild (pending, nullptr);
    const auto libraryText = libraryXmlCache.textOf (libraryNode, librarySerial);

    juce::MemoryOutputStream document;
    PlainXmlWriter::write (tree, document);
    // This view points into the document's own buffer, so nothing more may be written to the
    // document while the view or offsets from it are in use.
    const std::string_view written (static_cast<const char*> (document.getData()), document.getDataSize());
    const auto emptyLibrary = std::string ("<") + PatternNodeKeys::libraryType + "/>";
    // The search relies on the writer giving a childless, attribute-free element in exactly this
    // short form. If it is not found, the function leaves before touching destData.
    const auto at = written.find (emptyLibrary);
    if (at == std::string_view::npos)
        return;

    {
        // False makes the stream replace the block's old contents instead of appending. The inner
        // scope matters: the stream trims the block to the bytes written when it is destroyed, and
        // the length below is taken from that final size.
        juce::MemoryOutputStream out (destData, false);
        out.writeInt ((int) stateMagic);
        // Holds the place of the length, which is known only once the spliced text has been
        // written.
        out.writeInt (0);
        out.write (written.data(), at);
        // Measured by its terminator: the string's own count decodes every character.
        const auto* libraryBytes = libraryText.toRawUTF8();
        out.write (libraryBytes, std::strlen (libraryBytes));
        const auto after = at + emptyLibrary.size();
        out.write (written.data() + after, written.size() - after);
        // With 100 bytes of text the block is 8 + 100 + 1 = 109 bytes, and the length field gets
        // 109 - 9 = 100.
        out.writeByte (0);
    }

    // As the framework's binary XML: the text's length, without its terminator.
    static_cast<juce::uint32*> (destData.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) destData.getSize() - 9);
}

void TrellumAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The blob comes from a project file: anything malformed is ignored whole.
    if (data == nullptr || sizeInBytes <= (int) stateHeaderBytes)
        return;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return;

    // Read as signed, so a stored length of 0x80000000 or more turns negative and is turned away
    // along with zero.
    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return;

    const auto* text = bytes + stateHeaderBytes;
    // The stored length is not taken at its word: a claim of 1000 in a 508-byte blob is cut to the
    // 500 bytes that follow the header.
    auto textBytes = juce::jmin ((size_t) length, (size_t) sizeInBytes - stateHeaderBytes);

    // The text ends at its terminator, which a length reaching past the data includes.
    if (const auto* terminator = static_cast<const char*> (std::memchr (text, 0, textBytes)))
        textBytes = (size_t) (terminator - text);

    const auto xml = SafeXml::parse (text, textBytes);
    if (xml == nullptr)
        return;

    const auto tree = juce::ValueTree::fromXml (*xml);
    // A false return comes before anything has been changed, so the current state and its pending
    // edits stay as they were.
    if (! applyStateTree (tree))
        return;

    // These two steps follow applyStateTree because it switches all previews off and brings in the
    // stored patterns, which would undo restored edits. The reset is needed because the restore
    // touches just the slots it finds, and does nothing without a node: edits from the previous
    // state would otherwise remain.
    resetPendingEdits();
    restorePendingEdits (tree.getChildWithName (StateKeys::pendingPatternEdits));
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

bool TrellumAudioProcessor::applyStateTree (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return false;

    // ValueTree handles share their data, so without a copy the renaming and the child removal
    // below would alter the caller's tree, which setStateInformation still reads for pending
    // edits.
    auto work = tree.createCopy();
    canonicalisePresetParameters (work);
    const auto keep = work.createCopy();

    for (auto& box : pendingEditMailboxes)
        box.previewActive.store (false, std::memory_order_release);

    // The handle keeps the library node alive after its removal from work. The parameters are then
    // applied without it, and the patterns are read from it further down.
    const auto lib = work.getChildWithName (PatternNodeKeys::libraryType);
    if (lib.isValid())
        work.removeChild (lib, nullptr);

    applyPresetParameters (parameters, work);

    // A key missing from the state sends its default, such as limiter on, so a setting from the
    // previous project does not carry over.
    sendToHost (parameters, ParameterIds::sidechainEnabled, readFlag (work, ParameterIds::sidechainEnabled, false) ? 1.0f : 0.0f);
    // A choice is sent as its index over the highest index: rate 2 of 0..3 goes out as 2 / 3,
    // about 0.67.
    sendToHost (parameters, ParameterIds::sidechainRate,
                (float) readClampedInt (work, ParameterIds::sidechainRate, defaultSidechainRate, 0, maxSidechainRate) / (float) maxSidechainRate);
    sendToHost (parameters, ParameterIds::sidechainAmount, (float) readClampedUnit (work, ParameterIds::sidechainAmount, 1.0));
    sendToHost (parameters, ParameterIds::limiterEnabled, readFlag (work, ParameterIds::limiterEnabled, true) ? 1.0f : 0.0f);
    sendToHost (parameters, ParameterIds::globalBypass, readFlag (work, ParameterIds::globalBypass, false) ? 1.0f : 0.0f);
    sendToHost (parameters, ParameterIds::sequencerLiveEnabled, readFlag (work, ParameterIds::sequencerLiveEnabled, false) ? 1.0f : 0.0f);

    // These two are plain atomics rather than parameters, so they are stored directly. Loading a
    // preset through applyPresetContent leaves them alone.
    sequencerShuffleBars.store (readClampedInt (work, StateKeys::sequencerShuffleBars, minShuffleBars, minShuffleBars, maxShuffleBars),
                                std::memory_order_release);
    sequencerLockedSteps.store (readClampedInt (work, StateKeys::sequencerLockedSteps, 0, 0, maxLockedStepMask),
                                std::memory_order_release);

    adoptLoadedPatterns (PatternNodeFormat::readLibraryPatterns (lib));

    restorePresetIdentity (keep);

    // No slot has the number -1, so the remembered slot matches none and cannot be mistaken for
    // one already applied.
    appliedActiveSlot.store (-1, std::memory_order_release);
    grainResetRequest.store (true, std::memory_order_release);
    // The transport tracking belongs to the audio thread, which may be running:
    // it starts over at its next block.
    transportResetRequest.store (true, std::memory_order_release);
    for (auto& slot : pendingStepSlots)
        slot.store (-1, std::memory_order_release);

    // Called after the parameter writes above, so the undo entries they cause are cleared along
    // with the older history.
    suspendUndo();
    return true;
}

// Decides which preset the state is shown as; parameters and patterns are not touched. A preset
// that cannot be identified becomes the default one.
void TrellumAudioProcessor::restorePresetIdentity (const juce::ValueTree& tree)
{
    const auto id = tree.getProperty (PresetKeys::currentPresetId).toString();

    // The stored favourites are reloaded first, so the state's list is merged into them and does
    // not take their place.
    presetManager.reloadFavorites (false);
    if (tree.hasProperty (PresetKeys::favoritePresetIds))
        presetManager.mergeFavoritesCsv (tree.getProperty (PresetKeys::favoritePresetIds).toString());

    // A state that names no source is treated as a factory preset.
    const auto source = presetSourceFromString (tree.getProperty (PresetKeys::currentPresetSource, "factory").toString());

    if (source == PresetSource::factory)
    {
        // Factory presets are found by id, and the index in the state is ignored: one saved at
        // index 5 that now sits at 7 is selected at 7. Its name and ids also come from the current
        // list, not from the state.
        const auto index = presetManager.indexOfFactoryPreset (id);
        if (index < 0)
        {
            setDefaultPresetIdentity();
            return;
        }

        const auto state = presetManager.getFactoryPresetState (index);
        presetManager.setCurrentPreset (presetManager.getFactoryPresetName (index), PresetSource::factory, index,
                                        state.getProperty (PresetKeys::presetId).toString(),
                                        state.getProperty (PresetKeys::presetDisplayId).toString().trim());
        return;
    }

    if (id.isEmpty())
    {
        setDefaultPresetIdentity();
        return;
    }

    // No folder walk on the host's thread: the listing the last scan gave, or
    // the file the preset is saved in, or, failing both, the state's own word;
    // the list, built on a thread of its own, then puts the preset in its place
    // or finds it gone. Several files may hold one id (a user preset saved from
    // a pack preset, a copied file): the state's name and index tell which one
    // it ran.
    const auto name = tree.getProperty (PresetKeys::currentPresetName).toString();
    const auto index = (int) tree.getProperty (PresetKeys::currentPresetIndex, -1);
    PresetInfo info;
    switch (presetManager.findKnownPreset (source, id, name, index, info))
    {
        // The lookup settled everything, index included, so no later check is requested.
        case PresetManager::Lookup::found:
            presetManager.setCurrentPreset (info.name, source, info.index, info.id, info.displayId, info.file);
            return;

        case PresetManager::Lookup::named:
            // The file is known but its place in the list is not, so the state's index serves for
            // now, with a missing one (-1) raised to 0. The unverified mark and the list check let
            // it be corrected later.
            presetManager.setCurrentPreset (info.name, source, juce::jmax (0, index), info.id, info.displayId, info.file);
            presetManager.markCurrentPresetUnverified();
            presetListCheck.request();
            return;

        case PresetManager::Lookup::unknown:
            // Nothing but the state describes this preset, so its own name and ids are shown,
            // without a file, until the list check is done.
            presetManager.setCurrentPreset (name, source, juce::jmax (0, index), id,
                                            tree.getProperty (PresetKeys::currentPresetDisplayId).toString());
            presetManager.markCurrentPresetUnverified();
            presetListCheck.request();
            return;

        case PresetManager::Lookup::missing:
            break;
    }

    setDefaultPresetIdentity();
}

// Takes the ids of the first factory preset but always the name "Default". The sound stays as it
// is, since neither parameters nor patterns are loaded here.
void TrellumAudioProcessor::setDefaultPresetIdentity()
{
    const auto first = presetManager.getFactoryPresetState (0);
    presetManager.setCurrentPreset ("Default", PresetSource::factory, 0,
                                    first.getProperty (PresetKeys::presetId).toString(),
                                    first.getProperty (PresetKeys::presetDisplayId).toString().trim());
}

void TrellumAudioProcessor::syncPresetIdentityFromState()
{
    // Sends the current identity through the same lookup as a loaded project, so a preset that has
    // since moved gets its new index and one found missing falls back to the default.
    restorePresetIdentity (createStateTree());
}

//==============================================================================
bool TrellumAudioProcessor::loadPreset (const PresetInfo& info)
{
    // Factory presets are addressed by index and need no file, so they leave before the path
    // check.
    if (info.source == PresetSource::factory)
        return applyFactoryPreset (info, presetManager.getFactoryPresetSettings (info.index));

    // A relative or empty path would name a file below the working folder.
    if (! juce::File::isAbsolutePath (info.file))
        return false;

    juce::ValueTree tree;
    const juce::File file (info.file);
    const bool read = info.source == PresetSource::pack ? presetManager.readPackPresetFile (file, tree)
                                                        : presetManager.readUserPresetFile (file, tree);
    // The tree is moved on only after a successful read; a failed one returns false with the
    // current sound unchanged.
    return read && applyPreset (info, std::move (tree));
}

bool TrellumAudioProcessor::applyFactoryPreset (const PresetInfo& info, const juce::ValueTree& settings)
{
    const auto patterns = presetManager.getFactoryPresetPatterns (info.index);
    // The order of the tests matters: patterns is dereferenced only once it is known not to be
    // null, and a failure of either check returns before anything is applied.
    return settings.isValid() && patterns != nullptr && applyPresetContent (info, settings, *patterns);
}

bool TrellumAudioProcessor::applyPreset (const PresetInfo& info, juce::ValueTree tree)
{
    if (! tree.isValid())
        return false;

    // Settings read from a file may need their parameters brought into canonical form first;
    // factory settings skip that step.
    if (info.source != PresetSource::factory)
        canonicalisePresetParameters (tree);

    return applyPresetContent (info, tree, PatternNodeFormat::readLibraryPatterns (tree.getChildWithName (PatternNodeKeys::libraryType)));
}

// The common end of all preset loads. Callers check their input beforehand, because from here on
// nothing is turned down and the result is always true.
bool TrellumAudioProcessor::applyPresetContent (const PresetInfo& info, const juce::ValueTree& settings,
                                                const PatternNodeFormat::LibraryPatterns& patterns)
{
    for (auto& box : pendingEditMailboxes)
        box.previewActive.store (false, std::memory_order_release);
    // Unsaved edits belong to the patterns being replaced, so both the previews and the stored
    // edits go before the new content arrives.
    resetPendingEdits();
    grainResetRequest.store (true, std::memory_order_release);

    applyPresetParameters (parameters, settings);
    adoptLoadedPatterns (patterns);

    presetManager.setCurrentPreset (info.name, info.source, info.index, info.id, info.displayId, info.file);

    suspendUndo();
    return true;
}

void TrellumAudioProcessor::resetPendingEdits()
{
    // The lock is the one writePendingEdits holds, so a save sees the edits from either before or
    // after the whole reset. The preview flags are separate, and each caller has already switched
    // them off.
    const juce::ScopedLock sl (pendingEditsLock);
    for (auto& edit : pendingEdits)
        edit.reset();
}

void TrellumAudioProcessor::adoptLoadedPatterns (const PatternNodeFormat::LibraryPatterns& patterns)
{
    // The library is filled first because the slot bank is refilled from it, whether here or later
    // in the poll.
    PatternNodeFormat::storeLibraryPatterns (patterns, library);

    // The refill takes locks the live-random poll also takes; a restore on a
    // host thread leaves it to the poll.
    if (! messageLoopExists() || juce::MessageManager::getInstance()->isThisTheMessageThread())
        syncSlotBankFromLibrary();
    else
        deferredSlotSync.store (1, std::memory_order_release);

    library.markAllSaved();
    // Raised after the library has its new patterns: a thread that sees this request with an
    // acquiring read also sees what was stored before it.
    repushRequest.store (true, std::memory_order_release);
    libraryRevision.fetch_add (1, std::memory_order_acq_rel);
}
