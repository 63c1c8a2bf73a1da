// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "app/progress.h"
#include "app/user_interface.h"

namespace vorlan {

// What the two coding engines share: how a failure travels to the one place
// that shows it, and how progress is reported.

// A failure inside an engine; an empty message ends the call silently.
struct EngineFailure {
    std::string message;
};

[[noreturn]] inline void fail(std::string message) { throw EngineFailure{std::move(message)}; }

// A failure of the system on the file at `path`: `text` first, then the
// path and the system's reason on the line below it.
[[noreturn]] void failOnFile(std::string_view text, const std::string& path,
                             std::string_view reason);
// The reason for a failed StripeSource::read, from the errno it left.
std::string readFailureReason(int error);

// Runs `body`; a failure is shown as `heading` + message with the error icon
// (nothing for an empty message) and gives false.
template <typename Body>
bool runEngine(const char* heading, UserInterface& ui, Body&& body) {
    std::string message;
    try {
        body();
        return true;
    } catch (const EngineFailure& failure) {
        message = failure.message;
    } catch (const std::bad_alloc&) {
        message = "Out of memory";
    }
    if (!message.empty()) ui.showMessage(heading + message, MessageIcon::Error);
    return false;
}

// The progress callback with the operation's total; a cancel becomes the
// failure "Operation cancelled". Without a callback nothing is reported and
// nothing can be cancelled.
class ProgressReport {
public:
    ProgressReport(ProgressCallback function, void* userData)
        : callback_(function), context_(userData) {}

    void setTotal(std::uint64_t total) { total_ = total; }
    void report(const char* text, std::uint64_t done) const {
        if (callback_ == nullptr) return;
        const double percent =
            total_ == 0 ? 0.0 : 100.0 * static_cast<double>(done) / static_cast<double>(total_);
        if (!callback_(context_, text, static_cast<float>(percent))) fail("Operation cancelled");
    }
    // A report of a fixed percentage.
    void reportPercent(const std::string& text, float percent) const {
        if (callback_ != nullptr && !callback_(context_, text, percent)) {
            fail("Operation cancelled");
        }
    }
    ProgressCallback callback() const { return callback_; }
    void* context() const { return context_; }

private:
    ProgressCallback callback_;
    void* context_;
    std::uint64_t total_ = 0;
};

// True for a name that is one path component: not empty, not "." or "..",
// and free of '/' and '\\' and NUL.
bool isSafeFileName(const std::string& name);

// The writer's own notice of a failed write: "Unable to write: " and the
// system's text for `error`.
void showWriteError(UserInterface& ui, int error);

// True when `count` files reach the field's limit of 2^bitDepth.
bool reachesFieldLimit(std::uint64_t count, std::uint32_t bitDepth);

} // namespace vorlan
