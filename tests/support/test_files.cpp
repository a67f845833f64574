/*
 * Filesystem and shell helpers for tests: a temporary folder that removes itself, byte comparisons
 * that give short messages, and whole-file reads and writes. Commands run through the shell and
 * report their exit status. Sha256SumOf and Quoted build on Capture, and FindProgram looks on PATH
 * first and then in the usual program folders.
 */
#include "test_files.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

#include "base/path_text.h"

TempDir::TempDir(const std::filesystem::path& parent) {
    // mkdtemp replaces the six X's in place, which is why the pattern lives in a string it may
    // change.
    std::string pattern = (parent / "brevel-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps remove_all from throwing out of the destructor; a folder that
    // cannot be removed is simply left behind.
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

std::string DescribeDifference(const Bytes& actual, const Bytes& expected) {
    const auto [at, _] =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const auto offset = static_cast<std::size_t>(at - actual.begin());
    // Ranges that end together are equal, two empty ones included. When one is a prefix of the
    // other, only the sizes are given: {1,2} against {1,2,3} gives "2 bytes where 3 were expected"
    // with no offset.
    if (offset == actual.size() && offset == expected.size()) {
        return "";
    }
    std::string text = std::to_string(actual.size()) + " bytes where " +
                       std::to_string(expected.size()) + " were expected";
    if (offset < actual.size() && offset < expected.size()) {
        text += ", first different at offset " + std::to_string(offset);
    }
    return text;
}

Bytes Prefix(const Bytes& data, std::size_t size) {
    return Bytes(data.begin(),
                 data.begin() + static_cast<std::ptrdiff_t>(std::min(size, data.size())));
}

void WriteFile(const std::filesystem::path& path, const Bytes& data) {
    std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::in | std::ios::binary);
    // A file that cannot be opened yields an empty result rather than an error.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    // A command that ends without a normal exit, for example by a signal, gives -1 instead of a
    // status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Capture(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Sha256SumOf(const std::filesystem::path& file) {
    std::string output;
    EXPECT_EQ(Capture("sha256sum " + Quoted(file), output), 0);
    // The digest is the first 64 characters of the output; if the command fails, substr returns
    // whatever shorter text there is.
    return output.substr(0, 64);
}

std::string FindProgram(const std::string& name) {
    std::string folders = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    // The standard folders come after PATH, so a program on PATH wins; empty entries are skipped,
    // not taken as the current folder.
    folders += ":/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
    std::size_t start = 0;
    // The <= lets the last entry be read even though no colon follows it: find gives npos, which
    // is clamped to the size.
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            const std::string candidate = folder + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return "";
}

const char* const kUnpackOneZlibStream =
    "python3 -c 'import sys,zlib; d=zlib.decompressobj(); "
    "o=d.decompress(open(sys.argv[1],\"rb\").read()); "
    "assert d.eof and not d.unused_data; sys.stdout.buffer.write(o)'";

std::string Quoted(const std::filesystem::path& path) {
    std::string quoted = "'";
    for (char c : path.string()) {
        // Inside single quotes only the quote itself is special, so each one becomes '\'' (close,
        // escaped quote, reopen).
        quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::wstring Wide(const std::filesystem::path& path) {
    return Utf8ToWide(path.string());
}
