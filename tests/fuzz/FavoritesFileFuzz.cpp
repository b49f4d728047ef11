// favorites.json as another instance, an older version or a damaged disk may
// leave it: the file reader on its own, then a store reading it at start-up,
// setting a star (which merges the file) and taking in a state's list. A file
// that cannot be decoded is never lost: it stays, or is kept beside the new one.

#include "FuzzSandbox.h"

#include "Presets/FavoritesFile.h"
#include "Presets/PresetFolders.h"
#include "Presets/PresetManager.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzSandbox::get();
    static PresetManager store;

    const auto file = getFavoritesFile();
    writeFuzzFile (file, data, size);

    const auto snapshot = FavoritesFile::read (file);
    juce::StringArray ids;
    const auto decodable = snapshot.readable && FavoritesFile::parse (snapshot.text, ids) == FavoritesFile::ParseResult::ids;

    if (decodable)
    {
        const auto cleaned = FavoritesFile::clean (ids);
        juce::StringArray reread;
        fuzzCheck (FavoritesFile::parse (FavoritesFile::toJson (cleaned), reread) == FavoritesFile::ParseResult::ids,
                   "the favourites' own JSON reads back as damaged");
        fuzzCheck (FavoritesFile::fromStateText (FavoritesFile::toStateText (cleaned)) == cleaned,
                   "the favourites did not come back whole from the state's text");
    }

    const auto checkKeptUnlessDecodable = [&]
    {
        const auto aside = store.takeSetAsideFavoritesFile();
        const auto& kept = aside != juce::File() ? aside : file;
        juce::MemoryBlock now;
        fuzzCheck (decodable || (kept.loadFileAsData (now) && now.matches (data, size)),
                   "a favourites file that could not be decoded was lost");
        aside.deleteFile();
    };

    store.reloadFavorites (true);
    store.setFavorite ("user.fuzz-star", ! store.isFavorite ("user.fuzz-star"));
    checkKeptUnlessDecodable();

    writeFuzzFile (file, data, size);
    store.reloadFavorites (true);

    if (juce::String text; fuzzTextOf (data, size, text))
    {
        store.mergeFavoritesCsv (text);
        checkKeptUnlessDecodable();
    }

    return 0;
}
