/*
 * Building a SetupSandbox points the operating-system layer at a temporary folder and brings the
 * setup globals to a known state; destroying it lifts the overrides and resets those globals. The
 * overrides and globals belong to the whole process, so two sandboxes must not be alive at once. A
 * test builds one, adjusts the package, registry or scripts, runs setup, and checks the result
 * through the path helpers. Those helpers only compute paths and do not say whether anything
 * exists there.
 */
#pragma once
// A machine of its own for the setup tests: runtime folder, machine folder,
// registry with the shell folders and Program Files, and a package folder
// holding a product whose "program" records how it was started.

#include "InstallEngine.h"
#include "SetupApp.h"
#include "Wizard.h"

#include "os/Clock.h"
#include "os/Files.h"
#include "os/Machine.h"
#include "os/Registry.h"
#include "os/System.h"
#include "support/RuntimeSandbox.h"

#include <filesystem>
#include <string>

namespace setup_testing {

namespace fs = std::filesystem;

// Relative to a registry root: the same path serves the machine and the current user, and the
// tests put a profile name before it under Users.
inline constexpr const char *kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class SetupSandbox {
public:
    SetupSandbox() {
        m_Root = m_Runtime.Folder().Path();
        os::SetMachineFolder(m_Root / "machine");
        // The registry file has to be set before the first value is written below, so that the
        // values land in the sandbox.
        os::SetRegistryFile(m_Runtime.RuntimeFolder() / "registry.txt");
        os::SetDeleteAtRestartAvailable(true);
        os::DriveClock(0);
        setup::ResetSetupState();
        setup::g_ReadOptionsTimeoutMs = 10000;
        // Keeps short the time that setup gives running copies to close before it ends them.
        setup::g_CloseWaitMs = 100;
        // An empty script closes the wizard without finishing it. That differs from no script at
        // all, which the destructor restores with reset().
        setup::g_WizardScript = std::vector<std::string>{};
        setup::SetBrowseAnswers({});
        SetShellFolder(true, "Programs", "allusers/Programs");
        SetShellFolder(true, "Desktop", "allusers/Desktop");
        SetShellFolder(true, "Startup", "allusers/Startup");
        SetShellFolder(false, "Programs", "user/Programs");
        SetShellFolder(false, "Desktop", "user/Desktop");
        SetShellFolder(false, "Startup", "user/Startup");
        os::WriteRegistryValue(os::RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                               "ProgramFilesDir", (m_Root / "Program Files").string());
        WritePackage("5,1,2,0");
        // The program's name decides the mode, so a test installs unless it sets another
        // executable path.
        os::SetExecutablePath(Package() / "setup.exe");
    }
    ~SetupSandbox() {
        os::SetExecutablePath(std::nullopt);
        os::SetRegistryFile(std::nullopt);
        os::SetMachineFolder(std::nullopt);
        os::SetDeleteAtRestartAvailable(true);
        os::ReleaseClock();
        setup::g_WizardScript.reset();
        setup::ResetSetupState();
    }
    // The destructor of a copy would lift the overrides while the first sandbox still needed them.
    SetupSandbox(const SetupSandbox &) = delete;
    SetupSandbox &operator=(const SetupSandbox &) = delete;

    const fs::path &Root() const { return m_Root; }
    fs::path Package() const { return m_Root / "package"; }
    // Holds for the ProgramFilesDir set in the constructor; a test that registers another folder
    // has to build its own path.
    fs::path InstallFolder() const { return m_Root / "Program Files" / "Vistrel 5"; }
    fs::path Programs(bool allUsers = true) const {
        return m_Root / (allUsers ? "allusers" : "user") / "Programs";
    }
    fs::path Desktop(bool allUsers = true) const {
        return m_Root / (allUsers ? "allusers" : "user") / "Desktop";
    }
    testing_support::RuntimeSandbox &Runtime() { return m_Runtime; }

    // Machine-wide entries carry a prefix: "Desktop" is stored as "Common Desktop" for all users
    // and as plain "Desktop" for the current one.
    void SetShellFolder(bool allUsers, const std::string &which, const std::string &relative) {
        fs::create_directories(m_Root / relative);
        os::WriteRegistryValue(allUsers ? os::RegistryRoot::LocalMachine : os::RegistryRoot::CurrentUser,
                               kShellFolders, allUsers ? "Common " + which : which,
                               (m_Root / relative).string());
    }

    // The product: a script that notes its arguments beside itself.
    static void WriteProduct(const fs::path &file, const std::string &version) {
        fs::create_directories(file.parent_path());
        std::string text = "#!/bin/sh\n";
        // The version is a shell comment, such as "# FILEVERSION 5,1,2,0", so the script can carry
        // it and still run. An empty version leaves the line out.
        if (!version.empty())
            text += "# FILEVERSION " + version + "\n";
        // Appends one line per start, so repeated starts can be counted. The file lies beside the
        // script that ran, which is the install folder for an installed copy.
        text += "echo \"$@\" >> \"$(dirname \"$0\")/started.txt\"\n";
        os::WriteFileAtomic(file, text);
        fs::permissions(file, fs::perms::owner_all);
    }

    // The log tells setup what to copy and uninstall what to remove. Vistcap5.ini is in the
    // package but not in the log, which is why it outlives an uninstall. Calling this again
    // replaces the package, as the upgrade tests do.
    void WritePackage(const std::string &version,
                      const std::string &log =
                          "File Copy: Vistcap5.exe\r\nFile Copy: readme.txt\r\n"
                          "File Copy: setup.exe > VistUnInst.exe\r\nFile Del: obsolete.dll\r\n") {
        WriteProduct(Package() / "Vistcap5.exe", version);
        m_Runtime.Folder().Write("package/readme.txt", "read me");
        m_Runtime.Folder().Write("package/setup.exe", "the setup program");
        m_Runtime.Folder().Write("package/Vistcap5.ini", "[Options]");
        m_Runtime.Folder().Write("package/VistUnInst.log", log);
        m_Runtime.Folder().Write("package/agreement.txt", "The agreement.");
    }

    // A missing file gives a marker text, so a comparison fails readably instead of throwing.
    static std::string Read(const fs::path &file) { return os::ReadTextFile(file).value_or("<missing>"); }

private:
    // Members are destroyed after the destructor body, so the overrides are lifted while this
    // folder object still exists.
    testing_support::RuntimeSandbox m_Runtime;
    fs::path m_Root;
};

} // namespace setup_testing
