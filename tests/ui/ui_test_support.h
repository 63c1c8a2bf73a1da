// SPDX-License-Identifier: MIT
#pragma once

// Helpers of the window tests: a private settings directory, an answerer for
// the modal message boxes a handler opens, and a script of steps that runs
// while an operation is in progress (inside the events it dispatches).

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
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

} // namespace vorlan::testing
