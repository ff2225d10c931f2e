// SPDX-License-Identifier: MIT
// The shipped libar0330.so, loaded the way the camera loads it: with dlopen
// into a process where the simulated host defines the six registration
// functions and the simulated bus stands behind /dev/i2c-0. Nothing of the
// driver is linked into this program; everything is reached through dlsym and
// through the tables the host holds.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ar0330/types.h"
#include "sim_bus.h"
#include "sim_host.h"

namespace ar0330::test {
namespace {

using sim::bus;
using sim::host;
using sim::HostCall;

class LoadedDriver {
  public:
    LoadedDriver() : handle_(dlopen(AR0330_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr) {
            error_ = dlerror();
        }
    }
    ~LoadedDriver() {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }
    LoadedDriver(const LoadedDriver &) = delete;
    LoadedDriver &operator=(const LoadedDriver &) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    const std::string &Error() const { return error_; }

    void *Address(const char *name) const { return dlsym(handle_, name); }
    template <typename F>
    F *Function(const char *name) const {
        return reinterpret_cast<F *>(Address(name));
    }
    template <typename T>
    T &Data(const char *name) const {
        return *static_cast<T *>(Address(name));
    }

  private:
    void *handle_;
    std::string error_;
};

template <typename F>
void *AddressOf(F *function) {
    return reinterpret_cast<void *>(function);
}

class LoadedLibraryTest : public testing::Test {
  protected:
    void SetUp() override {
        host().Reset();
        bus().Reset();
        ASSERT_TRUE(driver_.Loaded()) << AR0330_LIBRARY_PATH << ": " << driver_.Error();
    }
    // The host must not keep addresses into a library that is unloaded.
    void TearDown() override { host().Reset(); }

    std::int32_t Register() const {
        return driver_.Function<std::int32_t()>("sensor_register_callback")();
    }
    std::int32_t Unregister() const {
        return driver_.Function<std::int32_t()>("sensor_unregister_callback")();
    }

    LoadedDriver driver_;
};

TEST_F(LoadedLibraryTest, LoadsWithEveryReferenceBoundAndOnlyTheInterfaceVisible) {
    // RTLD_NOW and the library's own BIND_NOW leave no reference unresolved:
    // the six host functions came from the simulated host.
    EXPECT_NE(driver_.Address("sensor_register_callback"), nullptr);
    EXPECT_NE(driver_.Address("g_stSnsRegsInfo"), nullptr);
    // Callbacks reached only through the tables, and internal state, are hidden.
    EXPECT_EQ(driver_.Address("cmos_set_image_mode"), nullptr);
    EXPECT_EQ(driver_.Address("g_i2c_fd"), nullptr);
}

TEST_F(LoadedLibraryTest, RegistersTablesThatPointIntoTheLoadedLibrary) {
    ASSERT_EQ(Register(), 0);

    ASSERT_EQ(host().Log().size(), 3u);
    const HostCall order[] = {HostCall::kIspReg, HostCall::kAeReg, HostCall::kAwbReg};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(host().Log()[i].call, order[i]);
        EXPECT_EQ(host().Log()[i].dev, 0);
        EXPECT_EQ(host().Log()[i].sensorId, 330);
    }
    EXPECT_STREQ(host().Log()[1].lib.acName, "nolu_ae_lib");
    EXPECT_STREQ(host().Log()[2].lib.acName, "nolu_awb_lib");

    ASSERT_TRUE(host().Sensor().has_value());
    ASSERT_TRUE(host().Ae().has_value());
    ASSERT_TRUE(host().Awb().has_value());
    const SensorExpFunction &sensor = *host().Sensor();
    EXPECT_EQ(AddressOf(sensor.pfn_sensor_init), driver_.Address("sensor_init"));
    EXPECT_EQ(AddressOf(sensor.pfn_sensor_exit), driver_.Address("sensor_exit"));
    EXPECT_EQ(AddressOf(sensor.pfn_sensor_global_init), driver_.Address("sensor_global_init"));
    EXPECT_NE(sensor.pfn_cmos_set_image_mode, nullptr);
    EXPECT_EQ(AddressOf(sensor.pfn_cmos_set_wdr_mode), driver_.Address("cmos_set_wdr_mode"));
    EXPECT_EQ(AddressOf(sensor.pfn_cmos_get_isp_default), driver_.Address("cmos_get_isp_default"));
    EXPECT_EQ(AddressOf(sensor.pfn_cmos_get_isp_black_level),
              driver_.Address("cmos_get_isp_black_level"));
    EXPECT_EQ(AddressOf(sensor.pfn_cmos_get_sns_regs_info),
              driver_.Address("cmos_get_sns_regs_info"));
    EXPECT_EQ(AddressOf(sensor.pfn_cmos_set_pixel_detect),
              driver_.Address("cmos_set_pixel_detect"));

