/*
 * Runs the lobby registration tool in process and checks its return code, the registry values it
 * leaves and the message boxes it shows. The fixture points the executable path and the registry
 * at a sandbox, so the tool finds its setup library in a folder the test controls and writes to a
 * registry file there. A test first installs a library module or leaves it out, then makes the
 * call, then reads the registry and takes the shown boxes. Taking the boxes also empties the list,
 * so a count covers what was shown since the last take.
 */
#include "LobbyRegister.h"

#include "os/MessageBox.h"
#include "os/Registry.h"
#include "os/System.h"
#include "support/RuntimeSandbox.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fs = std::filesystem;

namespace {

constexpr const char *kAppKey = "SOFTWARE\\Microsoft\\DirectPlay\\Applications\\Thornvale Reach";

// An absent value gives nullopt, which is unequal to "", so comparing with an empty string also
// proves that the value was written.
std::optional<std::string> Registered(const char *name) {
    return os::ReadRegistryValue(os::RegistryRoot::LocalMachine, kAppKey, name);
}

class LobbyRegisterTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ProgramFolder = m_Sandbox.Folder().Path() / "Zone Tools";
        fs::create_directories(m_ProgramFolder);
        os::SetExecutablePath(m_ProgramFolder / "TRZoneRegister");
        os::SetRegistryFile(m_Sandbox.Folder().Path() / "registry.txt");
    }
    // Both overrides outlive the fixture object, so they are lifted here; otherwise the next test
    // would start with paths into this sandbox.
    void TearDown() override {
        os::SetExecutablePath(std::nullopt);
        os::SetRegistryFile(std::nullopt);
    }
    // Call this at most once per test: copy_file without options throws when the target already
    // exists.
    void InstallLibrary(const char *module) {
        fs::copy_file(module, m_ProgramFolder / lobby::kSetupLibraryFile);
    }

    testing_support::RuntimeSandbox m_Sandbox;
    fs::path m_ProgramFolder;
};

TEST_F(LobbyRegisterTest, WithoutArgumentRegistersTheProgramFolder) {
    InstallLibrary(DSETUP_MODULE);
    EXPECT_EQ(lobby::RunZoneRegister(""), 0);

    EXPECT_EQ(Registered("Path"), m_ProgramFolder.string());
    EXPECT_EQ(Registered("CurrentDirectory"), m_ProgramFolder.string());
    EXPECT_EQ(Registered("CommandLine"), "");
    EXPECT_EQ(Registered("File"), "Thornvale.exe");
    EXPECT_EQ(Registered("Guid"), "{130366E3-B397-11D3-8823-0050DA5A270B}");

    std::vector<os::ShownMessage> boxes = os::TakeShownMessages();
    ASSERT_EQ(boxes.size(), 3u);
    // With no argument the folder part of the trace is empty, which leaves two spaces after the
    // comma.
    EXPECT_EQ(boxes[0].text, "WinMain( Thornvale Reach,  );");
    EXPECT_EQ(boxes[0].caption, "Thornvale Reach Zone Register");
    EXPECT_EQ(boxes[0].icon, os::MessageIcon::Warning);
    // The command line reaches RegisterApp as a null pointer and is traced as "(null)", while the
    // summary box and the registry show it as an empty string.
    EXPECT_EQ(boxes[1].text, "RegisterApp( Thornvale Reach, , (null) );");
    EXPECT_EQ(boxes[2].text, "szAppName: Thornvale Reach\nszFileName: Thornvale.exe\nszAppPath: " +
                                 m_ProgramFolder.string() + "\nszCmdLine: ");
    EXPECT_EQ(boxes[2].buttons, os::MessageButtons::Ok);
}

TEST_F(LobbyRegisterTest, TheArgumentIsPathAndCurrentDirectory) {
    InstallLibrary(DSETUP_MODULE);
    struct Case {
        const char *commandLine;
        const char *folder;
    };
    // Outer blanks and the quotes around a path are dropped, so the second case registers
    // /games/Thornvale Reach. The third shows that an unquoted path is not cut at its inner space.
    for (const Case &c : {Case{"D:\\Games\\Thornvale", "D:\\Games\\Thornvale"},
                          Case{"  \"/games/Thornvale Reach\"  ", "/games/Thornvale Reach"},
                          Case{"/games/Thornvale Reach", "/games/Thornvale Reach"}}) {
        SCOPED_TRACE(c.commandLine);
        EXPECT_EQ(lobby::RunZoneRegister(c.commandLine), 0);
        EXPECT_EQ(Registered("Path"), c.folder);
        EXPECT_EQ(Registered("CurrentDirectory"), c.folder);
        std::vector<os::ShownMessage> boxes = os::TakeShownMessages();
        ASSERT_EQ(boxes.size(), 3u);
        EXPECT_EQ(boxes[0].text, std::string("WinMain( Thornvale Reach, ") + c.folder + " );");
    }
}

