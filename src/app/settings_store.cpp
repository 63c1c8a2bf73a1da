// SPDX-License-Identifier: MIT
#include "app/settings_store.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "app/atomic_file.h"
#include "app/file_lock.h"
#include "app/options.h"
#include "app/settings_document.h"

namespace vorlan {

namespace {

// Far above anything the product stores (the archive state memory is the
// largest value); a bigger file is not ours and reads as empty.
constexpr std::size_t kMaxStoreBytes = 64u << 20;

// HOME counts only when it is an absolute path; otherwise the password database decides, and the
// root directory is the last resort.
std::filesystem::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return "/";
}

// XDG base directories: a relative XDG_CONFIG_HOME is to be ignored.
std::filesystem::path configHome() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        return config;
    }
    return homeDirectory() / ".config";
}

// Appends to the full name, so Vorlan.ini is paired with Vorlan.ini.lock. The lock needs a file of
// its own because each replacement renames a new file over the store, and a lock on the old one
// would no longer guard it.
std::filesystem::path lockFileFor(const std::filesystem::path& file) {
    return std::filesystem::path(file.string() + ".lock");
}

// The file as it is now; none when it exists but cannot be read.
std::optional<SettingsDocument> load(const std::filesystem::path& file) {
    auto contents = readFileContents(file, kMaxStoreBytes);
    if (!contents) return std::nullopt;
    return SettingsDocument::parse(contents->text);
}

// What an edit asks update to do afterwards. Unchanged still counts as success, though nothing is
// written.
enum class Outcome { Unchanged, Changed, RemoveFile };

// Read-modify-write under the store's lock. `change` edits the document and
// says what to do with it. Returns false when nothing could be written.
template <typename Change>
bool update(const std::filesystem::path& file, Change change) {
    // Comes first because the lock file lives in this directory and could not be created without
    // it.
    if (!createPrivateDirectories(file.parent_path())) return false;
    auto lock = FileLock::acquire(lockFileFor(file));
    if (!lock) return false;
    removeStaleReplacements(file);  // left by a copy killed while writing
    // Must be read after the lock is taken. A document loaded earlier could miss another copy's
    // write and then overwrite it.
    auto document = load(file);
    // Contents that could not be read are left alone: the edit does not run and nothing is written
    // over them.
    if (!document) return false;
    switch (change(*document)) {
    case Outcome::Unchanged:
        return true;
    case Outcome::Changed:
        return replaceFileAtomically(file, document->serialize());
    case Outcome::RemoveFile:
        // A file that is already gone is the wanted result, so ENOENT is no failure.
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) return false;
        // Happens while the lock is still held, and only once the store's file is gone.
        lock->removeLockFile();
        return true;
    }
    return false;
}

bool setValue(const std::filesystem::path& file, std::string_view section, std::string_view name,
              SettingsData data) {
    return update(file, [&](SettingsDocument& document) {
        // Moving from the captured data is fine because update calls the edit at most once.
        document.setValue(section, name, std::move(data));
        return Outcome::Changed;
    });
}

// Only a binary value can be of zero size here; integers and empty strings give false.
bool isZeroSize(const SettingsData& data) {
    const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&data);
    return bytes != nullptr && bytes->empty();
}

struct CopyResult {
    std::vector<std::string> copied;
    bool complete = false;  // every value that should move did
};

// The source is read without its lock, which works because writers replace the file whole, so one
// load sees one version.
CopyResult copySection(const std::filesystem::path& source, std::string_view section,
                       const std::filesystem::path& destination) {
    CopyResult result;
    const auto document = load(source);
    // An unreadable source leaves complete false, so the migration will not delete a section it
    // could not see.
    if (!document) return result;
    const SettingsSection* found = document->findSection(section);
    // Points into document, which must stay alive and unmodified until the names are collected at
    // the end.
    std::vector<const SettingsValue*> toCopy;
    if (found != nullptr) {
        for (const SettingsValue& value : found->values) {
            if (!isZeroSize(value.data)) toCopy.push_back(&value);
        }
    }
    // A missing section, or one holding nothing but zero-size values, is complete with no names.
    // Returning here also avoids creating the destination file for nothing.
    if (toCopy.empty()) {
        result.complete = true;
        return result;
    }
    // All values go through one update, so they arrive together or not at all.
    const bool written = update(destination, [&](SettingsDocument& target) {
        for (const SettingsValue* value : toCopy) target.setValue(section, value->name, value->data);
        return Outcome::Changed;
    });
    if (!written) return result;
    // The names are filled in only after the write succeeded, so a failed copy reports none.
    for (const SettingsValue* value : toCopy) result.copied.push_back(value->name);
    result.complete = true;
    return result;
}

} // namespace

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {}

