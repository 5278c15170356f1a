#pragma once
// strumbook-cli: import, export, search, transpose and the group, song and set commands from the
// command line, over the same functions the windows call. One file per command; what they share, and
// how to add one, is in cli/command.h.

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

// Exit codes.
inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;  // the reason is on the error stream
inline constexpr int kWrongUse = 2;

// Runs one command; `args` are the arguments after the program's name. Messages are Russian
// UTF-8; results go to `out`, reasons and progress to `err`.
int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

// The --help text.
std::string UsageText();

} // namespace cli
