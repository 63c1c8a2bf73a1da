// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

class QWidget;

namespace vorlan {

// The open-file dialog of Load: PAR files first, then every file, starting
// in `initialDirectory` (the last one used; empty: the current directory).
// No value when the person cancels.
std::optional<std::string> chooseParFileWithDialog(QWidget* parent,
                                                   const std::string& initialDirectory);

} // namespace vorlan
