// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace vorlan {

// What the window was started to do, from its command line (and so from the
// desktop entry's and the file managers' actions).
enum class StartCommand { Load, Create, Check, Repair };

struct StartRequest {
    StartCommand command = StartCommand::Load;
    // Load, Check and Repair: the one PAR file of the set (none: an empty
    // window for Load; Check and Repair ask for the file as Load does).
    // Create: the files and folders the Create dialog starts with.
    std::vector<std::string> paths;
};

} // namespace vorlan
