#pragma once
// The system registry in the form the utilities use it: keys under four roots,
// each holding named text values (the default value has the name ""). Names of
// keys and values are matched without regard to case and kept as written. The
// whole registry is one text file ("registry.txt" in the runtime folder unless
// set elsewhere), rewritten atomically on every change so that another process
// started later sees the changes.
//
// File layout, one key per block:
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Maker]
//   "Name"="Value"
//   @="default value"
// Inside quotes a backslash escapes the next character.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

enum class RegistryRoot { LocalMachine, CurrentUser, ClassesRoot, Users };

// "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT", "HKEY_USERS".
std::string_view RegistryRootName(RegistryRoot root);

std::filesystem::path RegistryFile();
// Puts the registry file elsewhere (tests, or a program's own machine folder);
// nullopt goes back to the runtime folder's.
void SetRegistryFile(std::optional<std::filesystem::path> file);

bool RegistryKeyExists(RegistryRoot root, std::string_view key);
// The value's text; nullopt when the key or the value is missing.
std::optional<std::string> ReadRegistryValue(RegistryRoot root, std::string_view key, std::string_view name);
// Creates the key and its parents when missing. False when the file cannot be written.
bool WriteRegistryValue(RegistryRoot root, std::string_view key, std::string_view name,
                        std::string_view value);
bool CreateRegistryKey(RegistryRoot root, std::string_view key);
// False when the value was not there.
bool DeleteRegistryValue(RegistryRoot root, std::string_view key, std::string_view name);
// Direct subkeys' names, in the order they were made.
std::vector<std::string> RegistrySubkeys(RegistryRoot root, std::string_view key);
// Deletes a key without subkeys (as the system does: a key with subkeys stays).
bool DeleteRegistryKey(RegistryRoot root, std::string_view key);

// Marks a key as one that cannot be opened for changes (a profile of another
// user): writes and deletions below it fail; reads still work. Kept in the file.
bool DenyRegistryKey(RegistryRoot root, std::string_view key);
bool IsRegistryKeyDenied(RegistryRoot root, std::string_view key);

} // namespace os
