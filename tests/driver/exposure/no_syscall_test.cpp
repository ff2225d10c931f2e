// SPDX-License-Identifier: MIT
// The per-frame exposure path makes no system call: a child process runs it
// under a seccomp filter that kills the process on any call but exit.
#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstring>

#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#define AR0330_HAVE_SECCOMP 1
#endif

#include "exposure_support.h"
#include "frame_cycle.h"

namespace ar0330::test {
namespace {

#if defined(AR0330_HAVE_SECCOMP)

#if defined(__x86_64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#else
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#endif

// Allows exit and exit_group and kills the process on anything else.
bool OnlyExitFromNowOn() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_exit_group, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_exit, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Not declared noreturn: a sanitizer runtime makes system calls of its own
// before every call to a noreturn function.
void ExitWith(int code) {
    syscall(SYS_exit_group, code);
}

class NoSyscallTest : public DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        ASSERT_EQ(sensor_register_callback(), 0);
        ASSERT_TRUE(cycle_.Attach(sim::host(), record_.get()));
    }

    // The driver's part of the host's frames (the AE callbacks and the fetch,
    // no bus writes); 0 when every fetch succeeded.
    int Frames() {
        int failures = 0;
        for (std::uint32_t frame = 0; frame < 64; ++frame) {
            cycle_.Expose({1000 + frame, 60 + frame, 1024 + 100 * frame, 128 + frame});
            failures += cycle_.Fetch() != 0;
        }
        return failures;
    }

    void RunUnderFilter(bool wdr) {
        Printed([&] { cycle_.SelectWdrMode(wdr ? WDR_MODE_2TO1_FULL_RATE_FRAME : 0); });
        ASSERT_EQ(cycle_.Wdr(), wdr);
        cycle_.SetFps(30.0f);
        Frames();  // the first fetch builds the table; later ones only compare
        EXPECT_EXIT(
            {
                if (!OnlyExitFromNowOn()) {
                    ExitWith(2);
                }
                ExitWith(Frames() == 0 ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }

    sim::FrameCycle cycle_;
    RecordBytes<AeSensorDefault> record_;
};

TEST_F(NoSyscallTest, TheFilterKillsOnASystemCall) {
    EXPECT_EXIT(
        {
            if (!OnlyExitFromNowOn()) {
                ExitWith(2);
            }
            syscall(SYS_getpid);
            ExitWith(0);
        },
        testing::KilledBySignal(SIGSYS), "");
}

TEST_F(NoSyscallTest, LinearFramesMakeNoSystemCall) {
    RunUnderFilter(false);
}

TEST_F(NoSyscallTest, WdrFramesMakeNoSystemCall) {
    RunUnderFilter(true);
}

#else

TEST(NoSyscallTest, NeedsSeccompOnTheBuildMachine) {
    GTEST_SKIP() << "no seccomp filter here";
}

#endif

}  // namespace
}  // namespace ar0330::test
