/*
 * Turns preset trees into files and back, and decides which pack a file belongs to. A pack is
 * accepted only when two sources agree: the folders between the packs folder and the file, and the
 * pack text stored in the tree. The accepting functions all end in one comparison of the two, and
 * an empty string means no pack. A state becomes a preset tree on a copy, with session values
 * taken out and the identity fields filled in. Reading comes in a full form and in a lighter one
 * for listings.
 */
#include "Presets/PresetFile.h"

#include "Platform/AtomicFileWrite.h"
#include "Platform/SystemText.h"
#include "Presets/PresetFolders.h"
#include "Presets/PresetParameters.h"
#include "Presets/SafeXml.h"
#include "Shared/ParameterIds.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

bool writePresetFile (const juce::File& target, const juce::ValueTree& tree)
{
    // Null for an invalid tree, which is thus reported as a failure before the target is touched.
    const auto xml = tree.createXml();
    if (xml == nullptr)
        return false;

    juce::MemoryOutputStream text;
    xml->writeTo (text, juce::XmlElement::TextFormat());

    // The written form can be much larger than what was read (attributes are
    // wrapped and indented): a file the reader would refuse is never written.
    if (SafeXml::parse (text.getData(), text.getDataSize()) == nullptr)
        return false;

    // The very bytes that were parsed above are written, so the check holds for what lands on
    // disk.
    return Platform::writeFileAtomically (target, text.getData(), text.getDataSize());
}

juce::ValueTree readPresetTree (const juce::File& file)
{
    return SafeXml::readValueTree (file);
}

// The result is partial: saving it back would lose the pattern attributes filtered out here.
juce::ValueTree readPresetListingTree (const juce::File& file)
{
    // The patterns are nine tenths of a preset's attributes. The names are
    // measured once: the filter runs for every attribute.
    static const std::string_view library = PatternNodeKeys::libraryType, pattern = PatternNodeKeys::patternType,
                                  version = PatternNodeKeys::version;
    static const auto lanes = []
    {
        std::array<std::string_view, std::size (PatternNodeKeys::laneTexts)> views;
        for (size_t i = 0; i < views.size(); ++i)
            views[i] = PatternNodeKeys::laneTexts[i];
        return views;
    }();

    // Captures nothing, so that it converts to a plain function pointer; the views it reads are
    // static for that reason.
    const auto keep = [] (int depth, std::string_view parent, std::string_view element, std::string_view attribute)
    {
        // The root is depth 0, so this singles out patterns in a library directly below the root.
        // Attributes elsewhere are kept, as is a pattern's version.
        if (depth != 2 || parent != library || element != pattern || attribute == version)
            return true;

        return std::find (lanes.begin(), lanes.end(), attribute) != lanes.end();
    };

    return SafeXml::readValueTree (file, keep);
}

// The id must have text, but the pack need only be present: an empty pack still counts.
bool hasPresetIdentity (const juce::ValueTree& tree)
{
    static const juce::Identifier idKey { PresetKeys::presetId }, packKey { PresetKeys::presetPack };
    return tree.isValid() && tree.getProperty (idKey).toString().isNotEmpty() && tree.hasProperty (packKey);
}

bool isUserPresetTree (const juce::ValueTree& tree)
{
    return tree.hasProperty (PresetKeys::presetPack) && isUserPackText (tree.getProperty (PresetKeys::presetPack).toString());
}

bool isUserPackText (const juce::String& packText)
{
    return normalizePackName (packText) == userPackName;
}

juce::String folderPackOfFile (const juce::File& file, const juce::File& packsFolder)
{
    // A file outside the packs folder would give a relative path of "../"
    // pieces, which normalising would silently drop.
    if (packsFolder == juce::File() || ! file.isAChildOf (packsFolder))
        return {};

    // With packs in "Packs", the file "Packs/Bass/Deep/a.xml" gives "Bass/Deep"; one lying
    // directly in "Packs" gives "." and so has no pack.
    const auto relative = file.getParentDirectory().getRelativePathFrom (packsFolder);
    if (relative.isEmpty() || relative == ".")
        return {};

    // The folders' own names, as on disk: a save or rename into the pack then
    // writes into the same folders, not into ones named by the sanitiser.
    // Bytes that are not UTF-8 show, and are written into preset files,
    // replaced.
    const auto shown = Platform::displayTextOf (relative);
    if (normalizePackName (shown) == userPackName)
        return {};

    // Joined with '/' on every platform, so the pack text does not depend on the system's
    // separator.
    return juce::StringArray::fromTokens (shown, juce::File::getSeparatorString(), {}).joinIntoString ("/");
}

juce::String acceptedPackOf (const juce::File& file, const juce::ValueTree& tree, const juce::File& packsFolder)
{
    if (! tree.hasProperty (PresetKeys::presetPack))
        return {};

    return acceptedPackFor (file, tree.getProperty (PresetKeys::presetPack).toString(), packsFolder);
}

juce::String acceptedPackFor (const juce::File& file, const juce::String& packText, const juce::File& packsFolder)
{
    return acceptedPackGiven (folderPackOfFile (file, packsFolder), packText);
}

juce::String acceptedPackGiven (const juce::String& folderPack, const juce::String& packText)
{
    if (folderPack.isEmpty())
        return {};

    // Both sides are normalised and compared without case, but the folder's own spelling is
    // returned, not the text stored in the file.
    return normalizePackName (packText).equalsIgnoreCase (normalizePackName (folderPack)) ? folderPack : juce::String();
}

juce::ValueTree preparePresetTree (const juce::ValueTree& state, const juce::String& name,
                                   const juce::String& packPath, const juce::String& sourceText)
{
    auto tree = state.createCopy();

    for (const auto* key : { ParameterIds::sidechainEnabled, ParameterIds::sidechainRate, ParameterIds::sidechainAmount,
                             ParameterIds::limiterEnabled, ParameterIds::sequencerLiveEnabled,
                             StateKeys::sequencerShuffleBars, StateKeys::sequencerLockedSteps })
        tree.removeProperty (key, nullptr);
    // Without such a child this passes an invalid tree, which removes nothing.
    tree.removeChild (tree.getChildWithName (StateKeys::pendingPatternEdits), nullptr);

    const auto displayId = state.getProperty (PresetKeys::presetDisplayId).toString().trim();
    const int storedOrder = state.hasProperty (PresetKeys::presetDisplayOrder) ? (int) state.getProperty (PresetKeys::presetDisplayOrder) : -1;

    tree.setProperty (PresetKeys::presetName, name, nullptr);
    tree.setProperty (PresetKeys::presetVersion, 1, nullptr);
    // A state without an id gets an empty one here, and the result then fails hasPresetIdentity
    // until an id is set.
    tree.setProperty (PresetKeys::presetId, state.getProperty (PresetKeys::presetId).toString(), nullptr);
    tree.setProperty (PresetKeys::presetDisplayId, displayId, nullptr);
    // A missing order and every negative one become -1: -7 is stored as -1, 3 stays 3.
    tree.setProperty (PresetKeys::presetDisplayOrder, storedOrder < 0 ? -1 : storedOrder, nullptr);
    tree.setProperty (PresetKeys::presetPack, packPath, nullptr);
    tree.setProperty (PresetKeys::currentPresetName, name, nullptr);
    tree.setProperty (PresetKeys::currentPresetSource, sourceText, nullptr);
    tree.setProperty (PresetKeys::currentPresetIndex, 0, nullptr);
    tree.setProperty (PresetKeys::currentPresetDisplayId, displayId, nullptr);

    canonicalisePresetParameters (tree);
    return tree;
}
