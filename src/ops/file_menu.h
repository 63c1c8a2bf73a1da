// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "set/set_records.h"

namespace vorlan {

// Commands of the per-file context menu, numbered as the window's menu ids.
enum class FileMenuCommand {
    CheckDataFile = 512,
    CheckParityFile = 513,
    RepairDataFile = 514,
    DeleteDataFile = 516,
    DeleteParityFile = 517,
    CopyDataFileName = 518,
    CopyParityFileName = 519,
    Cancel = 520,
    OpenDataFileFolder = 521,
    OpenParityFileFolder = 522,
};

// One entry of a context menu as the front end shows it, in order. The first
// entry is the file's name without a command; separators carry neither text
// nor command.
struct FileMenuItem {
    std::optional<FileMenuCommand> command;
    std::string text;
    bool enabled = false;
    bool separator = false;

    bool operator==(const FileMenuItem&) const = default;
};

} // namespace vorlan
