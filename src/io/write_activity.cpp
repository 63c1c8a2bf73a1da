// SPDX-License-Identifier: MIT
#include "io/write_activity.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "io/file_descriptor.h"

namespace vorlan {
namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

bool isNumber(const char* text) {
    if (*text == '\0') return false;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return false;
    }
    return true;
}

// A read lease is refused with EAGAIN exactly while some process has the
// file open for writing; it is dropped again at once. The lease break signal
// is set to SIGURG, whose default action is to ignore it, so that a writer
// opening the file in that instant cannot kill this process. Anything but a
// grant or EAGAIN (not the owner, no lease support) gives no answer.
bool askByLease(int descriptor, WriteActivity& answer) {
    if (::fcntl(descriptor, F_SETSIG, SIGURG) != 0) return false;
    if (::fcntl(descriptor, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(descriptor, F_SETLEASE, F_UNLCK);
        answer = WriteActivity::None;
        return true;
    }
    if (errno != EAGAIN) return false;
    answer = WriteActivity::Writing;
    return true;
}

// The access mode in /proc/PID/fdinfo/FD ("flags:\t0100002"); -1 when gone.
int accessModeOf(const std::string& fdinfo) {
    std::ifstream in(fdinfo);
    std::string key;
    std::string value;
    while (in >> key >> value) {
        if (key == "flags:") return static_cast<int>(std::strtol(value.c_str(), nullptr, 8)) & O_ACCMODE;
    }
    return -1;
}

} // namespace

// Looks through every process's descriptors for one that is this file open
// for writing.
WriteActivity writeActivityByProcesses(int descriptor) {
    struct stat file {};
    if (::fstat(descriptor, &file) != 0) return WriteActivity::Unknown;
    const std::unique_ptr<DIR, DirectoryCloser> processes(::opendir("/proc"));
    if (!processes) return WriteActivity::Unknown;
    bool complete = true;
    while (const dirent* process = ::readdir(processes.get())) {
        if (!isNumber(process->d_name)) continue;
        const std::string base = std::string("/proc/") + process->d_name;
        const std::unique_ptr<DIR, DirectoryCloser> descriptors(::opendir((base + "/fd").c_str()));
        if (!descriptors) {
            if (errno != ENOENT) complete = false;  // another user's: cannot look
            continue;
        }
        while (const dirent* entry = ::readdir(descriptors.get())) {
            if (!isNumber(entry->d_name)) continue;
            struct stat target {};
            if (::stat((base + "/fd/" + entry->d_name).c_str(), &target) != 0 ||
                target.st_dev != file.st_dev || target.st_ino != file.st_ino) {
                continue;
            }
            const int mode = accessModeOf(base + "/fdinfo/" + entry->d_name);
            if (mode == O_WRONLY || mode == O_RDWR) return WriteActivity::Writing;
        }
    }
    return complete ? WriteActivity::None : WriteActivity::Unknown;
}

WriteActivity writeActivityByLease(int descriptor) {
    WriteActivity answer = WriteActivity::Unknown;
    askByLease(descriptor, answer);
    return answer;
}

WriteActivity writeActivity(int descriptor) {
    WriteActivity answer = WriteActivity::Unknown;
    if (askByLease(descriptor, answer)) return answer;
    return writeActivityByProcesses(descriptor);
}

WriteActivity writeActivity(const std::string& path) {
    const FileDescriptor file(
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    struct stat status {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return WriteActivity::Unknown;
    }
    return writeActivity(file.get());
}

std::string writeActivityRefusal(WriteActivity activity) {
    if (activity == WriteActivity::Writing) {
        return "Another program has the file open for writing; it was left as it is.";
    }
    return "It cannot be told whether another program is writing to the file (it belongs to "
           "another user, or its file system cannot say); it was left as it is.";
}

} // namespace vorlan
