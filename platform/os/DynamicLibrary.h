#pragma once
// Shared libraries loaded at run time: the game plug-in that the player binds by
// name, and any library missing some of its functions must still be usable.

#include <filesystem>
#include <string>

namespace os {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary() { Close(); }
    DynamicLibrary(DynamicLibrary &&other) noexcept;
    DynamicLibrary &operator=(DynamicLibrary &&other) noexcept;
    DynamicLibrary(const DynamicLibrary &) = delete;
    DynamicLibrary &operator=(const DynamicLibrary &) = delete;

    // Loads the library file, all of its references resolved at once. Opening the
    // file that is already loaded in the process gives the same copy. False, with
    // Error() telling why, when it cannot be loaded.
    bool Open(const std::filesystem::path &file);
    void Close();
    bool IsOpen() const { return m_Handle != nullptr; }

    // The exported function or variable of that name; null when the library is
    // closed or exports no such name.
    void *Symbol(const char *name) const;

    // Why the last Open or Symbol failed; empty after a success.
    const std::string &Error() const { return m_Error; }

private:
    void *m_Handle = nullptr;
    mutable std::string m_Error;
};

} // namespace os
