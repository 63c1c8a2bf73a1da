// SPDX-License-Identifier: MIT
#include "ui/menu_mnemonics.h"

namespace vorlan {

// Marks menu texts for Alt keys, keeping the lower-cased letters already used in taken_, so one
// instance has to serve a whole menu.
QString MenuMnemonics::mark(const QString& text) {
    QString escaped = text;
    // Escaping comes first so that the marker inserted below is not doubled.
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar letter = escaped[i];
        if (!letter.isLetter() || letter == QLatin1Char('&')) continue;
        if (taken_.contains(letter.toLower())) continue;
        taken_ += letter.toLower();
        return escaped.left(i) + QLatin1Char('&') + escaped.mid(i);
    }
    return escaped;
}

} // namespace vorlan