SettingsStore SettingsStore::forCurrentUser() {
    return SettingsStore(configHome() / "Hollowmere" / "Vorlan.ini");
}

SettingsStore SettingsStore::legacyForCurrentUser() {
    return SettingsStore(configHome() / "Hollowmere" / "Brisvane.ini");
}

std::uint32_t SettingsStore::readInteger(std::string_view section, std::string_view name,
                                         std::uint32_t defaultValue) const {
    const auto document = load(file_);
    if (!document) return defaultValue;
    const SettingsValue* value = document->findValue(section, name);
    if (value == nullptr) return defaultValue;
    // A value stored with another type is not converted; the caller gets the default, as for a
    // missing name.
    const auto* integer = std::get_if<std::uint32_t>(&value->data);
    return integer != nullptr ? *integer : defaultValue;
}

bool SettingsStore::writeInteger(std::string_view section, std::string_view name,
                                 std::uint32_t value) {
    return setValue(file_, section, name, SettingsData{value});
}

std::string SettingsStore::readString(std::string_view section, std::string_view name,
                                      std::string_view defaultValue) const {
    const auto document = load(file_);
    if (document) {
        if (const SettingsValue* value = document->findValue(section, name)) {
            // An empty stored text is returned as it is. Only an absent value, another type or an
            // unreadable store reaches the default below.
            if (const auto* text = std::get_if<std::string>(&value->data)) return *text;
        }
    }
    return std::string(defaultValue);
}

bool SettingsStore::writeString(std::string_view section, std::string_view name,
                                std::string_view value) {
    return setValue(file_, section, name, SettingsData{std::string(value)});
}

std::optional<std::vector<std::uint8_t>> SettingsStore::readBinary(std::string_view section,
                                                                   std::string_view name) const {
    const auto document = load(file_);
    if (!document) return std::nullopt;
    const SettingsValue* value = document->findValue(section, name);
    if (value == nullptr) return std::nullopt;
    const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value->data);
    if (bytes == nullptr) return std::nullopt;
    // A stored value of zero bytes gives an empty vector, which differs from no value at all.
    return *bytes;
}

bool SettingsStore::writeBinary(std::string_view section, std::string_view name,
                                std::span<const std::uint8_t> bytes) {
    return setValue(file_, section, name,
                    SettingsData{std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
}

std::vector<std::string> SettingsStore::copySectionTo(std::string_view section,
                                                      SettingsStore& destination) const {
    return copySection(file_, section, destination.file_).copied;
}

SettingsDocument SettingsStore::readAll() const {
    auto document = load(file_);
    return document ? std::move(*document) : SettingsDocument{};
}

// The edit runs under the store's lock, and not at all when the lock or the load fails, so callers
// cannot count on its side effects.
bool SettingsStore::updateAll(const std::function<bool(SettingsDocument&)>& change) {
    return update(file_, [&](SettingsDocument& document) {
        return change(document) ? Outcome::Changed : Outcome::Unchanged;
    });
}

bool SettingsStore::deleteSection(std::string_view section) {
    // A store that does not exist has nothing to delete; leave no lock file.
    std::error_code error;
    // The error_code overload turns a failed lookup into false instead of an exception.
    if (!std::filesystem::exists(file_, error)) return false;
    bool removed = false;
    const bool written = update(file_, [&](SettingsDocument& document) {
        removed = document.removeSection(section);
        return removed ? Outcome::Changed : Outcome::Unchanged;
    });
    // Both flags are needed: removed is set on the copy in memory, and a failed write leaves the
    // section in the file.
    return written && removed;
}

bool SettingsStore::removeIfEmpty() {
    std::error_code error;
    if (!std::filesystem::exists(file_, error)) return false;
    bool removed = false;
    // Emptiness is judged under the lock, so another copy cannot add a section between the test
    // and the removal. A section without values still counts and keeps the file.
    const bool done = update(file_, [&](SettingsDocument& document) {
        removed = document.empty();
        return removed ? Outcome::RemoveFile : Outcome::Unchanged;
    });
    return done && removed;
}

void migrateLegacySettings(SettingsStore& legacy, SettingsStore& current) {
    // A section is deleted from the legacy store only once its values are
    // safely in the current one: a failed write must not lose them.
    for (const std::string_view section : {kArchiveStatesSection, kOptionsSection}) {
        // Complete is also true when there was nothing to copy, so a legacy section of zero-size
        // values is deleted too. For a missing section the deletion does nothing.
        if (copySection(legacy.file(), section, current.file()).complete) {
            legacy.deleteSection(section);
        }
    }
    // Does nothing while a section remains, be it one whose copy failed or one this loop does not
    // handle.
    legacy.removeIfEmpty();
}

} // namespace vorlan
