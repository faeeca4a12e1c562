#pragma once
// Opening a document or web address with the desktop's handler. The game
// never starts anything from here: each request is recorded (in memory and in
// "shell-open.log" in the runtime folder) and written to the debugger output.

#include <string>
#include <string_view>
#include <vector>

namespace os {

void ShellOpen(std::string_view target);

// The targets asked for since the last call; starts a fresh record.
std::vector<std::string> TakeShellOpens();

} // namespace os
