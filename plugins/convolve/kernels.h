// convolve's parameter block and its built-in kernels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kd {

using Coefficients = std::array<int32_t, 9>;  // row by row

struct TKernelParams {
  uint16_t kernelIndex;  // the row of KernelTable that was chosen last
  uint16_t reserved2;
  uint32_t reserved4;
  uint32_t reserved8;
  Coefficients coefficients;
  int32_t shift;  // to the right
  int32_t offset;
};
static_assert(sizeof(TKernelParams) == 56 && offsetof(TKernelParams, coefficients) == 12 &&
              offsetof(TKernelParams, shift) == 48 && offsetof(TKernelParams, offset) == 52);

// Its coefficients are not those of kernel 1, nor of any other.
constexpr TKernelParams kInitialKernelParams{
    .kernelIndex = 1,
    .reserved2 = 0,
    .reserved4 = 0,
    .reserved8 = 9,
    .coefficients = {-127, 127, -127, -127, 127, -127, -127, 127, -127},
    .shift = 1,
    .offset = 0};

struct TKernelDef {
  const char* name;
  int32_t shift;
  int32_t offset;
  Coefficients coefficients;
};

constexpr int KernelCount = 10;

// clang-format off
constexpr TKernelDef KernelTable[KernelCount] = {
    {"Laplace1",        0, 0, { 0,  1,  0,    1, -4,  1,    0,  1,  0}},
    {"Laplace2",        0, 0, {-1, -2, -1,   -2, 12, -2,   -1, -2, -1}},
    {"Horizontal",      0, 0, {-1, -1, -1,    2,  2,  2,   -1, -1, -1}},
    {"Vertical",        0, 0, {-1,  2, -1,   -1,  2, -1,   -1,  2, -1}},
    {"Sobel",           0, 0, {-2, -2,  0,   -2,  0,  2,    0,  2,  2}},
    {"Diagonal Shadow", 1, 0, { 2,  1,  0,    1,  2, -1,    0, -1, -2}},
    {"Vertical Shadow", 1, 0, { 1,  0, -1,    2,  1, -1,    1,  0, -1}},
    {"Sharpen1",        2, 0, {-1, -1, -1,   -1, 12, -1,   -1, -1, -1}},
    {"Sharpen2",        1, 0, {-1, -1, -1,   -1, 10, -1,   -1, -1, -1}},
    {"Smooth",          4, 0, { 1,  1,  1,    1,  8,  1,    1,  1,  1}},
};
// clang-format on

}  // namespace kd
