// SPDX-License-Identifier: MIT
// The terminal view's messages and questions, in-process.

#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "cli/interrupt.h"
#include "cli/terminal_view.h"

namespace vorlan::cli {
namespace {

// Drives a TerminalView with scripted answers and checks what it asks, prints and remembers.
// typedView() wires the view to two string streams and to a reader that takes answers off typed_;
// a test then calls the view and inspects out_, err_ and the view's own records. The interrupt
// lives outside the fixture, so teardown clears it to keep one test's Ctrl-C from answering the
// next test's questions.
class TerminalViewTest : public ::testing::Test {
protected:
    ~TerminalViewTest() override { clearInterruptForTesting(); }

    TerminalView typedView(ViewChoices choices = {}) {
        TerminalIo io{out_, err_, [this]() -> std::optional<std::string> {
                          // An empty queue and a queued nullopt look the same to the view: end of
                          // input. The queue is read at question time, so tests may fill it after
                          // building the view.
                          if (typed_.empty()) return std::nullopt;
                          std::optional<std::string> line = typed_.front();
                          typed_.pop_front();
                          return line;
                      },
                      false, nullptr, nullptr};
        return TerminalView(io, choices);
    }

    std::ostringstream out_;
    std::ostringstream err_;
    std::deque<std::optional<std::string>> typed_;
};

TEST_F(TerminalViewTest, QuestionsTakeTheTypedAnswer) {
    TerminalView view = typedView();
    // Case and a trailing blank do not matter in a yes; an empty line, an unknown word and end of
    // input count as no.
    typed_ = {"y", "YES ", "n", "", "maybe", std::nullopt};
    const std::vector<bool> expected = {true, true, false, false, false, false};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(view.askYesNo("Proceed?", MessageIcon::Question), expected[i]) << i;
    }
    EXPECT_EQ(view.yesAnswers(), 2);
    EXPECT_EQ(view.messages(), std::vector<std::string>(6, "Proceed?"));
    EXPECT_NE(err_.str().find("Proceed? [y/N] "), std::string::npos);
    EXPECT_TRUE(out_.str().empty());
}

TEST_F(TerminalViewTest, CtrlCConfirmsTheCancelAndRefusesEveryOtherQuestion) {
    TerminalView view = typedView(ViewChoices{false, true});
    typed_ = {"y"};
    requestInterrupt();
    EXPECT_TRUE(view.askYesNo("Are you sure you wish to cancel?", MessageIcon::Question));
    EXPECT_FALSE(view.askYesNo("Would you like to continue anyway?\n", MessageIcon::Question));
    EXPECT_FALSE(view.confirmRenames({"a"}, {"b"}));
    EXPECT_EQ(typed_.size(), 1u);  // nothing was read from the terminal
}

TEST_F(TerminalViewTest, QuietPrintsErrorsOnlyButKeepsEveryMessage) {
    TerminalView view = typedView(ViewChoices{true, false});
    view.showMessage("Operation cancelled", MessageIcon::Warning);
    view.showMessage("Unable to load file", MessageIcon::Error);
    view.showMessage("ends its line\n", MessageIcon::Error);
    // A message without a line feed gets one, and one that brings its own is not given a second.
    EXPECT_EQ(err_.str(), "Unable to load file\nends its line\n");
    EXPECT_EQ(view.messages(), (std::vector<std::string>{"Operation cancelled",
                                                         "Unable to load file", "ends its line\n"}));
    // A question on the terminal is still shown, or it could not be answered.
    EXPECT_FALSE(view.askYesNo("Proceed?", MessageIcon::Question));
    EXPECT_EQ(err_.str(), "Unable to load file\nends its line\nProceed? [y/N] \n");
}

} // namespace
} // namespace vorlan::cli
