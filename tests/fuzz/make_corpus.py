#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the fuzzer's seed corpus: camera sessions in the harness's input
format (see driver_fuzzer.cpp). Run it again after changing that format."""
import os
import struct

CALLS = ["global_init", "set_image_mode", "set_wdr_mode", "set_inifile_path",
         "get_isp_default", "black_level", "get_sns_regs", "pixel_detect",
         "sensor_init", "sensor_exit", "get_ae_default", "set_fps",
         "set_frame_lines", "update_int_time", "update_gains", "calc_again",
         "int_time_max", "get_awb_default", "register", "unregister", "fillers",
         "i2c_init", "i2c_exit", "write_register", "read_register", "prog",
         "sequence", "image_mode_var", "wdr_mode_var", "bus_fault", "frame"]
VIA_HOST = 0x80
FPS = {30.0: 0, 1.0: 1, 25.0: 2, 29.97: 3, "above30": 4, "below1": 5, 0.0: 6,
       -1.0: 7, "nan": 8, "inf": 9, "-inf": 10}


def u8(v):
    return struct.pack("<B", v & 0xFF)


def u16(v):
    return struct.pack("<H", v & 0xFFFF)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def call(name, *args, host=False):
    return u8(CALLS.index(name) | (VIA_HOST if host else 0)) + b"".join(args)


def image_mode(w, h, fps, host=True):
    return call("set_image_mode", u8(1), u16(w), u16(h), u8(FPS[fps]), host=host)


def record(name, host=True, fill=0x33):
    return call(name, u8(1), u8(fill), host=host)


def frame(gain, dgain, *lines):
    return call("frame", u16(gain // 2), u16(dgain), *[u16(l) for l in lines], host=True)


def script(words, end=0):
    body = b""
    for w in words:
        if w >> 16 == 0xFFFE:
            body += u8(0x10) + u16(w)
        else:
            body += u8(0x80) + u32(w)
    return call("prog", u8(len(words)), body, u16(end))


def fault(kind, pick=0, nth=0, *extra):
    return call("bus_fault", u8(kind), u8(pick), u8(nth), *extra)


def defaults():
    return (record("get_isp_default") + record("black_level") + record("get_ae_default") +
            record("get_awb_default"))


SCRIPT = script([0x301A0001, 0xFFFE0064, 0x30120200, 0xFFFE05DC, 0x305E0080])

SEEDS = {
    "linear_session": call("register", u8(0)) + call("global_init", host=True) +
    call("set_wdr_mode", u8(0), host=True) + image_mode(1920, 1080, 30.0) + defaults() +
    call("sensor_init", host=True) + call("set_fps", u8(FPS[30.0]), u8(0), host=True) +
    b"".join(frame(1024 + 97 * i, 256, 400 + 13 * i) for i in range(12)) +
    call("set_fps", u8(FPS[25.0]), u8(0), host=True) +
    call("set_frame_lines", u8(0), u16(2000), u8(0), host=True) +
    record("get_sns_regs") + call("pixel_detect", u8(1), host=True) +
    call("pixel_detect", u8(0), host=True) + record("get_sns_regs") + SCRIPT +
    call("sensor_exit", host=True) + call("unregister", u8(0)),
    "wdr_session": call("register", u8(0)) + call("global_init", host=True) +
    call("set_wdr_mode", u8(3), host=True) + image_mode(2048, 1536, 30.0) + defaults() +
    call("sensor_init", host=True) +
    b"".join(frame(2048 + 211 * i, 512, 1200 - 7 * i, 80 + i) for i in range(10)) +
    call("int_time_max", u8(64), u8(1), u8(0), host=True) +
    call("int_time_max", u8(0), u8(1), u8(0), host=True) +
    call("set_wdr_mode", u8(4), host=True) + record("get_sns_regs") +
    call("set_wdr_mode", u8(0), host=True) + record("get_sns_regs") +
    call("sensor_exit", host=True),
    "mode_changes": image_mode(2304, 1296, 30.0) + call("sensor_init") +
    image_mode(2304, 1296, 30.0) + image_mode(1920, 1080, 25.0) + call("sensor_init") +
    image_mode(1920, 1537, 30.0) + image_mode(1280, 720, "nan") +
    image_mode(1280, 720, "above30") + call("set_image_mode", u8(0)) +
    call("set_wdr_mode", u8(7)) + record("get_sns_regs") + call("global_init"),
    "fps_edges": b"".join(call("set_fps", u8(FPS[f]), u8(0x11), host=True)
                          for f in (30.0, 1.0, "above30", "below1", 0.0, -1.0, "nan", "inf",
                                    "-inf", 29.97)) +
    call("set_frame_lines", u8(1), u32(70000), u8(0)) +
    call("set_frame_lines", u8(0), u16(1), u8(0)) +
    call("int_time_max", u8(64), u8(1), u8(0)),
    "gains": b"".join(call("calc_again", u8(1), u32(g)) for g in
                      (0, 1023, 1024, 1053, 1054, 1500, 2180, 8191, 8192, 100000)) +
    b"".join(call("update_gains", u8(i), u32(128 + i)) for i in (0, 15, 16, 17, 23, 24, 25,
                                                                   27, 28, 29, 200)) +
    call("update_int_time", u8(1), u32(0xFFFFFFFF)) + record("get_sns_regs"),
    "outside_writes": call("image_mode_var", u8(1), u8(7)) + call("pixel_detect", u8(1)) +
    call("pixel_detect", u8(0)) + call("set_fps", u8(FPS[30.0]), u8(0)) +
    call("sensor_init") + call("wdr_mode_var", u8(5)) + record("get_isp_default") +
    record("get_sns_regs") + call("wdr_mode_var", u8(3)) + frame(3000, 300, 500) +
    record("get_sns_regs") + call("image_mode_var", u8(0), u8(1)) + call("sensor_init"),
    "bus_faults": call("i2c_init") + fault(0, 0, 3) + fault(1, 1, 5, u8(0)) +
    fault(1, 6, 7, u8(1)) + fault(6, 8, 0, u8(1), u8(0), u8(3)) + call("sequence", u8(0)) +
    call("i2c_exit") + fault(2, 0, 0) + call("sensor_init") + fault(3, 0, 0) +
    call("sensor_init") + fault(7, 0, 0, u8(1)) + call("i2c_init") + fault(8, 0, 0, u8(1)) +
    fault(7, 0, 0, u8(0)) + call("i2c_init") + call("sequence", u8(3)) + fault(9) +
    fault(5, 0, 0, u16(4)) + call("pixel_detect", u8(1)) + SCRIPT,
    "failed_open": fault(3, 1, 0) + call("i2c_init") + call("i2c_exit") +
    call("sensor_exit", host=True) + fault(3, 0, 0) + call("sensor_init") + call("i2c_exit") +
    call("i2c_init") + call("i2c_exit"),
    "sequences": call("i2c_init") + b"".join(call("sequence", u8(i)) for i in range(5)) +
    call("i2c_exit") + call("sequence", u8(1)) + call("i2c_exit"),
    "registers": call("i2c_init") + call("write_register", u8(0), u8(0x1A), u32(0x10DC)) +
    call("write_register", u8(1), u32(0x1301A), u32(0x12345)) + fault(0, 3, 0) +
    call("write_register", u8(0), u8(0x12), u32(5)) + call("read_register", u32(0)) +
    script([0xFFFE0000, 0x301A0001]) + call("i2c_exit") +
    call("write_register", u8(0), u8(0x0A), u32(1)),
    "paths": call("set_inifile_path", u8(1), u8(10), b"/etc/cam/x") +
    call("set_inifile_path", u8(1), u8(0xA2)) + b"a" * 226 +
    call("set_inifile_path", u8(1), u8(0xA3)) + b"b" * 227 +
    call("set_inifile_path", u8(0)) + call("set_inifile_path", u8(1), u8(0)),
    "registration": call("register", u8(0x01)) + call("register", u8(0x04)) +
    call("register", u8(0x30)) + call("register", u8(0)) + call("fillers", u8(0xFF)) +
    call("unregister", u8(0x02)) + call("unregister", u8(0x08)) + call("unregister", u8(0)),
    "null_records": call("get_isp_default", u8(0), host=True) +
    call("black_level", u8(0), host=True) + call("get_sns_regs", u8(0), u8(0), host=True) +
    call("get_ae_default", u8(0), host=True) + call("get_awb_default", u8(0), host=True) +
    call("int_time_max", u8(5), u8(0), host=True) + call("set_image_mode", u8(0), host=True),
}


def main():
    directory = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(directory, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(directory, name), "wb") as seed:
            seed.write(data)


if __name__ == "__main__":
    main()
