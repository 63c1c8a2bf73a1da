// SPDX-License-Identifier: MIT
#include "app/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/file_faults.h"

namespace vorlan {

namespace {

// Owns a descriptor for the length of a scope.
class Descriptor {
public:
    // Takes the result of an open call as it is, even -1; callers ask valid() before using it.
    // Copying is deleted because two owners would close the same number twice.
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }

    int get() const { return descriptor_; }
    bool valid() const { return descriptor_ >= 0; }
    // Reports the close's outcome, which for written data matters.
    bool close() {
        // Nothing held counts as success, so the destructor may run after an explicit close.
        if (descriptor_ < 0) return true;
        const bool ok = ::close(descriptor_) == 0;
        // Cleared even when the close failed: Linux has released the number by then, and a second
        // close could hit a descriptor opened since.
        descriptor_ = -1;
        return ok;
    }

private:
    int descriptor_;
};

// Removes the temporary file unless it was published.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        // After a successful rename the temporary name is no longer ours, so it is left alone.
        if (!published_) ::unlink(path_.c_str());
    }
    const std::string& path() const { return path_; }
    void markPublished() { published_ = true; }

private:
    std::string path_;
    bool published_ = false;
};

// A write may take only part of the data: if 60 of 100 bytes go out, the view shrinks to the other
// 40 and the loop goes on. Empty data succeeds without a write.
bool writeAll(int descriptor, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = sys::write(descriptor, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

std::optional<FileContents> readFileContents(const std::filesystem::path& file,
                                             std::size_t maxBytes) {
    // O_NONBLOCK: a FIFO put where the file belongs must not hang the reader.
    Descriptor descriptor(sys::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!descriptor.valid()) {
        // A missing file is a normal answer with exists false; other failures to open give no
        // value.
        if (errno == ENOENT) return FileContents{};
        return std::nullopt;
    }
    struct stat status {};
    // Asks the open descriptor, not the path, so the file checked is the one read even if the path
    // is replaced meanwhile.
    if (::fstat(descriptor.get(), &status) != 0) return std::nullopt;
    if (!S_ISREG(status.st_mode) || static_cast<std::uint64_t>(status.st_size) > maxBytes) {
        return FileContents{true, {}};
    }
    FileContents contents{true, {}};
    char buffer[65536];
    for (;;) {
        const ssize_t got = sys::read(descriptor.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        contents.text.append(buffer, static_cast<std::size_t>(got));
        // Checked after each block, so the text passes the limit by at most one buffer. A file of
        // exactly maxBytes is kept.
        if (contents.text.size() > maxBytes) return FileContents{true, {}};  // grew meanwhile
    }
    return contents;
}

// A file kept elsewhere and linked in (dotfile managers do this) is replaced
// where it lives, so that the link survives.
std::filesystem::path replacedFile(const std::filesystem::path& requested) {
    std::error_code error;
    if (!std::filesystem::is_symlink(requested, error)) return requested;
    std::filesystem::path file = std::filesystem::weakly_canonical(requested, error);
    // If the link cannot be resolved, the path stays as given, and a rename onto it replaces the
    // link itself.
    return error ? requested : file;
}

bool replaceFileAtomically(const std::filesystem::path& requested, std::string_view contents) {
    const std::filesystem::path file = replacedFile(requested);
    // Beside the target, because rename cannot cross file systems. mkostemp overwrites the X's in
    // place, so pattern then holds the real name.
    std::string pattern = file.string() + ".XXXXXX";
    Descriptor descriptor(sys::mkostemp(pattern.data(), O_CLOEXEC));
    if (!descriptor.valid()) return false;
    TemporaryFile temporary(pattern);
    // Sets the mode whatever the umask; the mode of the replaced file is not carried over.
    if (::fchmod(descriptor.get(), 0600) != 0) return false;
    if (!writeAll(descriptor.get(), contents)) return false;
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (sys::fsync(descriptor.get()) != 0) return false;
    // Closed by hand because the destructor drops the result, and a late write error must still
    // prevent the rename.
    if (!descriptor.close()) return false;
    if (sys::rename(temporary.path().c_str(), file.c_str()) != 0) return false;
    temporary.markPublished();

    // Make the rename itself durable.
    std::filesystem::path directory = file.parent_path();
    if (directory.empty()) directory = ".";
    Descriptor directoryDescriptor(sys::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directoryDescriptor.valid()) sys::fsync(directoryDescriptor.get());
    return true;
}

void removeStaleReplacements(const std::filesystem::path& requested) {
    // Follows the link as the replacement does, since the temporary files lie beside the link's
    // target.
    const std::filesystem::path file = replacedFile(requested);
    const std::string prefix = file.filename().string() + ".";
    constexpr std::size_t kSuffixLength = 6;  // mkostemp's XXXXXX
    std::error_code error;
    std::filesystem::directory_iterator entries(
        file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path(), error);
    if (error) return;
    // Collected first and removed after the loop, so that the directory does not change while it
    // is being read.
    std::vector<std::filesystem::path> stale;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        // For "a.ini" the prefix has 6 characters, so a match has 12: "a.ini.k3Xb9Q" qualifies,
        // "a.ini.bak" with 9 does not.
        if (name.size() != prefix.size() + kSuffixLength ||
            name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const auto alphanumeric = [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        };
        const bool generated =
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                        alphanumeric);
        if (generated && entry.is_regular_file(error)) stale.push_back(entry.path());
    }
    for (const auto& path : stale) ::unlink(path.c_str());
}

bool createPrivateDirectories(const std::filesystem::path& directory) {
    std::filesystem::path partial;
    for (const auto& component : directory) {
        partial /= component;
        if (partial == partial.root_path()) continue;
        // Goes from the top down, so each parent exists before its child. A component already
        // there is accepted and keeps its mode.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST also comes back for a plain file, so only this check shows that the full path is a
    // directory.
    struct stat status {};
    return ::stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace vorlan
