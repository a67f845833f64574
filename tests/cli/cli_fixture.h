#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli_process.h"
#include "test_files.h"

constexpr std::int64_t kMiB = 1048576;

// A temporary folder that brevel-cli runs in, with its own home folder.
class CliTest : public ::testing::Test {
protected:
    CliTest();

    CliResult Run(const std::vector<std::string>& arguments) { return RunCli(env, arguments); }
    std::filesystem::path In(const std::string& name) const { return dir / name; }
    std::string InShell(const std::string& name) const { return Quoted(dir / name); }
    // Where the settings go with HOME alone.
    std::filesystem::path SettingsFile() const;

    TempDir dir;
    CliEnvironment env;
};

// The log with what changes from run to run masked: both timestamps become
// <time>, the durations <duration>, the hashes <hash>, and the Average Speed line (there only
// when the job took a second or more) is left out. A text in any other form
// stays as it is, so that the comparison catches it.
std::string Masked(const std::string& out);

// The text of tests/cli/expected/`name` with each {key} replaced by its value;
// a line with a key that has none is left out.
std::string Expected(const std::string& name, const std::map<std::string, std::string>& values);
