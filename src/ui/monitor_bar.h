// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

namespace vorlan {

// The download monitor's bar, shown in place of the progress bar while the
// monitor runs: a light part for what has arrived and, over it from the same
// left edge, a dark part for what can already be used. Each share is held
// within 0..1; the light part is never shorter than the dark one.
class MonitorBar : public QWidget {
    Q_OBJECT

public:
    explicit MonitorBar(QWidget* parent = nullptr);

    void setFractions(float usable, float received);
    float usableFraction() const { return usable_; }
    float receivedFraction() const { return received_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float usable_ = 0.0f;
    float received_ = 0.0f;
};

} // namespace vorlan
