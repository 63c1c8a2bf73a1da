// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlan {

class SettingsDocument;

// A per-user store of typed values (integer, string, binary) grouped in
// sections, kept in one INI-like file. Value names match without regard to
// case. Nothing is cached: every read parses the file afresh and every write
// rewrites it atomically (temporary file, fsync, rename) under an advisory
// lock held across read-modify-write, so two running copies never lose each
// other's values. A damaged or unreadable file reads as empty (every read
// gives its default) and is replaced by the next write. Failed writes return
// false; callers may ignore them.
class SettingsStore {
public:
    explicit SettingsStore(std::filesystem::path file);

    // $XDG_CONFIG_HOME/Hollowmere/Vorlan.ini (XDG_CONFIG_HOME defaults to
    // ~/.config).
    static SettingsStore forCurrentUser();
    // The legacy store, $XDG_CONFIG_HOME/Hollowmere/Brisvane.ini.
    static SettingsStore legacyForCurrentUser();

    const std::filesystem::path& file() const { return file_; }

    std::uint32_t readInteger(std::string_view section, std::string_view name,
                              std::uint32_t defaultValue) const;
    bool writeInteger(std::string_view section, std::string_view name, std::uint32_t value);

    std::string readString(std::string_view section, std::string_view name,
                           std::string_view defaultValue) const;
    bool writeString(std::string_view section, std::string_view name, std::string_view value);

    // Absent (or stored with another type): no value.
    std::optional<std::vector<std::uint8_t>> readBinary(std::string_view section,
                                                        std::string_view name) const;
    bool writeBinary(std::string_view section, std::string_view name,
                     std::span<const std::uint8_t> bytes);

    // Copies every non-empty value of `section` into the same section of
    // `destination` in one locked write (overwriting values of the same name,
    // keeping the rest); returns the names copied. A binary value of zero
    // bytes counts as empty; an empty string does not (it is a stored text).
    // Nothing to copy, or the write failed: empty list.
    std::vector<std::string> copySectionTo(std::string_view section,
                                           SettingsStore& destination) const;
    // The whole store from one version of the file, so that values which
    // belong together are seen together. An unreadable store reads as empty.
    SettingsDocument readAll() const;
    // Read-modify-write of several values in one locked step: `change` edits
    // the current contents and returns true to have them written back in one
    // atomic replacement (false: the file is left alone). False when the
    // store could not be read or written.
    bool updateAll(const std::function<bool(SettingsDocument&)>& change);

    // Removes a whole section; false when it was not there.
    bool deleteSection(std::string_view section);
    // Removes the store's file when it holds no section any more.
    bool removeIfEmpty();

private:
    std::filesystem::path file_;
};

// Moves the legacy store's "Archive States" and "Options" into `current` and
// removes the legacy store once it holds no section. A section leaves the
// legacy store only after its values were written to `current`. Quiet and
// harmless when there is nothing to move.
void migrateLegacySettings(SettingsStore& legacy, SettingsStore& current);

} // namespace vorlan
