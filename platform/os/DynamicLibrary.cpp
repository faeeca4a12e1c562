/*
 * Owns one dlopen handle, where null means that nothing is loaded, and keeps the text of the last
 * failure in m_Error. Pointers from Symbol are good only while the library stays loaded, so they
 * must not be used after Close, another Open or an assignment to this object.
 */
#include "os/DynamicLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace os {

DynamicLibrary::DynamicLibrary(DynamicLibrary &&other) noexcept
    : m_Handle(std::exchange(other.m_Handle, nullptr)), m_Error(std::move(other.m_Error)) {}

DynamicLibrary &DynamicLibrary::operator=(DynamicLibrary &&other) noexcept {
    // Without this test, assigning an object to itself would unload its library.
    if (this != &other) {
        Close();
        m_Handle = std::exchange(other.m_Handle, nullptr);
        m_Error = std::move(other.m_Error);
    }
    return *this;
}

bool DynamicLibrary::Open(const std::filesystem::path &file) {
    // The old library goes first, so a failed Open leaves nothing loaded.
    Close();
    // A path without a slash would make the loader search the system folders;
    // the caller names one file and means that file.
    std::filesystem::path exact = file;
    // "plugin.so" becomes "./plugin.so", looked up in the current folder.
    if (!exact.has_parent_path())
        exact = std::filesystem::path(".") / exact;
    dlerror();
    // RTLD_NOW resolves every function at once, so a missing one fails here and not at its first
    // call; RTLD_LOCAL keeps the library's names from libraries loaded later.
    m_Handle = dlopen(exact.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_Handle == nullptr) {
        // Reading dlerror also clears it, so its answer is kept in a variable.
        const char *why = dlerror();
        m_Error = why != nullptr ? why : "cannot load the library";
        return false;
    }
    m_Error.clear();
    return true;
}

void DynamicLibrary::Close() {
    if (m_Handle != nullptr) {
        dlclose(m_Handle);
        m_Handle = nullptr;
    }
}

void *DynamicLibrary::Symbol(const char *name) const {
    if (m_Handle == nullptr || name == nullptr) {
        m_Error = "the library is not loaded";
        return nullptr;
    }
    dlerror();
    void *symbol = dlsym(m_Handle, name);
    // A symbol whose address is null counts as missing.
    if (symbol == nullptr) {
        const char *why = dlerror();
        m_Error = why != nullptr ? why : std::string("no symbol ") + name;
        return nullptr;
    }
    m_Error.clear();
    return symbol;
}

} // namespace os
