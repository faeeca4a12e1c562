/*
 * Builds the start-up settings in one PlayerRenderParams. LoadRenderParams sets the defaults, lets
 * ReadPlayerIni overwrite those the text supplies, then loads the caller's options object and
 * takes the bit depth from it. ReadPlayerIni makes one forward pass with a Scanner, whose position
 * carries over from one read to the next, so the order of the calls decides which token becomes
 * which field.
 */
#include "player/PlayerSettings.h"

#include "os/Files.h"
#include "os/Paths.h"
#include "shared/DebugLog.h"
#include "shared/Screen.h"

#include <climits>

namespace {

// player.ini holds three short fields; nothing past this is looked at.
constexpr std::size_t kMaxPlayerIniBytes = 64 * 1024;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A forward-only cursor over text it does not own: the text must outlive the scanner and the views
// Token returns.
class Scanner {
public:
    explicit Scanner(std::string_view text) : m_Text(text) {}

    // Skips whitespace; false when nothing follows.
    bool SkipSpace() {
        while (m_At < m_Text.size() && IsSpace(m_Text[m_At]))
            ++m_At;
        return m_At < m_Text.size();
    }

    // A decimal integer with an optional sign; nothing is taken when no digit
    // follows. Values beyond the integer range stop at its ends.
    bool Integer(int &value) {
        // Works on a copy of the position, so a failed read of "-x" leaves the sign in place for
        // the next Token.
        std::size_t at = m_At;
        bool negative = false;
        if (at < m_Text.size() && (m_Text[at] == '+' || m_Text[at] == '-'))
            negative = m_Text[at++] == '-';
        if (at >= m_Text.size() || m_Text[at] < '0' || m_Text[at] > '9')
            return false;
        long long magnitude = 0;
        // Digits stop being added once the magnitude passes INT_MAX, which keeps the long long
        // from overflowing, but they are still consumed. For 99999999999 the sum stops at
        // 9999999999, the last digit is skipped and the result is INT_MAX.
        for (; at < m_Text.size() && m_Text[at] >= '0' && m_Text[at] <= '9'; ++at)
            if (magnitude <= INT_MAX)
                magnitude = magnitude * 10 + (m_Text[at] - '0');
        long long signedValue = negative ? -magnitude : magnitude;
        value = static_cast<int>(signedValue < INT_MIN   ? INT_MIN
                                 : signedValue > INT_MAX ? INT_MAX
                                                         : signedValue);
        m_At = at;
        return true;
    }

    // The run of non-whitespace characters here.
    std::string_view Token() {
        std::size_t start = m_At;
        while (m_At < m_Text.size() && !IsSpace(m_Text[m_At]))
            ++m_At;
        return m_Text.substr(start, m_At - start);
    }

private:
    std::string_view m_Text;
    std::size_t m_At = 0;
};

} // namespace

int ReadPlayerIni(std::string_view text, PlayerRenderParams &params) {
    Scanner scanner(text);
    int fields = 0;
    int fullScreen = 0;
    if (!scanner.SkipSpace()) {
        fields = -1;
    } else if (scanner.Integer(fullScreen)) {
        fields = 1;
        if (scanner.SkipSpace()) {
            std::string_view composition = scanner.Token();
            // A name that is too long has already been consumed, so the token after it still
            // becomes the data root.
            if (composition.size() <= kPlayerIniTokenMax) {
                params.composition = composition;
                fields = 2;
            }
        }
    }
    // Runs even when no integer was found: empty or non-numeric text switches to windowed. The
    // full-screen default survives only when there is no file to read.
    params.fullScreen = fullScreen != 0;

    // The data root is read from where the first read stopped, whatever it found.
    if (scanner.SkipSpace()) {
        // After SkipSpace succeeds the token has at least one character, so back() is valid. For
        // the text "abc" the integer read takes nothing, and "abc\" becomes the data root with a
        // result of 0.
        std::string root(scanner.Token());
        if (root.back() != '\\')
            root += '\\';
        if (root.size() <= kPlayerIniTokenMax)
            params.dataRoot = root;
    }
    return fields;
}

PlayerRenderParams LoadRenderParams(std::string_view exeFolder, CGameOptions &options) {
    PlayerRenderParams params;
    // Copied as it is: a closing backslash is added only to a root read from the text.
    params.dataRoot = exeFolder;

    if (std::optional<std::vector<std::uint8_t>> file =
            os::ReadFileHead(os::ResolvePath("player.ini"), kMaxPlayerIniBytes)) {
        std::string_view text(reinterpret_cast<const char *>(file->data()), file->size());
        int fields = ReadPlayerIni(text, params);
        // The data root is not counted, so "1 Base.cmo" passes with 2. Fields stored before a
        // short read are kept.
        if (fields < 2)
            Assert("CCKApplication::LoadRenderParams : Invalid entries in player.ini (%d)", fields);
    }

    options.Load();
    params.bitDepth = options.GetBitDepth();
    DebugLog("Options loaded. Subtitle=%i bpp=%i fsaa=%i detail=%i Volume=%i Music=%i\n",
             options.GetSubtitles(), options.GetBitDepth(), options.GetAntiAlias() != 0 ? 1 : 0,
             options.GetDetailLevel(), options.GetSoundVolume(), options.GetMusicVolume());

    params.width = kScreenWidth;
    params.height = kScreenHeight;
    return params;
}
