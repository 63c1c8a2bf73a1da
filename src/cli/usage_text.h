// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "cli/cli_options.h"

namespace vorlan::cli {

// The text of --help: the whole program for Subcommand::None, otherwise that
// subcommand with its own options. Ends with a line break.
std::string usageText(Subcommand command);

// The line --version prints, without a line break.
std::string versionText();

// What -VV prints after the version line: the copyright and licence, ending
// with a line break.
std::string copyrightText();

} // namespace vorlan::cli
