#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <string_view>

// Builds the value tree of an XML document in the plain form that JUCE's
// XmlElement writes: an optional "<?xml ...?>" header, then elements whose
// names and attribute names are ASCII letters, digits, '_', '-' and '.', whose
// attribute values are in double quotes (with &amp; &lt; &gt; &quot; &apos;
// and numeric character references), and whose content is only whitespace
// and child elements. The tree is exactly what juce::XmlDocument and
// juce::ValueTree::fromXml make of such a document, built without them: their
// names go through JUCE's process-wide string pool one locked look-up at a
// time, which makes parsing on several threads slower than on one; here each
// thread looks a name up once.
//
// For text already checked to be valid UTF-8 without a zero byte. What it
// builds also passes SafeXml's check of the markup: it keeps within the same
// limits (nesting, attributes per element, names in all), refuses an
// attribute given twice, a closing tag of another name, a raw '<' in a value
// or the header and markup after the document element. Any other form gives
// false, and the document is then for that check and JUCE's parser.
namespace PlainXmlTree
{
    // Which attributes go into the tree, by the element's depth (the root is
    // 0), its parent's name and its own; null keeps them all. Attributes left
    // out are read and checked all the same.
    using KeepAttribute = bool (*) (int depth, std::string_view parent, std::string_view element, std::string_view attribute);

    bool build (const char* begin, const char* end, juce::ValueTree& result, KeepAttribute keep = nullptr);

    // Leaves out of a tree JUCE's parser made the attributes `keep` refuses.
    void prune (juce::ValueTree& tree, KeepAttribute keep);
}
