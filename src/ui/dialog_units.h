// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QRect>

namespace vorlan {

// Dialog units of a font: a horizontal unit is a quarter of the font's
// average character width, a vertical unit an eighth of its height, so a
// window laid out in them grows with the font. Pixel distances that the
// window's layout rules give in pixels were chosen for a font whose average
// width is kDesignBaseWidth pixels; scalePixels carries them to this font.
class DialogUnits {
public:
    static constexpr int kDesignBaseWidth = 6;

    explicit DialogUnits(const QFont& font);

    int baseWidth() const { return baseWidth_; }
    int baseHeight() const { return baseHeight_; }

    int x(int units) const;
    int y(int units) const;
    QRect rect(int x, int y, int width, int height) const;
    // A layout distance given in design pixels, in pixels of this font
    // (never smaller than given).
    int scalePixels(int designPixels) const;

private:
    int baseWidth_;
    int baseHeight_;
};

} // namespace vorlan