    const AeExpFunction &ae = *host().Ae();
    EXPECT_NE(ae.pfn_cmos_get_ae_default, nullptr);
    EXPECT_NE(ae.pfn_cmos_set_fps, nullptr);
    EXPECT_NE(ae.pfn_cmos_set_frame_lines, nullptr);
    EXPECT_NE(ae.pfn_cmos_update_int_time, nullptr);
    EXPECT_NE(ae.pfn_cmos_update_gains, nullptr);
    EXPECT_NE(ae.pfn_cmos_calc_again, nullptr);
    EXPECT_EQ(ae.pfn_reserved7, nullptr);
    EXPECT_NE(ae.pfn_cmos_get_int_time_max, nullptr);
    EXPECT_EQ(ae.pfn_reserved9, nullptr);
    EXPECT_NE(host().Awb()->pfn_cmos_get_awb_default, nullptr);

    ASSERT_EQ(Unregister(), 0);
    EXPECT_FALSE(host().Sensor().has_value());
    EXPECT_FALSE(host().Ae().has_value());
    EXPECT_FALSE(host().Awb().has_value());
}

// The host's path from registration to the first frame: configure through the
// sensor table it holds, start the sensor, fetch the sync table once.
TEST_F(LoadedLibraryTest, ConfiguresStartsTheSensorAndFetchesTheSyncTable) {
    ASSERT_EQ(Register(), 0);
    ASSERT_TRUE(host().Sensor().has_value());
    const SensorExpFunction sensor = *host().Sensor();

    testing::internal::CaptureStdout();
    sensor.pfn_sensor_global_init();
    sensor.pfn_cmos_set_wdr_mode(WDR_MODE_NONE);
    ImageModeRequest request{1920, 1080, 30.0f};
    const std::int32_t modeResult = sensor.pfn_cmos_set_image_mode(&request);
    sensor.pfn_sensor_init();
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(modeResult, 0);
    EXPECT_EQ(driver_.Data<std::uint32_t>("genSensorMode"), std::uint32_t{WDR_MODE_NONE});
    EXPECT_EQ(driver_.Data<std::uint8_t>("gu8SensorImageMode"), IMAGE_MODE_2M_1080P);
    EXPECT_EQ(driver_.Data<std::uint32_t>("bSensorInit"), 1u);
    EXPECT_NE(printed.find("linear mode\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Aptina AR0330 sensor 2M-1080p 30fps init success!\n"),
              std::string::npos)
        << printed;

    // The 1080p start-up sequence reached the sensor through the real bus path.
    EXPECT_EQ(bus().OpenDescriptors(), 1u);
    EXPECT_EQ(bus().Writes().size(), 46u);
    const std::vector<sim::BusStep> steps = bus().Steps();
    EXPECT_EQ(std::count_if(steps.begin(), steps.end(),
                            [](const sim::BusStep &step) { return step.pause; }),
              5);
    const sim::Window window = bus().OutputWindow();
    EXPECT_EQ(window.firstColumn, 198);
    EXPECT_EQ(window.lastColumn, 2117);
    EXPECT_EQ(window.firstRow, 234);
    EXPECT_EQ(window.lastRow, 1313);
    EXPECT_EQ(bus().FrameLengthLines(), 1308);
    EXPECT_EQ(bus().IntegrationLines(), 1300);

    const std::size_t busOperations = bus().LogSize();
    SnsRegsInfo info;
    std::memset(&info, 0xA5, sizeof info);
    ASSERT_EQ(sensor.pfn_cmos_get_sns_regs_info(&info), 0);
    EXPECT_EQ(info.u32BusKind, 0u);
    ASSERT_EQ(info.u32EntryCount, 4u);
    EXPECT_EQ(info.u8DelayWindow, 2u);
    const std::uint32_t registers[] = {0x3012, 0x3060, 0x305E, 0x300A};
    for (std::size_t i = 0; i < 4; ++i) {
        const SnsRegEntry &entry = info.astEntries[i];
        EXPECT_EQ(entry.u32Register, registers[i]) << "entry " << i;
        EXPECT_EQ(entry.bWrite, 1u) << "entry " << i;
        EXPECT_EQ(entry.u8FrameDelay, 0u) << "entry " << i;
        EXPECT_EQ(entry.u8BusAddr, 0x20u) << "entry " << i;
        EXPECT_EQ(entry.u32RegisterBytes, 2u) << "entry " << i;
        EXPECT_EQ(entry.u32ValueBytes, 2u) << "entry " << i;
    }
    EXPECT_EQ(std::memcmp(&info, &driver_.Data<SnsRegsInfo>("g_stPreSnsRegsInfo"), sizeof info), 0);

    // Fetching the table is no bus traffic: the host writes the flagged entries.
    EXPECT_EQ(bus().LogSize(), busOperations);

    EXPECT_EQ(sensor.pfn_sensor_exit(), 0);
    EXPECT_EQ(bus().OpenDescriptors(), 0u);
    EXPECT_EQ(Unregister(), 0);
}

}  // namespace
}  // namespace ar0330::test
