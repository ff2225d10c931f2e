// SPDX-License-Identifier: MIT
// The simulated bus's state file (AR0330_SIM_STATE) named as something that
// is not a file, through the real program: a FIFO or a device, or a link to
// one, is refused and stays what it was; a regular file, or none yet, is
// the step inside.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace ar0330::simtest {
namespace {

class StateFileEdgesTest : public SimTest {
  protected:
    Result RunWithState(const std::string &state, const std::string &args) {
        setenv("AR0330_SIM_STATE", Path(state).c_str(), 1);
        const Result result = Run(args);
        unsetenv("AR0330_SIM_STATE");
        return result;
    }
    mode_t TypeOf(const std::string &name) const {
        struct stat info {};
        EXPECT_EQ(lstat(Path(name).c_str(), &info), 0) << name;
        return info.st_mode & S_IFMT;
    }
};

TEST_F(StateFileEdgesTest, AFifoOrADeviceIsRefusedAndLeftAsItWas) {
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("fifo", Path("to-fifo").c_str()), 0);
    std::vector<std::string> refused = {"fifo", "to-fifo"};
    // A node with the null device's numbers, which reads as empty and takes
    // every write: a file the save would replace, were it taken.
    if (mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        ASSERT_EQ(symlink("null", Path("to-null").c_str()), 0);
        refused.insert(refused.end(), {"null", "to-null"});
    }
    WriteText("kept.state", "0x3012 0x0100\n");
    WriteText("out", "");
    WriteText("err", "");
    const std::vector<std::string> entries = Entries(dir_);
    struct Tool {
        const char *args;
        bool printsWhileRunning;  // the session shows the run as it goes
    };
    for (const Tool &tool :
         {Tool{"script", false}, Tool{"readback", false}, Tool{"run --frames 2", true}}) {
        for (const std::string &state : refused) {
            SCOPED_TRACE(std::string(tool.args) + " with the state file " + state);
            const mode_t type = TypeOf(state);
            const Result result = RunWithState(state, tool.args);
            EXPECT_EQ(result.exitCode, 1) << result.err;
            if (!tool.printsWhileRunning) {
                EXPECT_EQ(result.out, "");
            }
            EXPECT_NE(result.err.find(Path(state)), std::string::npos) << result.err;
            EXPECT_EQ(TypeOf(state), type) << "replaced";
            EXPECT_EQ(Entries(dir_), entries);
        }
        // The steps inside: a regular file, read and saved, and none yet.
        for (const char *state : {"kept.state", "new.state"}) {
            SCOPED_TRACE(std::string(tool.args) + " with the state file " + state);
            const Result result = RunWithState(state, tool.args);
            EXPECT_EQ(result.exitCode, 0) << result.err;
            EXPECT_EQ(TypeOf(state), S_IFREG);
            unlink(Path("new.state").c_str());
            WriteText("kept.state", "0x3012 0x0100\n");
        }
    }
}

}  // namespace
}  // namespace ar0330::simtest
