// SPDX-License-Identifier: MIT
// A record in the caller's memory, filled with a pattern (0xFF unless told)
// before the driver writes it, and read and written byte by byte,
// little-endian as on the target. The one helper for every test that looks at
// a record's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ar0330::test {

// Record must be a plain C record, since its bytes are set and read directly. Offsets are not
// checked: offset plus the width of the access must stay within size().
template <typename Record>
class RecordBytes {
  public:
    // The fill covers padding as well as members, so a byte the driver left alone still shows the
    // pattern.
    explicit RecordBytes(std::uint8_t fill = 0xFF) { std::memset(&record_, fill, sizeof record_); }

    Record *get() { return &record_; }
    static constexpr std::size_t size() { return sizeof(Record); }

    std::uint8_t U8(std::size_t offset) const { return Bytes()[offset]; }
    // Low byte first: bytes 34 12 read as 0x1234.
    std::uint16_t U16(std::size_t offset) const {
        return static_cast<std::uint16_t>(U8(offset) | U8(offset + 1) << 8);
    }
    std::uint32_t U32(std::size_t offset) const {
        return static_cast<std::uint32_t>(U16(offset)) | static_cast<std::uint32_t>(U16(offset + 2))
                                                             << 16;
    }
    // Converts without a cast that overflows: 0xFFFFFFFF inverts to 0 and gives -0 - 1 = -1, and
    // 0x80000000 gives -2147483647 - 1.
    std::int32_t S32(std::size_t offset) const {
        const std::uint32_t word = U32(offset);
        return word < 0x80000000u ? static_cast<std::int32_t>(word)
                                  : -static_cast<std::int32_t>(~word) - 1;
    }

    // The bits are copied, not converted, so the float is exactly what the four bytes encode.
    float F32(std::size_t offset) const {
        const std::uint32_t word = U32(offset);
        float value;
        std::memcpy(&value, &word, sizeof value);
        return value;
    }

    void PutU8(std::size_t offset, std::uint8_t value) { MutableBytes()[offset] = value; }
    // Stores the low byte first, the reverse of U32: 0x11223344 becomes 44 33 22 11.
    void PutU32(std::size_t offset, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) {
            PutU8(offset + i, static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
    void PutF32(std::size_t offset, float value) {
        std::uint32_t word;
        std::memcpy(&word, &value, sizeof word);
        PutU32(offset, word);
    }

    std::vector<std::uint8_t> U8s(std::size_t offset, std::size_t count) const {
        return {Bytes() + offset, Bytes() + offset + count};
    }
    // Widens bytes to long, so 8-bit and 16-bit curves come out in the same type.
    std::vector<long> U8Points(std::size_t offset, std::size_t count) const {
        std::vector<long> points;
        for (std::size_t i = 0; i < count; ++i) {
            points.push_back(U8(offset + i));
        }
        return points;
    }
    // `count` is in points, not bytes: point i lies at offset + 2 * i.
    std::vector<long> U16Points(std::size_t offset, std::size_t count) const {
        std::vector<long> points;
        for (std::size_t i = 0; i < count; ++i) {
            points.push_back(U16(offset + 2 * i));
        }
        return points;
    }

    // True when bytes [begin, end) all hold `value`.
    bool All(std::size_t begin, std::size_t end, std::uint8_t value) const {
        // An empty range holds, as the loop finds no byte to object to.
        for (std::size_t i = begin; i < end; ++i) {
            if (U8(i) != value) {
                return false;
            }
        }
        return true;
    }

    const std::uint8_t *Bytes() const { return reinterpret_cast<const std::uint8_t *>(&record_); }

  private:
    std::uint8_t *MutableBytes() { return reinterpret_cast<std::uint8_t *>(&record_); }

    Record record_;
};

// Offsets at which two records of the same type differ.
template <typename Record>
std::vector<std::size_t> Differences(const RecordBytes<Record> &a, const RecordBytes<Record> &b) {
    std::vector<std::size_t> offsets;
    // Compares padding too and collects offsets in ascending order.
    for (std::size_t i = 0; i < RecordBytes<Record>::size(); ++i) {
        if (a.U8(i) != b.U8(i)) {
            offsets.push_back(i);
        }
    }
    return offsets;
}

// Records that match in their members but not in their padding count as different.
template <typename Record>
bool Same(const RecordBytes<Record> &a, const RecordBytes<Record> &b) {
    return Differences(a, b).empty();
}

}  // namespace ar0330::test