TEST_F(LobbyRegisterTest, AFolderTooLongToRegisterIsRefusedAndSaidSo) {
    InstallLibrary(DSETUP_MODULE);
    // "/games/" has 7 characters, and 7 + 254 = 261, one more than the longest folder accepted.
    std::string folder = "/games/" + std::string(254, 'g');
    ASSERT_EQ(folder.size(), 261u);
    EXPECT_EQ(lobby::RunZoneRegister(folder), 1);
    // This has to be checked before the second run below, which succeeds and creates the key.
    EXPECT_FALSE(os::RegistryKeyExists(os::RegistryRoot::LocalMachine, kAppKey));
    std::vector<os::ShownMessage> boxes = os::TakeShownMessages();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].caption, "Error installing DirectPlay App");
    EXPECT_EQ(boxes[2].text, "The game folder is longer than 260 characters:\r\n\r\n" + folder +
                                 "\r\n\r\nThe game was not registered.");

    // 260 characters still fit.
    folder.pop_back();
    EXPECT_EQ(lobby::RunZoneRegister(folder), 0);
    EXPECT_EQ(Registered("Path"), folder);
}

TEST_F(LobbyRegisterTest, MissingLibraryIsExplainedAndNothingIsRegistered) {
    // No library was copied into the program folder, so both traces still appear and the third box
    // is the error in place of the summary.
    EXPECT_EQ(lobby::RunZoneRegister("/games/thornvale"), 1);
    std::vector<os::ShownMessage> boxes = os::TakeShownMessages();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "WinMain( Thornvale Reach, /games/thornvale );");
    EXPECT_EQ(boxes[1].text, "RegisterApp( Thornvale Reach, /games/thornvale, (null) );");
    EXPECT_EQ(boxes[2].caption, "Error installing DirectPlay App");
    // The sentence has 54 characters and the next three are \r\n\r, so the comparison stops inside
    // the blank line and leaves the rest of the text open.
    EXPECT_EQ(boxes[2].text.substr(0, 57), "Can't find dsetup.dll or one of it's associated files.\r\n\r");
    EXPECT_FALSE(os::RegistryKeyExists(os::RegistryRoot::LocalMachine, kAppKey));
}

TEST_F(LobbyRegisterTest, LibraryWithoutTheFunctionFailsSilently) {
    InstallLibrary(REGISTERLESS_DSETUP_MODULE);
    // RegisterApp gives 0 on failure, the reverse of RunZoneRegister, where 0 means registered.
    EXPECT_EQ(lobby::RegisterApp(nullptr, &lobby::kApplicationGuid, "Thornvale Reach", "/g", nullptr), 0);
    // The single box is RegisterApp's own trace; the direct call skips the WinMain trace, and the
    // failure comes before the summary.
    EXPECT_EQ(os::TakeShownMessages().size(), 1u);
    EXPECT_FALSE(os::RegistryKeyExists(os::RegistryRoot::LocalMachine, kAppKey));
}

TEST_F(LobbyRegisterTest, RefusedRegistrationGivesZeroAfterTheSummary) {
    InstallLibrary(DSETUP_MODULE);
    // The library refuses a record without an application name.
    EXPECT_EQ(lobby::RegisterApp(nullptr, &lobby::kApplicationGuid, "", "/g", "-x"), 0);
    EXPECT_EQ(os::TakeShownMessages().size(), 2u);
}

TEST(LobbyGuid, WordsAreThePublishedOnes) {
    // Viewing the GUID as four words relies on little-endian order: the 16-bit fields B397 and
    // 11D3 become 0x11d3b397, and the bytes 88 23 00 50 become 0x50002388.
    std::uint32_t words[4];
    static_assert(sizeof words == sizeof lobby::kApplicationGuid);
    std::memcpy(words, &lobby::kApplicationGuid, sizeof words);
    EXPECT_EQ(words[0], 0x130366e3u);
    EXPECT_EQ(words[1], 0x11d3b397u);
    EXPECT_EQ(words[2], 0x50002388u);
    EXPECT_EQ(words[3], 0x0b275adau);
}

} // namespace
