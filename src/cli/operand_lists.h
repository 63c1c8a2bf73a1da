// SPDX-License-Identifier: MIT
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace vorlan::cli {

// The operands as par2cmdline's users give them, made into paths: "-" stands
// for the lines of `standardInput`, "@FILE" for the lines of FILE (empty
// lines skipped, no further expansion inside), and an operand holding *, ?
// or [ that names no file is expanded as the shell would (in name order; one
// that matches nothing stays as typed, to be reported where it is used).
// No value when all went well, else the reason, naming the list file.
std::optional<std::string> expandOperandLists(std::vector<std::string>& operands,
                                              std::istream& standardInput);

} // namespace vorlan::cli
