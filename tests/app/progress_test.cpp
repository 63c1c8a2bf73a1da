// SPDX-License-Identifier: MIT
#include "app/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "support/recording_ui.h"

namespace vorlan {
namespace {

using testing::RecordingUi;
using Log = std::vector<std::string>;

// Drives a ProgressReporter against a recording user interface and compares what reaches the
// screen, call by call. Step tables cover when the bar and the text change; the other tests follow
// the event dispatch, the pause loop, the stop question and the text limit. A reporter remembers
// what it showed last and what was requested, so the order of reports within a test matters.
// Clicks are simulated by actions that run inside a dispatch.
struct Step {
    const char* text;
    float percent;
    std::optional<int> position;      // the bar update expected, if any
    std::optional<std::string> shown; // the text update expected, if any
};

// Feeds the steps to one reporter, so a step's expectation depends on those before it. The record
// is cleared before each report and holds that step's updates alone.
void runSteps(const std::vector<Step>& steps) {
    RecordingUi ui;
    ProgressReporter reporter(ui);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + ": " + step.text + " " +
                     std::to_string(step.percent));
        ui.clearRecord();
        EXPECT_TRUE(reporter.report(step.text, step.percent));
        // A step without an expected value demands an empty list: a needless update fails the test
        // just as a missing one does.
        EXPECT_EQ(ui.positions, step.position ? std::vector<int>{*step.position} : std::vector<int>{});
        EXPECT_EQ(ui.texts, step.shown ? std::vector<std::string>{*step.shown} : std::vector<std::string>{});
        EXPECT_EQ(ui.ranges.size(), i == 0 ? 1u : 0u);
    }
}

// The bar moves for a change of 0.35 but not for 0.25, measured from its last update and not from
// the last call. The percentage in the text is renewed along with the bar: 0.6 would round to 1,
// yet "1%" appears only at 0.7. A new label is shown at once, bar or no bar.
TEST(ProgressTest, BarAndTextChangeOnlyWhenTheyMovedEnough) {
    runSteps({
        {"Checking", 0.0f, {}, "Checking"},
        {"Checking", 0.2f, {}, {}},
        {"Checking", 0.35f, 0, {}},  // bar moves, whole percentage still 0
        {"Checking", 0.6f, {}, {}},  // 0.25 from the last bar update
        {"Checking", 0.7f, 0, "1% - Checking"},
        {"Hashing", 0.8f, {}, "1% - Hashing"},
        {"Hashing", 0.95f, {}, {}},
    });
}

// The bar drops the fraction while the text rounds: 99.6 gives 99 and "100%". The text limits the
// percentage to 0 to 100 and leaves out a zero, so -20 shows the bare label. 49.4 changes nothing
// because the bar stood at 49.5. Infinity becomes a large finite position, and NaN moves nothing.
TEST(ProgressTest, WholePercentageRoundsAndClampsWhileTheBarTakesThePercentAsPassed) {
    runSteps({
        {"X", 99.6f, 99, "100% - X"},
        {"X", 150.0f, 150, {}},
        {"X", -20.0f, -20, "X"},
        {"X", 49.5f, 49, "50% - X"},
        {"X", 49.4f, {}, {}},
        {"X", 0.4f, 0, "X"},
        {"X", std::numeric_limits<float>::infinity(), 1000000000, "100% - X"},
        {"X", std::numeric_limits<float>::quiet_NaN(), {}, {}},
    });
}

TEST(ProgressTest, NullUserDataCancelsWithoutTouchingTheScreen) {
    RecordingUi ui;
    ProgressReporter reporter(ui);
    EXPECT_FALSE(ProgressReporter::callback(nullptr, "X", 50.0f));
    EXPECT_TRUE(ui.log.empty());
    EXPECT_TRUE(ProgressReporter::callback(&reporter, "X", 50.0f));
    EXPECT_EQ(ui.log, (Log{"range(0,100)", "position(50)", "text(50% - X)"}));
}

TEST(ProgressTest, EventsAreDispatchedEverySixteenthCallAndAtLeastEveryTenthOfASecond) {
    using namespace std::chrono_literals;
    // The test's own clock stands still until it is advanced, so the first dispatches come from
    // counting calls alone.
    std::chrono::steady_clock::time_point now{};
    RecordingUi ui;
    ProgressReporter reporter(ui, [&now] { return now; });
    for (int call = 1; call <= 47; ++call) {
        reporter.report("Same", 5.0f);
        EXPECT_EQ(ui.dispatchCount(), call / 16) << "after call " << call;
    }
    EXPECT_EQ(ui.dispatches, (std::vector<int>{10, 10}));
    // An explicit pump dispatches at once but leaves the count of calls as it was, so the 48th
    // report is still due.
    reporter.pumpMessages();
    EXPECT_EQ(ui.dispatches, (std::vector<int>{10, 10, 10}));

    reporter.report("Same", 5.0f);  // the 48th call
    EXPECT_EQ(ui.dispatchCount(), 4);

    // Reports a large file's hash apart: each dispatches, and the count of
    // calls starts again from it.
    ui.clearRecord();
    // 99 ms is just short of the limit. That report does not dispatch, and the next one, at 100 ms
    // since the last dispatch, does.
    now += 99ms;
    reporter.report("Same", 5.0f);
    EXPECT_EQ(ui.dispatchCount(), 0);
    now += 1ms;
    reporter.report("Same", 5.0f);
    EXPECT_EQ(ui.dispatchCount(), 1);
    // Shows the restarted count: had it run on from 50, the 14th call here would be number 64 and
    // would dispatch.
    for (int call = 1; call <= 15; ++call) reporter.report("Same", 5.0f);
    EXPECT_EQ(ui.dispatchCount(), 1);
    reporter.report("Same", 5.0f);
    EXPECT_EQ(ui.dispatchCount(), 2);
}

