// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/settings_store.h"

namespace vorlan {

inline constexpr std::string_view kOptionsSection = "Options";
inline constexpr std::string_view kArchiveStatesSection = "Archive States";

// One integer value of section "Options" with the default every reader uses.
struct IntegerOption {
    std::string_view name;
    std::uint32_t defaultValue;
};

namespace options {
inline constexpr IntegerOption optionsSet{"optionsSet", 0};
inline constexpr IntegerOption checkOnLoad{"checkOnLoad", 1};
inline constexpr IntegerOption repairAfterLoad{"repairAfterLoad", 0};
inline constexpr IntegerOption fixAfterCheck{"fixAfterCheck", 0};
inline constexpr IntegerOption fixBeforeRepair{"fixBeforeRepair", 0};
inline constexpr IntegerOption rememberStates{"rememberStates", 1};
inline constexpr IntegerOption loadAfterCreate{"loadAfterCreate", 1};
inline constexpr IntegerOption associatePAR{"associatePAR", 1};
inline constexpr IntegerOption memoryPercent{"memoryPercent", 10};
// The format the Create dialog starts with: 1 PAR 1, 2 PAR 2.0.
inline constexpr IntegerOption newSetFormat{"newSetFormat", 2};
inline constexpr IntegerOption downloadMonitorInterval{"downloadMonitorInterval", 10};
inline constexpr IntegerOption disableOverlappingIO{"disableOverlappingIO", 0};
inline constexpr IntegerOption highContrastColors{"highContrastColors", 0};
inline constexpr IntegerOption saveWindowPos{"saveWindowPos", 1};
inline constexpr IntegerOption windowX{"windowX", 12345};
inline constexpr IntegerOption windowY{"windowY", 12345};
inline constexpr IntegerOption windowW{"windowW", 12345};
inline constexpr IntegerOption snapToDesktopEdges{"snapToDesktopEdges", 1};
inline constexpr IntegerOption recoveryRatio{"recoveryRatio", 10};
// String value: the last directory a file was picked from; default empty.
inline constexpr std::string_view lastDirectory = "lastDirectory";
} // namespace options

// Fixes an option's value for the rest of the process: later reads return it
// without consulting the store, and writes still go to the store. The
// terminal front end uses it for per-run choices (--memory, --remember).
void overrideOption(const IntegerOption& option, std::uint32_t value);
// The override of an option, if a front end set one. Readers that take their
// values from a store of their own (not the current user's) consult it first.
std::optional<std::uint32_t> optionOverride(const IntegerOption& option);

// From now on the process writes nothing to section "Options" (options and
// lastDirectory): writeOption and writeLastDirectory do nothing and report
// success. The terminal front end reads the window's settings but leaves
// them as the window left them.
void leaveOptionsUnwritten();

// Reads an option fresh from the current user's store (or its override).
std::uint32_t readOption(const IntegerOption& option);
bool readFlag(const IntegerOption& option);  // non-zero means on
bool writeOption(const IntegerOption& option, std::uint32_t value);
// Several options in one replacement of the store's file, none when every
// value is already stored: a window closing where it opened writes nothing.
bool writeOptions(std::initializer_list<std::pair<IntegerOption, std::uint32_t>> values);
std::string readLastDirectory();
bool writeLastDirectory(const std::string& directory);

} // namespace vorlan
