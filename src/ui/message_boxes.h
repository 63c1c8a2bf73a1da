// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "app/user_interface.h"

class QWidget;

namespace vorlan {

// The window's modal message boxes, captioned "Vorlan": an OK-only notice and
// a Yes/No question (true for Yes). Texts are shown with their own line
// breaks; only a line wider than the screen leaves room for is wrapped.
void showMessageBox(QWidget* parent, const std::string& text, MessageIcon icon);
bool askYesNoBox(QWidget* parent, const std::string& text, MessageIcon icon);

} // namespace vorlan
