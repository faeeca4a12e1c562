/*
 * Registers the game with the lobby services by filling a record and handing it to a function of
 * the setup library, loaded at run time. RunZoneRegister takes the game folder out of the command
 * line, passes it with the fixed name and GUID to RegisterApp, and turns the answer into an exit
 * code. Message boxes show the values at each stage. Note the opposite senses: RegisterApp answers
 * 1 for success, RunZoneRegister 0.
 */
#include "LobbyRegister.h"

#include "os/DynamicLibrary.h"
#include "os/MessageBox.h"
#include "os/System.h"

namespace lobby {

const Guid kApplicationGuid = {0x130366e3, 0xb397, 0x11d3, {0x88, 0x23, 0x00, 0x50, 0xda, 0x5a, 0x27, 0x0b}};

namespace {

constexpr const char *kMissingLibraryText =
    "Can't find dsetup.dll or one of it's associated files.\r\n\r\nPlease make sure dsetup.dll, "
    "dsetup16.dll, and dsetup32.dll are\r\nin the same directory as the this application.  These "
    "files\r\nare located in the redist directory of the DirectX SDK.";

// Building a std::string from a null pointer is undefined, and RegisterApp shows its arguments
// before it has looked at them.
std::string Shown(const char *text) {
    return text ? std::string(text) : std::string("(null)");
}

// The longest game folder the registration takes, as the system's path buffers.
constexpr std::size_t kMaxPath = 260;

// The refusal of a longer one, around the folder.
constexpr const char *kFolderTooLongText = "The game folder is longer than 260 characters:\r\n\r\n";
constexpr const char *kNotRegisteredText = "\r\n\r\nThe game was not registered.";

} // namespace

// Blanks go first, so that the quotes are the outermost characters when they are looked for: a
// blank, "C:\My Games" in quotes and another blank give C:\My Games. Blanks inside the quotes are
// kept.
std::string GameFolderFromCommandLine(std::string_view commandLine) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!commandLine.empty() && blank(commandLine.front()))
        commandLine.remove_prefix(1);
    while (!commandLine.empty() && blank(commandLine.back()))
        commandLine.remove_suffix(1);
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (commandLine.size() >= 2 && commandLine.front() == '"' && commandLine.back() == '"')
        commandLine = commandLine.substr(1, commandLine.size() - 2);
    return std::string(commandLine);
}

int RegisterApp(void *ownerWindow, const Guid *guid, const char *applicationName, const char *gameFolder,
                const char *gameCommandLine) {
    os::ShowMessage("RegisterApp( " + Shown(applicationName) + ", " + Shown(gameFolder) + ", " +
                        Shown(gameCommandLine) + " );",
                    kCaption, os::MessageIcon::Warning, os::MessageButtons::Ok);

    // Loaded by full path from the program's own folder, never through the
    // library search path, so that no other folder can plant its own copy.
    std::filesystem::path programFolder = os::ExecutablePath().parent_path();
    os::DynamicLibrary library;
    if (programFolder.empty() || !library.Open(programFolder / kSetupLibraryFile)) {
        os::ShowMessage(kMissingLibraryText, kErrorCaption, os::MessageIcon::None, os::MessageButtons::Ok);
        return 0;
    }
    auto registerApplication =
        reinterpret_cast<DirectXRegisterApplicationFn>(library.Symbol(kRegisterFunctionName));
    // A library without the function ends the registration with 0 and no message box.
    if (!registerApplication)
        return 0;

    std::string folder = gameFolder ? gameFolder : "";
    if (folder.empty()) {
        folder = programFolder.string();
        if (folder.empty())
            return 0;
    }
    // A cut folder would register a path that is not the game's.
    if (folder.size() > kMaxPath) {
        std::string text = kFolderTooLongText;
        text += folder;
        text += kNotRegisteredText;
        os::ShowMessage(text, kErrorCaption, os::MessageIcon::None, os::MessageButtons::Ok);
        return 0;
    }
    std::string commandLine = gameCommandLine ? gameCommandLine : "";

    os::ShowMessage(std::string("szAppName: ") + Shown(applicationName) + "\nszFileName: " + kExecutableName +
                        "\nszAppPath: " + folder + "\nszCmdLine: " + commandLine,
                    kCaption, os::MessageIcon::None, os::MessageButtons::Ok);

    // The record only borrows its texts: folder and commandLine own two of them and must stay
    // alive and unchanged until the call returns.
    DirectXRegisterAppA record{};
    record.size = sizeof(DirectXRegisterAppA);
    record.flags = 0;
    record.applicationName = applicationName;
    record.guid = guid;
    record.fileName = kExecutableName;
    record.commandLine = commandLine.c_str();
    record.path = folder.c_str();
    record.currentDirectory = folder.c_str();
    // The library may answer with any non-zero value; it is brought to 1 because RunZoneRegister
    // compares with exactly 1.
    int result = registerApplication(ownerWindow, &record) != 0 ? 1 : 0;
    // Closed only after the call, since registerApplication points into the library.
    library.Close();
    return result;
}

int RunZoneRegister(std::string_view commandLine) {
    std::string gameFolder = GameFolderFromCommandLine(commandLine);
    os::ShowMessage(std::string("WinMain( ") + kApplicationName + ", " + gameFolder + " );", kCaption,
                    os::MessageIcon::Warning, os::MessageButtons::Ok);
    // A failed registration is the caller's to know (an installer runs this).
    return RegisterApp(nullptr, &kApplicationGuid, kApplicationName, gameFolder.c_str(), nullptr) == 1 ? 0
                                                                                                       : 1;
}

} // namespace lobby
