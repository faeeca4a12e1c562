#pragma once
// Whether every save the game wrote can be read back.

#include <filesystem>
#include <string>

namespace soak {

// "" when every ".sav" file of the folder is whole: a known version, a
// scene, and all the records and the thumbnail its header announces.
std::string CheckSaves(const std::filesystem::path &folder);

} // namespace soak
