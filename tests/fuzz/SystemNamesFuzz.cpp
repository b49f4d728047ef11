// Names, link targets and environment values as the system hands them over,
// in any bytes: the input, cut at NUL and "/", names preset files in the user
// folder, pack folders and the targets of links in the packs folder, and is
// the value of the data-folder variables. The folder listing, the path readers
// (stat, resolved paths), the preset walks and scans, and the data folder run
// on them.

#include "FuzzSandbox.h"

#include "Platform/DataFolder.h"
#include "Platform/FileStat.h"
#include "Platform/SystemText.h"
#include "Presets/PresetFileWalk.h"
#include "Presets/PresetFolders.h"
#include "Presets/PresetScanner.h"
#include "Shared/Utf8Text.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
    constexpr size_t maxPieces = 9;
    constexpr size_t maxNameBytes = 200;

    // The input's pieces that can be file names.
    std::vector<std::string> namesOf (const uint8_t* data, size_t size)
    {
        std::vector<std::string> names;
        std::string piece;

        for (size_t i = 0; i <= size && names.size() < maxPieces; ++i)
        {
            if (i == size || data[i] == 0 || data[i] == '/')
            {
                if (! piece.empty() && piece != "." && piece != ".." && piece.size() <= maxNameBytes)
                    names.push_back (piece);
                piece.clear();
            }
            else
            {
                piece += (char) data[i];
            }
        }

        return names;
    }

    // By the real bytes: JUCE's own folder walk would make strings of names
    // that are not UTF-8.
    void removeTree (const std::string& path)
    {
        ::nftw (path.c_str(), [] (const char* p, const struct stat*, int, struct FTW*) { return ::remove (p); },
                16, FTW_DEPTH | FTW_PHYS);
    }

    void writeRaw (const std::string& path, const std::string& content)
    {
        const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        fuzzCheck (fd >= 0, "a file named by the input could not be made");
        const auto written = ::write (fd, content.data(), content.size()) == (ssize_t) content.size();
        fuzzCheck (::close (fd) == 0 && written, "a file named by the input could not be written");
    }

    bool isPlainText (const juce::String& text)
    {
        const auto bytes = Platform::systemBytesOf (text);
        return validUtf8PrefixBytes (text.toRawUTF8(), text.getNumBytesAsUTF8()) == text.getNumBytesAsUTF8()
               && bytes == text.toStdString();
    }

    void checkDataFolderFrom (const std::string& value, const juce::File& sandbox)
    {
        const auto path = "/" + value;
        const auto strict = Platform::strictTextFromSystemBytes (path.c_str());

        Platform::setRoamingFolderOverride ({});
        ::unsetenv (Platform::dataRootEnvironmentVariable);
        const auto unset = Platform::getRoamingAppDataFolder();
        ::setenv (Platform::dataRootEnvironmentVariable, path.c_str(), 1);
        const auto folder = Platform::getRoamingAppDataFolder();
        ::unsetenv (Platform::dataRootEnvironmentVariable);
        Platform::setRoamingFolderOverride (sandbox);

        fuzzCheck (folder == (strict.has_value() ? juce::File (*strict) : unset),
                   "a data-folder variable that is not UTF-8 did not count as unset");
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto sandbox = FuzzSandbox::get().root();

    const auto user = getUserPresetsFolder();
    const auto packs = getPacksFolder();
    removeTree (Platform::systemPathOf (getPresetsFolder()));
    ensurePresetFolders();
    const auto userPath = Platform::systemPathOf (user);
    const auto packsPath = Platform::systemPathOf (packs);

    const auto names = namesOf (data, size);
    std::set<std::string> userFiles, links;

    for (size_t i = 0; i < names.size(); ++i)
    {
        const auto& name = names[i];
        const auto shown = Platform::displayTextOf (Platform::textFromSystemBytes (name.c_str())).toStdString();

        switch (i % 3)
        {
            case 0:
                writeRaw (userPath + "/" + name + ".preset", "<PARAMETERS presetId=\"id\" presetPack=\"User\"/>");
                userFiles.insert (name + ".preset");
                break;

            case 1:
                if (::mkdir ((packsPath + "/" + name).c_str(), 0755) == 0)
                    writeRaw (packsPath + "/" + name + "/" + name + ".preset",
                              "<PARAMETERS presetId=\"id\" presetPack=\"" + shown + "\"/>");
                break;

            default:
                // A link named by the input, to a sibling or to an absolute path named by it.
                ::symlink (name.c_str(), (packsPath + "/" + name + " link").c_str());
                ::symlink (("/" + name).c_str(), (packsPath + "/" + name + " root").c_str());
                links.insert (name + " link");
                links.insert (name + " root");
                break;
        }
    }

    // The listing gives every name by its real bytes, and nothing else.
    std::set<std::string> listed;
    for (const auto& entry : Platform::listFolder (user))
    {
        listed.insert (Platform::systemBytesOf (entry.name));
        fuzzCheck (isPlainText (Platform::displayTextOf (entry.name)), "a listed name shows bytes that are not UTF-8");
        fuzzCheck (Platform::statFile (juce::File (user.getFullPathName() + "/" + entry.name)).exists, "a listed file cannot be found by its name");
    }
    fuzzCheck (listed == userFiles, "the listing differs from the files made");

    // Resolved paths name the real target.
    for (const auto& link : links)
    {
        const auto linkPath = packsPath + "/" + link;
        char real[PATH_MAX + 1] {};
        const auto resolved = Platform::resolvedPath (juce::File (Platform::textFromSystemBytes (linkPath.c_str())));
        const bool resolves = ::realpath (linkPath.c_str(), real) != nullptr;
        fuzzCheck (resolved.isEmpty() != resolves, "a link resolves differently from realpath");
        fuzzCheck (! resolves || Platform::systemBytesOf (resolved) == real, "a resolved path differs from realpath");
    }

    // The walks and scans find every file by its real bytes and show only text.
    for (const auto& file : findPresetFilesBelow (packs))
        fuzzCheck (Platform::isExistingFile (file), "a walk found a file that is not there");

    const auto userPresets = scanUserPresetFolder (user);
    fuzzCheck (userPresets.size() == (int) userFiles.size(), "the user scan missed a file");
    for (const auto& entry : userPresets)
    {
        fuzzCheck (isPlainText (entry.name), "a user preset's name shows bytes that are not UTF-8");
        fuzzCheck (Platform::isExistingFile (juce::File (entry.file)), "a user preset's file cannot be found");
    }

    for (const auto& entry : scanPackPresetFolder (packs))
    {
        fuzzCheck (isPlainText (entry.name) && isPlainText (entry.pack), "a pack preset shows bytes that are not UTF-8");
        fuzzCheck (Platform::isExistingFile (juce::File (entry.file)), "a pack preset's file cannot be found");
    }

    for (const auto& name : names)
        checkDataFolderFrom (name, sandbox);

    return 0;
}
