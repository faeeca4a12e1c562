// The save file reader over arbitrary bytes: a file is taken whole or not at
// all, every list matches its count, every id ends inside its record, and a
// current-version file taken in writes back as the bytes it was read from.
#include "plugin/framework/SaveGameFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool holds) {
    if (!holds)
        std::abort();
}

bool Terminated(const SaveId &id) {
    return std::memchr(id, 0, sizeof id) != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::optional<SaveGameData> save = DecodeSaveFile({data, size});
    if (!save)
        return 0;
    const SaveGameHeader &h = save->header;
    Check(save->concepts.size() == static_cast<std::size_t>(h.conceptCount));
    Check(save->gameStates.size() == static_cast<std::size_t>(h.gameStateCount));
    Check(save->items.size() == static_cast<std::size_t>(h.itemCount));
    Check(save->scenes.size() == static_cast<std::size_t>(h.sceneCount));
    Check(save->cinematics.size() == static_cast<std::size_t>(h.cinematicCount));
    Check(save->thumbnail.size() == static_cast<std::size_t>(kThumbnailPixels));
    for (const SavedConceptRecord &record : save->concepts)
        Check(Terminated(record.id));
    for (const auto *list : {&save->gameStates, &save->items, &save->cinematics})
        for (const SavedValueRecord &record : *list)
            Check(Terminated(record.id));

    if (save->version == kSaveVersion) {
        const std::vector<std::uint8_t> written = EncodeSaveFile(*save);
        Check(written.size() <= size && std::memcmp(written.data(), data, written.size()) == 0);
    }
    return 0;
}