TEST(ProgressTest, PauseHoldsTheCallAndThenShowsTheTextAgain) {
    RecordingUi ui;
    ProgressReporter reporter(ui);
    reporter.report("Work", 10.0f);
    ui.clearRecord();

    reporter.setPaused(true);
    // The 2 lets two dispatches pass before the action runs, so the pause ends in the third round.
    // That round still sleeps before the loop sees the change.
    ui.onDispatch([&] { reporter.setPaused(false); }, 2);
    EXPECT_TRUE(reporter.report("Work", 10.0f));
    EXPECT_EQ(ui.log, (Log{"text(Paused...)", "dispatch(10)", "sleep(100)", "dispatch(10)",
                           "sleep(100)", "dispatch(10)", "sleep(100)", "text(10% - Work)"}));
}

// The pause comes before the range is set, so the first report sets it only afterwards. Zero is
// where the bar starts, hence no position in the log.
TEST(ProgressTest, RangeIsSetOnceAfterAPauseOnTheFirstCall) {
    RecordingUi ui;
    ProgressReporter reporter(ui);
    reporter.setPaused(true);
    ui.onDispatch([&] { reporter.setPaused(false); });
    EXPECT_TRUE(reporter.report("A", 0.0f));
    EXPECT_TRUE(reporter.report("B", 0.0f));
    EXPECT_EQ(ui.log, (Log{"text(Paused...)", "dispatch(10)", "sleep(100)", "range(0,100)",
                           "text(A)", "text(B)"}));
}

TEST(ProgressTest, StopAnsweredNoGoesOnAndEnablesStopAgain) {
    RecordingUi ui;
    ProgressReporter reporter(ui);
    reporter.report("Work", 10.0f);
    ui.clearRecord();

    // The request only disables the button; the question waits for the next report.
    reporter.requestStop();
    EXPECT_EQ(ui.log, (Log{"stopEnabled(0)"}));
    ui.answer(false);
    EXPECT_TRUE(reporter.report("Work", 10.0f));
    EXPECT_EQ(ui.log, (Log{"stopEnabled(0)", "ask(Are you sure you wish to cancel?)",
                           "stopEnabled(1)"}));
    EXPECT_EQ(ui.questions.at(0).icon, MessageIcon::Question);
    EXPECT_FALSE(reporter.stopRequested());
    EXPECT_TRUE(reporter.report("Work", 10.0f));  // no second question
    EXPECT_EQ(ui.questions.size(), 1u);
}

TEST(ProgressTest, StopWhilePausedEndsThePauseAndYesCancels) {
    RecordingUi ui;
    ProgressReporter reporter(ui);
    reporter.report("Work", 10.0f);
    ui.clearRecord();

    reporter.setPaused(true);
    // The action runs in the second dispatch. The stop ends the wait although the pause flag is
    // still set, and the normal text returns before the question appears.
    ui.onDispatch([&] { reporter.requestStop(); }, 1);
    ui.answer(true);
    EXPECT_FALSE(reporter.report("Work", 10.0f));
    EXPECT_EQ(ui.log, (Log{"text(Paused...)", "dispatch(10)", "sleep(100)", "dispatch(10)",
                           "stopEnabled(0)", "sleep(100)", "text(10% - Work)",
                           "ask(Are you sure you wish to cancel?)", "pauseChecked(0)"}));
    EXPECT_FALSE(reporter.paused());
    EXPECT_TRUE(reporter.stopRequested());
}

TEST(ProgressTest, StopPressedDuringThePeriodicDispatchIsAskedInTheSameCall) {
    RecordingUi ui;
    ProgressReporter reporter(ui);
    // Fifteen reports bring the count to one short of a dispatch, so the next call is the one in
    // which the stop arrives.
    for (int call = 1; call < 16; ++call) EXPECT_TRUE(reporter.report("Work", 10.0f));
    ui.onDispatch([&] { reporter.requestStop(); });
    ui.answer(true);
    EXPECT_FALSE(reporter.report("Work", 10.0f));
    EXPECT_EQ(ui.questions.size(), 1u);

    // A confirmed stop stays requested; without this call it would carry over into the next
    // command.
    reporter.clearFlags();  // the next command starts clean
    EXPECT_TRUE(reporter.report("Next", 20.0f));
    EXPECT_EQ(ui.questions.size(), 1u);
}

TEST(ProgressTest, ShownTextIsLimitedTo1023CharactersWithoutSplittingOne) {
    RecordingUi ui;
    ProgressReporter reporter(ui);
    reporter.report(std::string(2000, 'a'), 50.0f);
    ASSERT_EQ(ui.texts.size(), 1u);
    // The prefix "50% - " takes 6 of the 1023 characters and leaves 1017 for the label.
    EXPECT_EQ(ui.texts[0], "50% - " + std::string(1017, 'a'));

    RecordingUi other;
    ProgressReporter fresh(other);
    std::string accented;
    for (int i = 0; i < 1100; ++i) accented += "\xC3\xA9";  // U+00E9, two bytes each
    fresh.report(accented, 0.0f);
    ASSERT_EQ(other.texts.size(), 1u);
    // At 0% there is no prefix, so 1023 whole characters fit, which are 2046 bytes here: the limit
    // counts characters, not bytes.
    EXPECT_EQ(other.texts[0], accented.substr(0, 2 * 1023));
}

} // namespace
} // namespace vorlan
