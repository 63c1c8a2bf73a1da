// SPDX-License-Identifier: MIT
#include "app/kernel_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/scoped_environment.h"

namespace vorlan {
namespace {

struct FakeKernel {
    const char* name;
};

const FakeKernel kPortable{"portable"};
const FakeKernel kNarrow{"narrow"};
const FakeKernel kWide{"wide"};
const FakeKernel kBroken{"broken"};     // fails the self-check
const FakeKernel kMissing{"missing"};   // the CPU lacks its set

bool passesUnlessBroken(const FakeKernel& kernel) { return &kernel != &kBroken; }

constexpr const char* kVariable = "VORLAN_TEST_MENU_KERNEL";

KernelMenu<FakeKernel> menu(bool fastestBroken) {
    return KernelMenu<FakeKernel>(
        kVariable, kPortable, passesUnlessBroken,
        {{&kNarrow, true}, {nullptr, true}, {&kMissing, false}, {&kWide, true},
         {fastestBroken ? &kBroken : nullptr, true}});
}

TEST(KernelMenuTest, ListsWhatThisCpuRunsPortableFirst) {
    const KernelMenu<FakeKernel> m = menu(true);
    std::vector<std::string> names;
    for (const FakeKernel* kernel : m.available()) names.push_back(kernel->name);
    EXPECT_EQ(names, (std::vector<std::string>{"portable", "narrow", "wide", "broken"}));
}

// What the environment variable asks for and what is chosen, with the
// fastest kernel broken or not.
TEST(KernelMenuTest, ChoosesFromTheEnvironmentAndFallsBackToPortable) {
    struct Case {
        std::optional<std::string> request;
        bool fastestBroken;
        const FakeKernel* chosen;
    };
    const Case cases[] = {
        {std::nullopt, false, &kWide},       // none: the fastest
        {"", false, &kWide},                 // empty is none
        {std::nullopt, true, &kWide},        // the fastest fails its check: the next
        {"narrow", true, &kNarrow},          // forced below the fastest
        {"portable", false, &kPortable},
        {"no-such-kernel", false, &kPortable},
        {"missing", false, &kPortable},      // known, but not on this CPU
        {"broken", true, &kPortable},        // runs, but fails its check
        {"Wide", false, &kPortable},         // names are exact
    };
    for (const Case& c : cases) {
        const testing::ScopedEnvironment environment(kVariable, c.request);
        const KernelMenu<FakeKernel> m = menu(c.fastestBroken);
        EXPECT_STREQ(m.chooseFromEnvironment().name, c.chosen->name)
            << "request " << c.request.value_or("(unset)") << ", fastest broken " << c.fastestBroken;
        EXPECT_EQ(&m.choose(c.request ? c.request->c_str() : nullptr), c.chosen);
    }
}

} // namespace
} // namespace vorlan
