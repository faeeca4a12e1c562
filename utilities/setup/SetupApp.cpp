/*
 * Decides what one run of the program does and carries it through. RunSetupProgram joins the
 * instance list, lets a temporary uninstaller copy branch off at once, settles on setup or
 * uninstall, and closes other running copies before any files are touched. RunSetup then fills the
 * process-wide settings (folders, group, versions, flags) that the wizard and InstallFiles work
 * from. Its return value says only whether the flow ran through; the process's exit code travels
 * separately through the pointer.
 */
#include "SetupApp.h"

#include "InstallEngine.h"
#include "InstallLog.h"
#include "InstanceList.h"
#include "SetupStrings.h"
#include "Uninstaller.h"
#include "Wizard.h"

#include "os/Files.h"
#include "os/MessageBox.h"
#include "os/Paths.h"
#include "os/Processes.h"
#include "os/Shell.h"
#include "os/System.h"
#include "os/Text.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace setup {

// Milliseconds for each copy in turn: four copies that do not respond hold setup up for about 12
// seconds.
unsigned g_CloseWaitMs = 3000;
std::optional<std::vector<std::string>> g_WizardScript;

namespace {

constexpr std::uint32_t kWmClose = 0x0010;

std::string Format(const std::string &pattern, std::initializer_list<int> values) {
    char text[1024];
    // All eight slots are passed whatever the pattern uses, and snprintf ignores the surplus. A
    // pattern may therefore hold at most eight integer fields and no other kind, and the list at
    // most eight values. Text beyond 1023 characters is cut.
    int v[8] = {};
    std::size_t i = 0;
    for (int value : values)
        v[i++] = value;
    std::snprintf(text, sizeof text, pattern.c_str(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    return text;
}

os::MessageAnswer Ask(const std::string &text, os::MessageIcon icon, os::MessageButtons buttons) {
    return os::ShowMessage(text, LoadResString(2), icon, buttons);
}

bool RunsTheProduct(int pid) {
    // Compares the file name alone, so a copy started from any folder counts.
    return os::EqualsNoCase(os::ProcessImage(pid).filename().string(), kProductExe);
}

// Asks every other listed copy to close and ends those that do not. Only a
// process that runs the product is asked or ended: an id left in the list by
// a copy that crashed may belong to another program by now.

void CloseRunningCopies(const std::vector<int> &members) {
    int self = os::CurrentProcessId();
    for (int pid : members) {
        if (pid <= 0 || pid == self || !RunsTheProduct(pid))
            continue;
        os::PostProcessMessage(pid, os::PostedMessage{kWmClose, 1001, 0});
        // The image is checked again because the id may have passed to another program during the
        // wait.
        if (!os::WaitForProcessExit(pid, g_CloseWaitMs) && RunsTheProduct(pid))
            os::TerminateProcess(pid);
    }
}

// Only characters that keep an address an address pass into it.
std::string SafeQuery(std::string_view query) {
    std::string out;
    for (unsigned char c : query) {
        // '%' passes unchanged, so an existing "%20" is not escaped twice; a blank becomes "%20"
        // and '#' becomes "%23".
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::string_view("-._~?&=%+").find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

} // namespace

std::string InstalledPageAddress(const std::string &installFolder) {
    std::string query;
    std::optional<std::vector<std::uint8_t>> bytes =
        os::ReadFileHead(fs::path(installFolder) / "HomePage.url", 1 << 20);
    if (bytes) {
        std::string text(bytes->begin(), bytes->end());
        for (const std::string &line : SplitLogLines(text)) {
            // The first line that passes this test ends the search, with or without a '?'. An
            // address ending in "page?id=7" yields "?id=7"; without a query the plain page is
            // used.
            if (line.size() > 259 || line.rfind("URL=http://", 0) != 0)
                continue;
            std::size_t question = line.find('?');
            if (question != std::string::npos)
                query = line.substr(question);
            break;
        }
    }
    if (query.empty())
        return g_MakerWebAddress + "/vtrl/installed.asp";
    return g_MakerWebAddress + "/vtrl/InstScript.asp" + SafeQuery(query);
}

int RunSetup(int *exitCode) {
    g_InstallDir = FindPreviousInstallDir();
    g_SourceDir = GetOwnDir();
    if (g_InstallDir.empty()) {
        g_InstallDir = GetProgramFilesDir() + "/Vistrel 5";
        g_FreshInstall = 1;
    }
    g_ProgramGroup = LoadResString(15);
    if (g_FreshInstall) {
        ReadFileVersion((g_SourceDir + "/" + kProductExe).c_str());
    } else {
        ReadFileVersion((g_InstallDir + "/" + kProductExe).c_str());
        // The installed version is copied out because the next ReadFileVersion call refills the
        // same global. Afterwards g_FileVersion describes the package, as it does on the
        // fresh-install path.
        int installed[4] = {g_FileVersion[0], g_FileVersion[1], g_FileVersion[2], g_FileVersion[3]};
        ReadFileVersion((g_SourceDir + "/" + kProductExe).c_str());
        int order = CompareVersions(installed, g_FileVersion);
        // A silent run never asks, so it goes ahead as an upgrade even when the installed version
        // is the same or newer.
        if (g_Silent || order < 0) {
            g_Upgrade = 1;
        } else {
            std::string question =
                order > 0
                    ? Format(LoadResString(16),
                             {installed[0], installed[1], installed[2], installed[3], g_FileVersion[0],
                              g_FileVersion[1], g_FileVersion[2], g_FileVersion[3]})
                    : Format(LoadResString(17), {installed[0], installed[1], installed[2], installed[3]});
            if (os::ShowMessage(question, LoadResString(57344), os::MessageIcon::Question,
                                os::MessageButtons::YesNo) != os::MessageAnswer::Yes)
                return 1;
        }
        g_AllUsers = ReadRegString(os::RegistryRoot::LocalMachine, kProductKey, "AllUsers") == "B";
        std::optional<std::vector<std::string>> lines = ReadLogLines(g_InstallDir + "/" + kInstallLog);
        if (!lines)
            lines = ReadLogLines(g_InstallDir + "/" + kOldInstallLog);
        std::string programs = ShellFolder(g_AllUsers != 0, "Programs");
        if (lines && !programs.empty()) {
            std::string prefix = os::ToLower(programs + "/");
            // Recovers the program group from the logged shortcuts; the last one below Programs
            // decides. For "<Programs>/Tools/Vistrel 5/Help.lnk" the rest is "Tools/Vistrel
            // 5/Help.lnk"; its parent, less the slash put in front, is "Tools/Vistrel 5". The
            // lowered prefix serves only for comparing and for its length, so the group keeps its
            // letter case.
            for (const std::string &line : *lines)
                if (std::optional<std::string_view> path = EntryText(line, kTagShellLink);
                    path && os::ToLower(*path).rfind(prefix, 0) == 0) {
                    std::string rest(path->substr(prefix.size()));
                    g_ProgramGroup = GetParentDir(("/" + rest).c_str());
                    if (!g_ProgramGroup.empty())
                        g_ProgramGroup.erase(0, 1);
                }
        }
    }
    std::error_code ec;
    // A first version part of 0 counts as a package without a readable product file. The check
    // stands before anything is installed.
    if (g_FileVersion[0] == 0 || !fs::exists(fs::path(g_SourceDir) / kInstallLog, ec)) {
        AbortDamagedSetup();
        *exitCode = 1;
        return 1;
    }
    int failed = 0;
    if (g_Silent) {
        // A silent upgrade keeps the AllUsers choice read from the registry above.
        if (g_FreshInstall)
            g_AllUsers = 1;
        failed = InstallFiles();
    } else {
        std::vector<std::string> script;
        if (g_WizardScript)
            script = *g_WizardScript;
        else if (const char *text = std::getenv("MORVANE_SETUP_WIZARD"))
            script = SplitWizardScript(text);
        CSetupWizardDlg wizard;
        if (wizard.DoModal(script) != IDOK)
            return 1;
        failed = wizard.InstallResult();
    }
    // A failure is recorded here but does not end the flow: the steps below still run.
    if (failed)
        *exitCode = 2;
    if (!g_Silent && (g_FreshInstall || g_Upgrade))
        os::ShellOpen(InstalledPageAddress(g_InstallDir));
    if (g_RunAfterInstall)
        os::StartProcess(fs::path(g_InstallDir) / kProductExe, {});
    return 0;
}

int RunSetupProgram(const std::vector<std::string> &arguments) {
    // Only the last argument counts as "-s"; StartSelfDeletingCopy relies on this when it adds the
    // switch at the end.
    g_Silent = !arguments.empty() && arguments.back() == "-s";
    // Every run is in the list of running copies from its start to its end,
    // the temporary uninstaller copy included.
    CInstanceList instances;
    instances.Join();
    // Must come before the choice of mode: the copy runs under a temporary name, which the test
    // below would take for setup.
    if (arguments.size() >= 2 && arguments[0] == "-delself")
        return RunTemporaryCopy(arguments[1]);

    // Uninstalling is what the installed uninstaller does; under any other
    // name the program installs, so a renamed package never removes the product.
    std::string ownName = os::ExecutablePath().filename().string();
    // Uninstalling needs all three: no "-install" in front, no "setup.exe" anywhere in the full
    // path, and the uninstaller's own file name.
    bool setupMode = (!arguments.empty() && os::EqualsNoCase(arguments[0], "-install")) ||
                     os::ToLower(os::ExecutablePath().string()).find("setup.exe") != std::string::npos ||
                     !os::EqualsNoCase(ownName, kUninstallerExe);

    if (!setupMode && !g_Silent &&
        Ask(LoadResString(6), os::MessageIcon::Warning, os::MessageButtons::YesNo) != os::MessageAnswer::Yes)
        return 0;

    std::vector<int> members = instances.Members();
    std::size_t others = 0;
    for (int pid : members)
        if (pid != os::CurrentProcessId())
            ++others;
    if (others > 0) {
        bool quiet = false;
        for (std::size_t i = 1; i < arguments.size(); ++i)
            quiet = quiet || arguments[i] == "/S";
        // An uninstall gets no second question here, as it was confirmed above or runs silently.
        if (setupMode && !quiet) {
            std::string question =
                others == 1 ? LoadResString(1) : Format(LoadResString(4), {static_cast<int>(others)});
            if (Ask(question, os::MessageIcon::Warning, os::MessageButtons::YesNo) !=
                os::MessageAnswer::Yes) {
                Ask(LoadResString(3), os::MessageIcon::Information, os::MessageButtons::Ok);
                return 0;
            }
        }
        CloseRunningCopies(members);
    }

    if (setupMode) {
        int exitCode = 0;
        // The result is not needed: when the user declines, exitCode is still 0.
        RunSetup(&exitCode);
        return exitCode;
    }
    // Left explicitly, since the next call replaces this process and the destructor of instances
    // cannot be relied on then. The return below is reached only when the copy could not be made
    // or started.
    instances.Leave();
    StartSelfDeletingCopy();
    return 1;
}

} // namespace setup
