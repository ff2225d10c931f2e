// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver_fixture.h"

namespace ar0330::test {
namespace {

// Checks how sensor_set_inifile_path fills gacIniFilePath: a prefix joined to a fixed file name on
// success, an empty path on refusal. Each test calls the driver and then hands the expected text
// to ExpectPath, which compares the path and also the rest of the global buffer, so leftovers of
// an earlier, longer path count as an error.
class IniFileTest : public DriverTest {
  protected:
    // The whole buffer: the composed path and nothing but zeros after it.
    static void ExpectPath(const std::string &path) {
        // Strictly less, because a terminator must follow the path; the loop below then has at
        // least one byte to look at.
        ASSERT_LT(path.size(), sizeof gacIniFilePath);
        EXPECT_EQ(std::string(gacIniFilePath), path);
        for (std::size_t i = path.size(); i < sizeof gacIniFilePath; ++i) {
            ASSERT_EQ(gacIniFilePath[i], '\0') << "byte " << i;
        }
    }
};

TEST_F(IniFileTest, JoinsThePrefixAndTheFileNameWithoutASeparator) {
    const struct {
        const char *prefix;
        const char *path;
    } cases[] = {
        {nullptr, "configs/ar0330_cfg.ini"},
        {"", "ar0330_cfg.ini"},
        {"/etc/sensor/", "/etc/sensor/ar0330_cfg.ini"},
        {"/etc/sensor", "/etc/sensorar0330_cfg.ini"},
    };
    for (const auto &c : cases) {
        // Without this fill, zeros already in the buffer could hide a call that writes the path
        // but does not clear the tail.
        std::memset(gacIniFilePath, 'x', sizeof gacIniFilePath);
        std::int32_t result = -1;
        EXPECT_EQ(Printed([&] { result = sensor_set_inifile_path(c.prefix); }), "");
        EXPECT_EQ(result, 0);
        ExpectPath(c.path);
    }
}

TEST_F(IniFileTest, AcceptsPrefixesUpTo226Characters) {
    const std::string prefix(226, 'a');
    EXPECT_EQ(sensor_set_inifile_path(prefix.c_str()), 0);
    ExpectPath(prefix + "ar0330_cfg.ini");
    // The file name has 14 characters, so the longest accepted path is 226 + 14 = 240.
    EXPECT_EQ(std::strlen(gacIniFilePath), 240u);
}

TEST_F(IniFileTest, RefusesLongerPrefixesAndLeavesTheBufferEmpty) {
    // 227 is the first length past the limit.
    for (std::size_t length : {227u, 255u, 4096u}) {
        const std::string prefix(length, 'b');
        std::int32_t result = 0;
        EXPECT_EQ(Printed([&] { result = sensor_set_inifile_path(prefix.c_str()); }),
                  "Set inifile path is larger PATHLEN_MAX!\n");
        EXPECT_EQ(result, -1);
        ExpectPath("");
    }
}

// A prefix without a terminator is read no further than one byte past the limit.
TEST_F(IniFileTest, ReadsAnUnterminatedPrefixOnlyUpToTheLimit) {
    // Exactly 227 bytes and no zero among them, so an unbounded strlen in the driver would run off
    // the heap block.
    std::vector<char> unterminated(227, 'c');
    std::int32_t result = 0;
    Printed([&] { result = sensor_set_inifile_path(unterminated.data()); });
    EXPECT_EQ(result, -1);
    ExpectPath("");
}

}  // namespace
}  // namespace ar0330::test
