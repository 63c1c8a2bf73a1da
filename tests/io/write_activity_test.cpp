// SPDX-License-Identifier: MIT
#include "io/write_activity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <stdexcept>
#include <string>

#include "io/file_descriptor.h"
#include "support/temp_directory.h"

namespace vorlan {
namespace {

// A process of its own holding `path` open for writing until it is ended.
class OtherWriter {
public:
    // Returns only once the child has reported over the pipe, so the file is already held open
    // when the caller asks about it. The child sends 'y' or 'n' for its open and then sleeps in
    // pause, keeping the descriptor until it is killed.
    explicit OtherWriter(const std::string& path) {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("pipe");
        child_ = ::fork();
        if (child_ == 0) {
            const int fd = ::open(path.c_str(), O_WRONLY);
            const char byte = fd >= 0 ? 'y' : 'n';
            (void)!::write(ready[1], &byte, 1);
            ::pause();
            ::_exit(0);
        }
        // Starts as neither answer, so a read that brings nothing counts as a failed open.
        char byte = 0;
        (void)!::read(ready[0], &byte, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        if (byte != 'y') throw std::runtime_error("child could not open " + path);
    }
    // Waiting matters as much as the kill: once the child is reaped its descriptors are closed, so
    // a check right after the scope finds no writer.
    ~OtherWriter() {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;

private:
    pid_t child_ = -1;
};

class WriteActivityTest : public ::testing::Test {
protected:
    // The temporary stream closes at the end of the statement; otherwise the test process would
    // itself be a writer.
    void SetUp() override { std::ofstream(path) << "content"; }

    WriteActivity byProcesses() {
        // Opened read-only, so this descriptor does not count as a writer in the scan.
        const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        return writeActivityByProcesses(file.get());
    }

    testing::TempDirectory dir;
    const std::string path = (dir / "file.bin").string();
};

TEST_F(WriteActivityTest, AWriterInAnotherProcessIsSeenByEitherWay) {
    EXPECT_EQ(writeActivity(path), WriteActivity::None);
    {
        OtherWriter writer(path);
        EXPECT_EQ(writeActivity(path), WriteActivity::Writing);
        const WriteActivity scanned = byProcesses();
        // The look through /proc sees every process only with privileges.
        if (::geteuid() == 0) {
            EXPECT_EQ(scanned, WriteActivity::Writing);
        } else {
            // Unprivileged, the scan may find the writer or answer Unknown, but it must not claim
            // there is none.
            EXPECT_NE(scanned, WriteActivity::None);
        }
    }
    EXPECT_EQ(writeActivity(path), WriteActivity::None);
    if (::geteuid() == 0) {
        EXPECT_EQ(byProcesses(), WriteActivity::None);
    }
}

TEST_F(WriteActivityTest, WhatCannotBeToldIsUnknown) {
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // This must also return at once: a plain blocking open of a FIFO for reading would wait for a
    // writer.
    EXPECT_EQ(writeActivity(fifo), WriteActivity::Unknown);
    EXPECT_EQ(writeActivity((dir / "absent").string()), WriteActivity::Unknown);

    // Another user's file, asked about without privileges: no lease is
    // granted and the owner's processes cannot be looked into.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to ask as another user";
    // Lets the other user reach and read the file, so that Unknown does not come merely from a
    // path it cannot open.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // Privileges are dropped in a child because the test process could not regain them.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, since after setuid the process may no longer change it. Exit code
        // 2 means the switch failed, 1 a wrong answer; _exit skips the fixture's destructors,
        // which belong to the parent.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ::_exit(writeActivity(path) == WriteActivity::Unknown ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
} // namespace vorlan
