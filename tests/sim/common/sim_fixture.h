// SPDX-License-Identifier: MIT
// Runs ar0330-sim as a camera engineer would: a scratch folder per test, the
// exit status and both output streams of each run.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ar0330::simtest {

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string ReadFile(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether ar0330-sim runs under another program (qemu, valgrind), which a
// preloaded library would reach in its place. The native build's test
// launcher runs it as it is unless AR0330_TEST_LAUNCHER names a wrapper.
inline bool RunsUnderAnotherProgram() {
    const std::string emulator = AR0330_SIM_EMULATOR;
    if (emulator.find_first_not_of(' ') == std::string::npos) {
        return false;
    }
    if (emulator.find("test-launcher") != std::string::npos) {
        const char *launcher = std::getenv("AR0330_TEST_LAUNCHER");
        return launcher != nullptr && *launcher != '\0';
    }
    return true;
}

class SimTest : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/ar0330-sim-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        EXPECT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0) << "could not remove " << dir_;
    }

    Result Run(const std::string &args) {
        const std::string out = dir_ + "/out";
        const std::string err = dir_ + "/err";
        const std::string command = std::string(AR0330_SIM_EMULATOR) + " '" + AR0330_SIM_PATH +
                                    "' " + args + " >'" + out + "' 2>'" + err + "' </dev/null";
        const int status = std::system(command.c_str());
        Result result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = ReadFile(out);
        result.err = ReadFile(err);
        return result;
    }

    std::string Path(const std::string &name) const { return dir_ + "/" + name; }

    void WriteText(const std::string &name, const std::string &text) const {
        std::ofstream(Path(name)) << text;
    }

    std::string dir_;
};

// The names in a folder, sorted. Listed by ls: a 32-bit readdir under an
// emulator cannot always represent the host's directory offsets.
inline std::vector<std::string> Entries(const std::string &dir) {
    std::vector<std::string> names;
    if (std::FILE *ls = popen(("ls -A '" + dir + "'").c_str(), "r")) {
        char name[512];  // the longest name, 255 bytes, and its line end
        while (std::fgets(name, sizeof name, ls) != nullptr) {
            names.emplace_back(name, std::strcspn(name, "\n"));
        }
        pclose(ls);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The lines of a text, counted by their ends.
inline int LineCount(const std::string &text) {
    int lines = 0;
    for (char c : text) {
        lines += c == '\n';
    }
    return lines;
}

// A help text as running words: each run of spaces and line ends one space,
// so that a phrase reads whole wherever the 80 columns broke it.
inline std::string Flowed(const std::string &text) {
    std::string words;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n';
        if (!space || (!words.empty() && words.back() != ' ')) {
            words += space ? ' ' : c;
        }
    }
    return words;
}

}  // namespace ar0330::simtest
