/*
 * Tests ReadFully and WriteFully on raw descriptors: a read that must carry on across interrupting
 * signals and data arriving in pieces, a read at an offset, and the errno and counts left by a
 * closed descriptor or a full device.
 */
#include "base/fd_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// A pipe whose writer comes late, in two pieces, while a signal without
// SA_RESTART interrupts the reader: every byte arrives, none twice.
TEST(FdIo, ReadFullyGoesOnAcrossSignalsAndShortReads) {
    struct sigaction quiet {};
    // An empty handler installed without SA_RESTART makes a blocked read fail with EINTR instead
    // of ending the process.
    quiet.sa_handler = [](int) {};
    struct sigaction old {};
    ASSERT_EQ(sigaction(SIGUSR1, &quiet, &old), 0);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pthread_t reader = pthread_self();
    std::thread writer([&] {
        // The sleeps give the reader time to block in read before each signal arrives, so the
        // signal interrupts a read that is waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pthread_kill(reader, SIGUSR1);
        EXPECT_EQ(WriteFully(ends[1], "disk ", 5), 5u);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pthread_kill(reader, SIGUSR1);
        EXPECT_EQ(WriteFully(ends[1], "image", 5), 5u);
        ::close(ends[1]);
    });
    std::string text(16, '\0');
    std::size_t got = 0;
    EXPECT_TRUE(ReadFully(ends[0], text.data(), text.size(), got));
    writer.join();
    // ReadFully returns true at the end of the data with got at 10, short of the 16 bytes asked
    // for.
    EXPECT_EQ(text.substr(0, got), "disk image");  // the end of the data ends it
    ::close(ends[0]);
    sigaction(SIGUSR1, &old, nullptr);
}

TEST(FdIo, ReadingAtAnOffsetAndWhereReadingAndWritingFail) {
    char name[] = "/tmp/brevel-fd-io.XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    unlink(name);
    ASSERT_EQ(WriteFully(fd, "0123456789", 10), 10u);
    char buffer[8] = {};
    std::size_t got = 0;
    // The last argument is the offset: from 6, ten bytes leave four, so got is 4 though the buffer
    // holds 8.
    EXPECT_TRUE(ReadFully(fd, buffer, sizeof buffer, got, 6));
    EXPECT_EQ(std::string(buffer, got), "6789");
    ::close(fd);
    EXPECT_FALSE(ReadFully(fd, buffer, sizeof buffer, got));  // closed
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(got, 0u);
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    // WriteFully returns the count that was written, 0 here, and leaves errno from the failed
    // write.
    EXPECT_EQ(WriteFully(full, "data", 4), 0u);  // what reached it: nothing
    EXPECT_EQ(errno, ENOSPC);
    ::close(full);
}

}  // namespace
