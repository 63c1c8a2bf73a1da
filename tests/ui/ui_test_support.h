// SPDX-License-Identifier: MIT
#pragma once

// Helpers of the window tests: a private settings directory, an answerer for
// the modal message boxes a handler opens, and a script of steps that runs
// while an operation is in progress (inside the events it dispatches).

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QMap>
#include <QSet>
#include <QTimer>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/options.h"

namespace vorlan::testing {

// The offscreen platform says so each time a window asks for something only
// a real display does (raise, keyboard grab, size hints); those notices are
// dropped, everything else goes on to the test framework.
inline void muteOffscreenPlatformNotices() {
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (message.startsWith(QStringLiteral("This plugin does not support"))) return;
            if (previous != nullptr) previous(type, context, message);
        });
}

// Points XDG_CONFIG_HOME at a fresh directory for as long as it lives, with
// the first-run visit already done.
class PrivateSettings {
public:
    PrivateSettings() {
        ::setenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit().constData(), 1);
        writeOption(options::optionsSet, 1);
    }
    PrivateSettings(const PrivateSettings&) = delete;
    PrivateSettings& operator=(const PrivateSettings&) = delete;

    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// Answers every QMessageBox that becomes the active modal window, in order,
// with the queued buttons, and records each box's text. A box with no answer
// queued is closed with its escape button and recorded as unexpected.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    void queue(QMessageBox::StandardButton button) { answers_.push_back(button); }

    const std::vector<QString>& texts() const { return texts_; }
    int unexpected() const { return unexpected_; }
    bool allAnswered() const { return answers_.empty(); }

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box == last_) return;
        last_ = box;
        texts_.push_back(box->text());
        QAbstractButton* button = nullptr;
        if (!answers_.empty()) {
            button = box->button(answers_.front());
            answers_.pop_front();
        } else {
            ++unexpected_;
        }
        if (button == nullptr) button = box->escapeButton();
        if (button == nullptr) button = box->buttons().value(0);
        if (button != nullptr) button->click();
    }

    QTimer timer_;
    std::deque<QMessageBox::StandardButton> answers_;
    std::vector<QString> texts_;
    QPointer<QMessageBox> last_;
    int unexpected_ = 0;
};

// Steps run one after another from a polling timer: each step is called on
// every tick until it returns true. Steps run inside whatever event dispatch
// is going on (an operation's progress reports, a modal box), never inside
// each other.
class Script {
public:
    explicit Script(std::vector<std::function<bool()>> steps) : steps_(std::move(steps)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start();
    }

    bool finished() const { return next_ == steps_.size(); }
    std::size_t stepsDone() const { return next_; }

private:
    void tick() {
        if (running_ || finished()) return;
        running_ = true;
        if (steps_[next_]()) ++next_;
        running_ = false;
    }

    QTimer timer_;
    std::vector<std::function<bool()>> steps_;
    std::size_t next_ = 0;
    bool running_ = false;
};

// What keeps a person from reaching every control of `dialog` with Alt and
// a letter: a control a person can operate (shown, taking focus) with no
// key of its own or of a label naming it, and keys given twice. Empty when
// all is well.
inline QStringList altKeyProblems(const QWidget& dialog) {
    QStringList problems;
    QMap<QString, QString> owners;
    const auto claim = [&](const QString& text, const QWidget* control) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (key.isEmpty()) return false;
        const QString name = key.toString();
        if (owners.contains(name)) {
            problems << QStringLiteral("%1 given to both \"%2\" and \"%3\"")
                            .arg(name, owners.value(name), text);
        }
        owners.insert(name, text);
        (void)control;
        return true;
    };
    QSet<const QWidget*> named;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&dialog) || label->buddy() == nullptr) continue;
        if (claim(label->text(), label->buddy())) named.insert(label->buddy());
    }
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&dialog) || button->focusPolicy() == Qt::NoFocus) continue;
        if (qobject_cast<const QAbstractSpinBox*>(button->parentWidget()) != nullptr) continue;
        if (claim(button->text(), button)) named.insert(button);
    }
    for (const QWidget* control : dialog.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&dialog) || named.contains(control)) continue;
        const auto* edit = qobject_cast<const QLineEdit*>(control);
        const bool operable =
            qobject_cast<const QAbstractButton*>(control) != nullptr ||
            qobject_cast<const QComboBox*>(control) != nullptr ||
            qobject_cast<const QAbstractSpinBox*>(control) != nullptr ||
            qobject_cast<const QAbstractSlider*>(control) != nullptr ||
            (qobject_cast<const QAbstractItemView*>(control) != nullptr &&
             control->focusPolicy() != Qt::NoFocus) ||
            (edit != nullptr && !edit->isReadOnly() &&
             qobject_cast<const QAbstractSpinBox*>(edit->parentWidget()) == nullptr &&
             qobject_cast<const QComboBox*>(edit->parentWidget()) == nullptr);
        if (!operable || control->focusPolicy() == Qt::NoFocus) continue;
        // A scroll area's own bars are reached with the control they scroll.
        if (qobject_cast<const QAbstractSlider*>(control) != nullptr &&
            control->objectName().startsWith(QStringLiteral("qt_scrollarea"))) {
            continue;
        }
        if (control->parentWidget() != nullptr &&
            control->parentWidget()->objectName().startsWith(QStringLiteral("qt_scrollarea"))) {
            continue;
        }
        problems << QStringLiteral("no Alt key for %1 %2")
                        .arg(QString::fromLatin1(control->metaObject()->className()),
                             control->objectName());
    }
    return problems;
}

} // namespace vorlan::testing
