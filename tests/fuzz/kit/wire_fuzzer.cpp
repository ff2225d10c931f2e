// SPDX-License-Identifier: MIT
// The wire decoder's text: sigrok's I2C annotations, read line by line as
// ar0330-sim wire reads a file. Transfers come in order, counted from 0, each what a
// bus can carry; a capture that does not read says why on one line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "kit_fuzz.h"
#include "wire_decoder.h"

using ar0330::simcli::WireReader;
using ar0330::simcli::WireTransfer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::size_t next = 0;
    WireReader reader("fuzz.txt", [&next](const WireTransfer &t) {
        KIT_FUZZ_CHECK(t.index == next, "transfer " + std::to_string(t.index) + " out of order");
        ++next;
        // A start stopped before any address is a glitch, not a transfer
        // (corpus/wire/stop-in-address-phase).
        KIT_FUZZ_CHECK(t.messages >= 1, "a transfer of no message");
        KIT_FUZZ_CHECK(t.readCount <= t.byteCount, "more bytes read than carried");
        // sigrok shows 7-bit addresses; a larger one is refused
        // (corpus/wire/eight-bit-address).
        KIT_FUZZ_CHECK(t.address < 0x80, "an address above 0x7F");
        KIT_FUZZ_CHECK(t.firstNack >= -1 && t.firstNack <= static_cast<long>(t.byteCount),
                       "a NACK of a byte not carried");
    });
    // fmemopen takes no empty buffer: an empty capture is one of no line.
    bool read = false;
    std::FILE *in = size == 0 ? nullptr : fmemopen(const_cast<std::uint8_t *>(data), size, "r");
    if (in != nullptr) {
        read = reader.ReadAll(in);
        std::fclose(in);
    } else {
        KIT_FUZZ_CHECK(size == 0, "fmemopen");
        read = reader.Finish();
    }
    if (!read) {
        KIT_FUZZ_CHECK(ar0330::kitfuzz::OneLine(reader.Error()), reader.Error());
    }
    KIT_FUZZ_CHECK(reader.Transfers() == next, "transfers counted and delivered differ");
    return 0;
}
