#include "player/PlayerStringTable.h"

#include "os/Files.h"
#include "os/Paths.h"
#include "shared/DebugLog.h"

#include <algorithm>

namespace {

// "No text": empty, and like every answer followed by a zero byte.
constexpr std::string_view kNoText("", 0);

} // namespace

void CPlayerStringTable::Init(std::string_view languagePrefix) {
    Free();
    const std::string fileName = "Data\\" + std::string(languagePrefix) + "string.dat";
    std::optional<std::vector<std::uint8_t>> bytes =
        os::ReadFileHead(os::ResolvePath(fileName), kPlayerStringFileMax + 1);
    if (!bytes) {
        Assert("CCKApplication::InitStringTable: Can't open '%s'", fileName.c_str());
        return;
    }
    // What could not be read in is not kept as if it were text.
    if (bytes->size() > kPlayerStringFileMax) {
        Assert("CCKApplication::InitStringTable: Can't read all file '%s'!", fileName.c_str());
        bytes->resize(kPlayerStringFileMax);
    }
    Load(*bytes);
}

void CPlayerStringTable::Load(std::span<const std::uint8_t> bytes) {
    m_Block.assign(bytes.begin(), bytes.end());
    m_Block.push_back('\0');
    m_Loaded = true;
}

void CPlayerStringTable::Free() {
    m_Block.clear();
    m_Block.shrink_to_fit();
    m_Loaded = false;
}

std::string_view CPlayerStringTable::GetString(std::string_view id) const {
    if (!m_Loaded) {
        Assert("CKApplication::GetString: string table not initialised!");
        return kNoText;
    }
    const char *const begin = m_Block.data();
    const char *const end = begin + Size();
    const char *at = begin;
    while (at < end) {
        const char *idEnd = std::find(at, end, '\0');
        if (idEnd == end)
            break; // an id cut off by the end of the file has no text
        const char *text = idEnd + 1;
        const char *textEnd = std::find(text, end, '\0'); // a last text may end with the file
        if (std::string_view(at, static_cast<std::size_t>(idEnd - at)) == id)
            return {text, static_cast<std::size_t>(textEnd - text)};
        at = textEnd + 1;
    }
    const std::string wanted(id);
    Assert("CCKApplication::GetString: Warning: could not find string ID '%s'", wanted.c_str());
    return kNoText;
}
