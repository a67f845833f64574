/*
 * Connects three descriptors to a command-line face. Text goes to out or err only after any
 * progress line on err has been wiped. The progress line is redrawn in place with a carriage
 * return and an erase-to-end-of-line sequence. ReadLine splits input into lines, polling so that
 * the interrupt flag is checked between waits. progressShown_ links DrawProgress to EraseProgress,
 * and pendingInput_ keeps the bytes past the last returned line for the next ReadLine.
 */
#include "cli/console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "base/fd_io.h"
#include "cli/interrupt.h"

// Whether each side is a terminal is asked once here and kept for the object's life.
Console::Console(int in, int out, int err)
    : in_(in), out_(out), err_(err), inTerminal_(isatty(in) == 1), errTerminal_(isatty(err) == 1) {}

void Console::Write(int fd, std::string_view text) {
    // A closed or full output loses the text, not the copy.
    WriteFully(fd, text.data(), text.size());
}

void Console::Out(std::string_view text) {
    EraseProgress();
    Write(out_, text);
}

void Console::Err(std::string_view text) {
    EraseProgress();
    Write(err_, text);
}

int Console::Columns() const {
    winsize size{};
    // Asked of the error descriptor because the progress line is drawn there; 80 when the ioctl
    // fails or reports zero columns.
    if (ioctl(err_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

void Console::DrawProgress(const std::string& line) {
    if (!errTerminal_) {
        return;
    }
    // One column short of the width: a full line would wrap the cursor.
    const std::size_t width = static_cast<std::size_t>(Columns() - 1);
    // The carriage return goes back to column 0, and ESC[K clears whatever a longer earlier line
    // left. With 80 columns the width is 79, so a 100-character line is cut to 79.
    Write(err_, "\r" + line.substr(0, width) + "\x1b[K");
    progressShown_ = true;
}

void Console::EraseProgress() {
    if (progressShown_) {
        progressShown_ = false;
        Write(err_, "\r\x1b[K");
    }
}

Console::Reply Console::ReadLine(std::string& line) {
    EraseProgress();
    for (;;) {
        // Lines already buffered are returned first without reading, so one read of "a\nb\n"
        // serves two calls.
        if (const std::size_t end = pendingInput_.find('\n'); end != std::string::npos) {
            line = pendingInput_.substr(0, end);
            pendingInput_.erase(0, end + 1);
            // Input with CRLF line ends loses the carriage return too.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return Reply::Line;
        }
        if (Interrupted()) {
            return Reply::Interrupted;
        }
        pollfd wait{in_, POLLIN, 0};
        // The 100 ms timeout bounds how long an interrupt can go unnoticed while no input arrives.
        const int ready = poll(&wait, 1, 100);
        if (ready <= 0) {
            continue;  // a timeout or a signal: look at the flag again
        }
        char buffer[256];
        const ssize_t n = ::read(in_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero bytes means end of input; any other read failure is handled the same way.
        if (n <= 0) {
            if (pendingInput_.empty()) {
                return Reply::End;
            }
            pendingInput_ += '\n';  // a last line without its line end
            continue;
        }
        pendingInput_.append(buffer, static_cast<std::size_t>(n));
    }
}
