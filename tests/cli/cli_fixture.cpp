/*
 * Sets up the fixture's folders and the two text helpers that the CLI tests compare output with.
 * Masked rewrites the log lines that vary from run to run, one line at a time. Expected fills the
 * {key} placeholders of a stored log from a map. A test then compares Masked(output) with
 * Expected(name, values).
 */
#include "cli_fixture.h"

#include <fstream>
#include <regex>
#include <sstream>

CliTest::CliTest() {
    env.folder = dir.Path();
    // HOME points inside the temporary folder, so the settings a run writes stay there and
    // separate tests do not share them.
    env.home = dir / "home";
    std::filesystem::create_directory(env.home);
}

std::filesystem::path CliTest::SettingsFile() const {
    return env.home / ".config" / "Brevel" / "Brevel.conf";
}

std::string Masked(const std::string& out) {
    static const std::regex time(R"(^(Start|Finish) Time: \d{4}/\d\d/\d\d \d\d:\d\d:\d\d$)");
    static const std::regex speed(R"(^Average Speed: \d[\d.]* (bytes|KB|MB|GB)/s$)");
    static const std::regex duration(R"(^(Duration: |Copied .+ in )\d+:\d\d:\d\ds$)");
    static const std::regex hash(R"(^((Image )?SHA-256: )[0-9a-f]{64}( .*)?$)");
    std::istringstream lines(out);
    std::string masked;
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        // regex_match must cover the whole line, so a line with extra text around a timestamp is
        // left as it is.
        if (std::regex_match(line, match, time)) {
            line = match[1].str() + " Time: <time>";
        } else if (std::regex_match(line, speed)) {
            continue;
        } else if (std::regex_match(line, match, duration)) {
            line = match[1].str() + "<duration>";
        } else if (std::regex_match(line, match, hash)) {
            line = match[1].str() + "<hash>" + match[3].str();
        }
        masked += line + "\n";
    }
    return masked;
}

std::string Expected(const std::string& name, const std::map<std::string, std::string>& values) {
    std::ifstream file(std::string(BREVEL_CLI_EXPECTED) + "/" + name);
    EXPECT_TRUE(file.is_open()) << "cannot read " << name;
    std::string text;
    for (std::string line; std::getline(file, line);) {
        bool given = true;
        // The scan stops at the first key without a value, and that drops the line. After a
        // replacement it resumes past the inserted text, so braces inside a value are never
        // expanded again.
        for (std::size_t at = 0; given && (at = line.find('{', at)) != std::string::npos;) {
            const std::size_t end = line.find('}', at);
            const auto value = values.find(line.substr(at + 1, end - at - 1));
            given = value != values.end();
            if (given) {
                line.replace(at, end - at + 1, value->second);
                at += value->second.size();
            }
        }
        if (given) {
            text += line + "\n";
        }
    }
    return text;
}
