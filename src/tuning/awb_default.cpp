// SPDX-License-Identifier: MIT
#include "tuning/awb.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "state/state.h"

namespace {

// White balance at the reference colour temperature; 256 = 1.
constexpr std::uint16_t kRefColorTemp = 5000;
constexpr std::uint16_t kRefGain[4] = {384, 256, 256, 458};

constexpr std::int32_t kParams[6] = {37, 107, -111, 200420, 128, -148673};

constexpr AwbTable16 kTable16Linear = {
    1, {128, 128, 126, 114, 104, 96, 88, 80, 72, 64, 56, 56, 56, 56, 56, 56}};
// The WDR copy is the linear one.
constexpr AwbTable16 kTable16Wdr = kTable16Linear;

// Falls from 128 and holds 56 from entry 10 on.
constexpr bool Table16Falls(const AwbTable16 &table) {
    for (int i = 1; i < 16; ++i) {
        if (table.au8Value[i] > table.au8Value[i - 1] ||
            (i > 10 && table.au8Value[i] != table.au8Value[10])) {
            return false;
        }
    }
    return true;
}
static_assert(Table16Falls(kTable16Linear));

// Colour-correction matrices, 256 = 1, from the highest colour temperature
// down. Every row sums to 256, so a grey input stays grey.
struct ColorMatrix {
    std::uint16_t colorTemp;
    int element[3][3];
};
constexpr ColorMatrix kColorMatrices[3] = {
    {6315, {{454, -155, -43}, {-53, 335, -26}, {-2, -157, 415}}},
    {3810, {{470, -175, -39}, {-62, 302, 16}, {-4, -200, 460}}},
    {2650, {{456, -118, -82}, {-72, 340, -12}, {-54, -257, 567}}},
};

// The host reads matrix elements in sign-magnitude form: bit 15 the sign,
// bits 14 to 0 the magnitude.
constexpr std::uint16_t SignMagnitude(int value) {
    return static_cast<std::uint16_t>(value < 0 ? 0x8000 | -value : value);
}
constexpr bool RowsSumTo256(const ColorMatrix &matrix) {
    for (const auto &row : matrix.element) {
        if (row[0] + row[1] + row[2] != 256) {
            return false;
        }
    }
    return true;
}

// Only the diagonal amplifies, and every magnitude fits in 15 bits.
constexpr bool DiagonalLeads(const ColorMatrix &matrix) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const int value = matrix.element[r][c];
            if ((r == c) != (value > 256) || value <= -0x8000 || value >= 0x8000) {
                return false;
            }
        }
    }
    return true;
}

constexpr bool ColorMatricesHold() {
    for (int i = 0; i < 3; ++i) {
        if (!RowsSumTo256(kColorMatrices[i]) || !DiagonalLeads(kColorMatrices[i])) {
            return false;
        }
        if (i > 0 && kColorMatrices[i].colorTemp >= kColorMatrices[i - 1].colorTemp) {
            return false;
        }
    }
    return true;
}
static_assert(ColorMatricesHold());

constexpr std::array<AwbColorMatrix, 3> EncodeColorMatrices() {
    std::array<AwbColorMatrix, 3> encoded{};
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        encoded[i].u16ColorTemp = kColorMatrices[i].colorTemp;
        for (int e = 0; e < 9; ++e) {
            encoded[i].au16Matrix[e] = SignMagnitude(kColorMatrices[i].element[e / 3][e % 3]);
        }
    }
    return encoded;
}
constexpr std::array<AwbColorMatrix, 3> kEncodedColorMatrices = EncodeColorMatrices();
static_assert(sizeof kEncodedColorMatrices == sizeof(AwbSensorDefault::astColorMatrix));
// Row by row: -155 is row 0 column 1 of the first entry, 16 row 1 column 2 of
// the second, -257 and 567 row 2 columns 1 and 2 of the third.
static_assert(kEncodedColorMatrices[0].au16Matrix[1] == 0x809B &&
              kEncodedColorMatrices[1].au16Matrix[5] == 0x0010 &&
              kEncodedColorMatrices[2].au16Matrix[7] == 0x8101 &&
              kEncodedColorMatrices[2].au16Matrix[8] == 0x0237);

}  // namespace

extern "C" std::int32_t cmos_get_awb_default(AwbSensorDefault *pstAwbDef) {
    if (pstAwbDef == nullptr) {
        std::puts("null pointer when get awb default value!");
        return -1;
    }
    std::memset(pstAwbDef, 0, sizeof *pstAwbDef);
    pstAwbDef->u16RefColorTemp = kRefColorTemp;
    std::memcpy(pstAwbDef->au16RefGain, kRefGain, sizeof pstAwbDef->au16RefGain);
    std::memcpy(pstAwbDef->as32Param, kParams, sizeof pstAwbDef->as32Param);
    std::memcpy(pstAwbDef->astColorMatrix, kEncodedColorMatrices.data(),
                sizeof pstAwbDef->astColorMatrix);
    pstAwbDef->stTable16 = ar0330::IsWdr(genSensorMode) ? kTable16Wdr : kTable16Linear;
    return 0;
}
