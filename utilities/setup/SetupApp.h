#pragma once
// The setup program: chooses between setup and uninstall from its command
// line and its own file name, deals with running copies of the product, and
// runs the setup flow or hands over to the uninstaller's temporary copy.

#include <optional>
#include <string>
#include <vector>

namespace setup {

// How long a running copy of the product has to close after being asked
// before it is ended.
extern unsigned g_CloseWaitMs;
// The wizard's user actions (see CSetupWizardDlg::DoModal); when unset, the
// environment variable MORVANE_SETUP_WIZARD gives them.
extern std::optional<std::vector<std::string>> g_WizardScript;

// The whole program for its arguments (without the program's path); the exit
// code: 0 done or declined by the user, 1 a damaged package or a refused
// request, 2 the installation could not do everything.
int RunSetupProgram(const std::vector<std::string> &arguments);

// The setup flow: 0 when it ran to its end, 1 when the user declined. A
// damaged package or failed installation leaves its exit code in *exitCode.
int RunSetup(int *exitCode);

// The maker's page to open after an installation, from the install folder's
// "HomePage.url".
std::string InstalledPageAddress(const std::string &installFolder);

} // namespace setup
