// SPDX-License-Identifier: MIT
#include "app/options.h"

#include "app/settings_document.h"

#include <atomic>
#include <map>
#include <mutex>

namespace vorlan {

namespace {

// Process-wide by nature: a run's choices made once at start-up. Engines may
// read options from worker threads, hence the lock.
struct OptionOverrides {
    // Guards `values`; overrideOption and optionOverride both hold it for their whole access.
    std::mutex mutex;
    // std::less<> lets find() take the option's string_view without building a std::string for
    // each lookup.
    std::map<std::string, std::uint32_t, std::less<>> values;
};

OptionOverrides& optionOverrides() {
    static OptionOverrides overrides;
    return overrides;
}

// Process-wide with the overrides: set once at start-up by a front end.
std::atomic<bool> optionsUnwritten{false};

} // namespace

void overrideOption(const IntegerOption& option, std::uint32_t value) {
    auto& overrides = optionOverrides();
    std::lock_guard lock(overrides.mutex);
    // Keyed by name alone, so a second override of the same option replaces the first.
    overrides.values[std::string(option.name)] = value;
}

std::optional<std::uint32_t> optionOverride(const IntegerOption& option) {
    auto& overrides = optionOverrides();
    std::lock_guard lock(overrides.mutex);
    // The value is copied out while the lock is still held, so no reference into the map escapes.
    if (auto found = overrides.values.find(option.name); found != overrides.values.end())
        return found->second;
    return std::nullopt;
}

std::uint32_t readOption(const IntegerOption& option) {
    // The override wins over both the stored value and the default, and the store is not even
    // opened for it.
    if (auto overridden = optionOverride(option)) return *overridden;
    return SettingsStore::forCurrentUser().readInteger(kOptionsSection, option.name,
                                                       option.defaultValue);
}

bool readFlag(const IntegerOption& option) {
    return readOption(option) != 0;
}

void leaveOptionsUnwritten() { optionsUnwritten.store(true); }

bool writeOption(const IntegerOption& option, std::uint32_t value) {
    // Checked before the store is touched. Overrides are separate from this flag and still take
    // effect on reads.
    if (optionsUnwritten.load()) return true;
    return SettingsStore::forCurrentUser().writeInteger(kOptionsSection, option.name, value);
}

bool writeOptions(std::initializer_list<std::pair<IntegerOption, std::uint32_t>> values) {
    if (optionsUnwritten.load()) return true;
    // All values are compared and set on one document. The returned flag tells the store whether
    // anything differs: with two options already stored and one new, only the new one is set and
    // the result is true.
    return SettingsStore::forCurrentUser().updateAll([&values](SettingsDocument& document) {
        bool changed = false;
        for (const auto& [option, value] : values) {
            const SettingsValue* stored = document.findValue(kOptionsSection, option.name);
            // An option that is absent is written even when the value equals its default; only a
            // stored, equal value is skipped.
            if (stored != nullptr && stored->data == SettingsData{value}) continue;
            document.setValue(kOptionsSection, option.name, SettingsData{value});
            changed = true;
        }
        return changed;
    });
}

std::string readLastDirectory() {
    return SettingsStore::forCurrentUser().readString(kOptionsSection, options::lastDirectory, "");
}

bool writeLastDirectory(const std::string& directory) {
    // Follows the same flag as the integer options, so the whole section is left alone together.
    if (optionsUnwritten.load()) return true;
    return SettingsStore::forCurrentUser().writeString(kOptionsSection, options::lastDirectory,
                                                       directory);
}

} // namespace vorlan
