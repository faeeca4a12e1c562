// The install log reader and its entry parsers, over any bytes.
#include "InstallLog.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Passing means only that nothing crashes, since no result is compared.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    for (const std::string &line : setup::SplitLogLines(text)) {
        for (std::string_view tag : {setup::kTagFileCopy, setup::kTagFileOverwrite, setup::kTagFileDel,
                                     setup::kTagMadeDir, setup::kTagShellLink})
            if (std::optional<std::string_view> entry = setup::EntryText(setup::CutAtBar(line), tag)) {
                // The copy parser gets the entry of whichever tag matched, directory and deletion
                // entries included, so it must cope with text that is not shaped like a copy.
                setup::CopyEntry copy = setup::ParseCopyEntry(*entry);
                (void)setup::IsPlainName(copy.source);
                (void)setup::IsPlainName(copy.destination);
            }
    }
    return 0;
}
