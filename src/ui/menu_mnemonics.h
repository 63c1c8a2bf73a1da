// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace vorlan {

// Gives the items of one menu their Alt keys in order: each item is marked
// at its first letter that no earlier item of the menu took (an item with
// no letter left gets none). Ampersands of the text itself are escaped.
class MenuMnemonics {
public:
    QString mark(const QString& text);

private:
    QString taken_;
};

} // namespace vorlan
