#pragma once
// A game folder for one player test: the stand-in plug-in FullHost as
// Dlls/Morvane, a string file, the options in the test's own documents
// folder, the OS state confined to the test, and a fake engine.

#include "FakePlayerEngine.h"
#include "FullHostState.h"
#include "os/DynamicLibrary.h"
#include "os/Files.h"
#include "os/System.h"
#include "player/CKApplication.h"
#include "shared/DebugLog.h"
#include "shared/ResetGlobals.h"
#include "support/Capture.h"
#include "support/RuntimeSandbox.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace player_testing {

inline const std::filesystem::path kFixtures = MORVANE_TEST_FIXTURES_DIR;

// The ids the player looks up, as the string file stores them.
inline std::string PlayerStrings() {
    const char *pairs[][2] = {{"RenderError", "No 3D rendering is possible."},
                              {"RenderNo3D", "The video card has no 3D acceleration."},
                              {"RenderCaption", "Morvane 2"},
                              {"Sound_NotAvail", "No sound card."},
                              {"ID_Language", "English"}};
    std::string file;
    for (auto &pair : pairs) {
        file += pair[0];
        file += '\0';
        file += pair[1];
        file += '\0';
    }
    return file;
}

class PlayerFixture : public ::testing::Test {
protected:
    PlayerFixture() : m_Cwd(std::filesystem::current_path()) {
        os::SetDocumentsFolder(Game().Path() / "documents");
        Game().Write("Data/string.dat", PlayerStrings());
        std::filesystem::create_directories(Game().Path() / "Dlls");
        std::filesystem::copy_file(kFixtures / "Dlls" / "FullHost.so", Game().Path() / "Dlls" / "Morvane.so");
    }
    ~PlayerFixture() override {
        // The player's own copy of the shared units: its log, options and the
        // save folder it remembered, which would outlive the test's folder.
        ResetSharedGlobals();
        os::SetDocumentsFolder(std::nullopt);
    }

    const testing_support::TempFolder &Game() const { return m_Sandbox.Folder(); }

    // The test's own handle keeps the stand-in's state beyond the player's.
    FullHostState &Host() {
        if (!m_Host.IsOpen()) {
            EXPECT_TRUE(m_Host.Open(Game().Path() / "Dlls" / "Morvane.so")) << m_Host.Error();
        }
        auto state = reinterpret_cast<FullHostStateProc>(m_Host.Symbol("TestHostState"));
        EXPECT_NE(state, nullptr);
        return *state();
    }

    std::unique_ptr<CCKApplication> MakeApplication() {
        return std::make_unique<CCKApplication>(kPlayerDllPath, kPlayerAppName, 1, 0, 0, 11, kPlayerIconId,
                                                std::make_unique<FakePlayerEngine>(engine), Game().Path());
    }

    // A started application, as the entry point has it: the log open first.
    std::unique_ptr<CCKApplication> Start(const std::string &commandLine = "") {
        auto application = MakeApplication();
        OpenDebugLog();
        EXPECT_TRUE(application->InitApplication(commandLine)) << Log();
        return application;
    }

    std::string Log() const {
        std::optional<std::string> text = os::ReadTextFile(Game().Path() / "debug.log");
        return text ? *text : std::string();
    }

    // Whether the lines appear in the log in this order.
    static ::testing::AssertionResult InOrder(const std::string &log, const std::vector<std::string> &lines) {
        std::size_t at = 0;
        for (const std::string &line : lines) {
            std::size_t found = log.find(line, at);
            if (found == std::string::npos)
                return ::testing::AssertionFailure() << "missing or out of order: \"" << line << "\"\n"
                                                     << log;
            at = found + line.size();
        }
        return ::testing::AssertionSuccess();
    }

    FakeEngineState engine;
    testing_support::DebugCapture debugger;

private:
    testing_support::RuntimeSandbox m_Sandbox;
    testing_support::CurrentFolder m_Cwd;
    os::DynamicLibrary m_Host;
};

} // namespace player_testing
