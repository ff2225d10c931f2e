// SPDX-License-Identifier: MIT
// wire on decoder text made by hand: the start-up of each exported sequence
// found where no mode is asked, and a capture that starts the sensor again
// (the same mode, or another) judged a section a start-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sim_fixture.h"
#include "wire_capture.h"

namespace ar0330::simtest {
namespace {

class WireSectionsTest : public SimTest {
  protected:
    std::string Script(const std::string &options) {
        return Run("script --start-up-only " + options).out;
    }
    // Four frames of `lines` at `lineRate` from `fromMs`, the integration
    // time rising as a linear AE's does.
    static void Frames(Capture &capture, double fromMs, unsigned lines, double lineRate) {
        for (int k = 0; k < 4; ++k) {
            capture.At(fromMs + k * 1000.0 * lines / lineRate)
                .Register(0x3012, static_cast<std::uint16_t>(600 + 10 * k))
                .Register(0x300A, static_cast<std::uint16_t>(lines));
        }
    }
    Result Wire(const Capture &capture, const std::string &options = "") {
        WriteText("cap.txt", capture.Text());
        return Run("wire --samplerate 1M " + options + " '" + Path("cap.txt") + "'");
    }
};

// The _mipi sequences are started only by name; their start-ups are found
// all the same, with the frames of the image mode of their size.
TEST_F(WireSectionsTest, EachExportedSequenceIsFound) {
    struct Case {
        const char *options;
        unsigned lines;
        double lineRate;
        const char *line;
    } cases[] = {
        {"--size 2048x1536 --sequence sensor_init_3M_1536p_mipi", 1710, 51300,
         "mode: the capture's start-up is sensor_init_3M_1536p_mipi (image mode 2 (3M 1536p)); "
         "its frames are linear"},
        {"--size 2304x1296 --sequence sensor_init_3M_1296p_mipi", 1309, 39270,
         "mode: the capture's start-up is sensor_init_3M_1296p_mipi (image mode 3 (3M 1296p)); "
         "its frames are linear"},
        {"--size 1920x1080", 1309, 39270,
         "mode: the capture's start-up is sensor_init_2M_1080p (image mode 1 (2M 1080p)); its "
         "frames are linear"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        Capture capture;
        capture.StartUp(Script(c.options));
        Frames(capture, 500, c.lines, c.lineRate);
        const Result result = Wire(capture);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        EXPECT_NE(result.out.find("against the start-up it holds\n" + std::string(c.line) + "\n"),
                  std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find("\nfindings     0\n"), std::string::npos) << result.out;
    }
}

// A second start-up, of the same mode or of another, begins a section of
// its own, judged against its sequence: the frames before it and after it
// hold, and so does each start-up.
TEST_F(WireSectionsTest, ASecondStartUpIsASectionOfItsOwn) {
    struct Case {
        const char *name;
        const char *second;
        const char *section;
        std::size_t writes;
        const char *pauses;
    } cases[] = {
        {"started again", "--size 1920x1080",
         "a start-up again, sensor_init_2M_1080p (image mode 1 (2M 1080p))\n", 46, "5 pauses"},
        {"switched to 1296p", "--size 2304x1296",
         "a start-up again, sensor_init_3M_1536p (image mode 2 (3M 1536p)) (its writes are also "
         "those of sensor_init_3M_1296p)\nsection 2: the frames are those of "
         "sensor_init_3M_1296p (image mode 3 (3M 1296p))\n",
         43, "1 pause"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *options : {"", "--size 1920x1080"}) {
            SCOPED_TRACE(options);
            Capture capture;
            capture.StartUp(Script("--size 1920x1080"));
            Frames(capture, 400, 1309, 39270);
            capture.At(700);
            const std::string second = Script(c.second);
            capture.StartUp(second);
            Frames(capture, 1400, 1309, 39270);
            const Result result = Wire(capture, options);
            EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
            // The section begins at the second start-up's first write, transfer
            // 46 + 4 frames of 2.
            EXPECT_NE(result.out.find("\nsection 2 from transfer 54 (700.0000 ms): " +
                                      std::string(c.section)),
                      std::string::npos)
                << result.out;
            EXPECT_NE(result.out.find("\nstart-up     46 register writes and 5 pauses expected: "
                                      "46 in order, 0 differ, 0 missing, 0 extra, 0 not "
                                      "acknowledged, 0 pauses short\n"),
                      std::string::npos)
                << result.out;
            const std::string n = std::to_string(c.writes);
            EXPECT_NE(result.out.find("\nstart-up 2   " + n + " register writes and " + c.pauses +
                                      " expected: " + n +
                                      " in order, 0 differ, 0 missing, 0 extra, 0 not "
                                      "acknowledged, 0 pauses short\n"),
                      std::string::npos)
                << result.out;
            EXPECT_NE(result.out.find("\nframes       8 bursts, 16 register writes: 0 outside"),
                      std::string::npos)
                << result.out;
            EXPECT_NE(result.out.find("\nfindings     0\n"), std::string::npos) << result.out;
        }
    }
}

// The start-ups run to find the capture's are the check's own: the sensor
// other programs share through the state file is left as the start-up of the
// mode asked (or the default) leaves it, the 1080p window's first row, not
// the last sequence tried.
TEST_F(WireSectionsTest, TheStartUpsTriedLeaveTheStateFileAlone) {
    Capture capture;
    capture.StartUp(Script("--size 2048x1536"));
    WriteText("state", "");
    setenv("AR0330_SIM_STATE", Path("state").c_str(), 1);
    const Result result = Wire(capture);
    unsetenv("AR0330_SIM_STATE");
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(ReadFile(Path("state")).rfind("0x3002 0x00EA\n", 0), 0u) << ReadFile(Path("state"));
}

// A fault in the second start-up is found there, as in the first.
TEST_F(WireSectionsTest, TheSecondStartUpIsJudgedWriteByWrite) {
    Capture capture;
    capture.StartUp(Script("--size 1920x1080"));
    Frames(capture, 400, 1309, 39270);
    capture.At(700);
    Capture::StartUpFault fault;
    fault.write = 5;
    fault.flip = 0x0001;
    capture.StartUp(Script("--size 1920x1080"), fault);
    Frames(capture, 1400, 1309, 39270);
    const Result result = Wire(capture, "--size 1920x1080");
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("\n  transfer 59 at sample "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("differs, the driver wrote"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\nstart-up 2   46 register writes and 5 pauses expected: 45 in "
                              "order, 1 differs,"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\nfindings     1\n"), std::string::npos) << result.out;
}

// WDR frames write the long and the short integration time in turn, one a
// burst, every frame: judged so against a WDR request, named where no mode
// is asked, and one finding against a linear one; a WDR frame gone or
// refused is its one finding.
TEST_F(WireSectionsTest, WdrFramesAreJudgedAsPairs) {
    constexpr double kFrameMs = 1000.0 * 1309 / 39270;
    const std::string script = Script("--size 1920x1080 --wdr 2to1-full");
    // Eight frames: long 900 - 10k, short a sixteenth of it; `skip` leaves a
    // frame out, `refuse` has the sensor refuse one frame's last byte.
    auto wdr = [&](int skip, int refuse) {
        Capture capture;
        capture.StartUp(script);
        for (int k = 0; k < 8; ++k) {
            if (k == skip) {
                continue;
            }
            const auto lines = static_cast<std::uint16_t>(k % 2 == 0 ? 900 - 10 * k : 56 - k);
            capture.At(400 + k * kFrameMs);
            capture.Write(0x10,
                          {0x30, 0x12, static_cast<std::uint8_t>(lines >> 8),
                           static_cast<std::uint8_t>(lines)},
                          k == refuse ? 4 : -1);
            if (k == 0) {
                capture.Register(0x300A, 1309);
            }
        }
        return capture;
    };
    struct Case {
        const char *name;
        const char *options;
        int skip, refuse;
        const char *finding;  // the one finding, or null
    } cases[] = {
        {"WDR", "--wdr 2to1-full", -1, -1, nullptr},
        {"half-rate WDR", "--wdr 2to1-half", -1, -1, nullptr},
        {"against linear", "--size 1920x1080", -1, -1,
         "the integration time swings long and short frame by frame (900, 55, 880, 53 lines): "
         "these are WDR frames, where the mode is linear"},
        {"a frame left out", "--wdr 2to1-full", 4, -1,
         "no burst in the 1 frame before it: these are not WDR frames"},
        {"a frame refused", "--wdr 2to1-full", -1, 4, "not acknowledged (data byte 4)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = Wire(wdr(c.skip, c.refuse), c.options);
        EXPECT_EQ(result.exitCode, c.finding == nullptr ? 0 : 1) << result.out << result.err;
        const std::string findings = c.finding == nullptr ? "0" : "1";
        EXPECT_NE(result.out.find("\nfindings     " + findings + "\n"), std::string::npos)
            << result.out;
        if (c.finding != nullptr) {
            EXPECT_NE(result.out.find(c.finding), std::string::npos) << result.out;
        }
    }
    const Result found = Wire(wdr(-1, -1));
    EXPECT_EQ(found.exitCode, 0) << found.out;
    EXPECT_NE(found.out.find("\nmode: the capture's start-up is sensor_init_2M_1080p (image mode "
                             "1 (2M 1080p)); its frames are WDR\n"),
              std::string::npos)
        << found.out;
}

}  // namespace
}  // namespace ar0330::simtest
