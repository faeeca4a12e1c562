#pragma once
// Confines the process-wide OS state that lives on disk (lock files, desktop
// settings, the shell journal) and the window system to one test.

#include "os/MessageBox.h"
#include "os/Runtime.h"
#include "os/Shell.h"
#include "os/Window.h"
#include "support/TempFolder.h"

namespace testing_support {

class RuntimeSandbox {
public:
    RuntimeSandbox() {
        os::SetRuntimeFolder(m_Folder.Path() / "run");
        os::ResetWindowSystem();
        os::SetMessageEcho(false);
        os::ResetMessageBoxes();
        os::TakeShellOpens();
    }
    ~RuntimeSandbox() {
        os::ResetWindowSystem();
        os::ResetMessageBoxes();
        os::TakeShellOpens();
        os::SetMessageEcho(true);
        os::SetRuntimeFolder(std::nullopt);
    }
    RuntimeSandbox(const RuntimeSandbox &) = delete;
    RuntimeSandbox &operator=(const RuntimeSandbox &) = delete;

    std::filesystem::path RuntimeFolder() const { return m_Folder.Path() / "run"; }
    const TempFolder &Folder() const { return m_Folder; }

private:
    TempFolder m_Folder;
};

} // namespace testing_support
