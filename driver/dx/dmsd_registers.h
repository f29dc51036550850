// The registers of the video decoder.
#pragma once

#include <bit>
#include <cstdint>

namespace kd::dmsd {

struct Bits {
  uint8_t reg;
  uint8_t mask;

  constexpr uint8_t InPlace(uint32_t value) const {
    return (value << std::countr_zero(mask)) & mask;
  }
};

// A number with its low byte in a register of its own and the rest in a shared one.
struct SplitNumber {
  uint8_t lowByte;
  Bits rest;
};

constexpr uint8_t kClampTiming[] = {1, 4, 20, 23};
constexpr Bits kSeparateChroma{6, 0x80};
constexpr Bits kSecam{13, 0x01};
constexpr Bits kSecondStatus{13, 0x02};
constexpr uint8_t kInputControl = 14;
constexpr Bits kInput{kInputControl, 0x03};
constexpr uint8_t kStandardControl = 15;
constexpr Bits kSixtyHertz{kStandardControl, 0xC0};
constexpr Bits kNoiseReduction{16, 0x03};

constexpr Bits kOutputFormat{32, 0x03};
constexpr Bits kScalerFilter{32, 0x60};
constexpr SplitNumber kOutputWidth{33, {36, 0x03}};
constexpr SplitNumber kCropWidth{34, {36, 0x0C}};
constexpr SplitNumber kCropX{35, {36, 0x10}};
constexpr Bits kHorizontalPrefilter{36, 0xE0};
constexpr SplitNumber kOutputHeight{37, {40, 0x03}};
constexpr SplitNumber kCropHeight{38, {40, 0x0C}};
constexpr SplitNumber kCropY{39, {40, 0x10}};
constexpr Bits kVerticalPrefilter{40, 0xE0};
constexpr Bits kAdaptivePrefilter{40, 0x80};
constexpr SplitNumber kScaleFactor1{41, {43, 0x10}};
constexpr SplitNumber kScaleFactor2{42, {43, 0x04}};
constexpr Bits kScalerFilterFlag{43, 0x01};
constexpr uint8_t kFirstCoefficient = 44;
constexpr Bits kGreyOutput{48, 0x10};
constexpr Bits kInputLut{48, 0x30};
constexpr Bits kPrefilterOption{48, 0x40};

// Each is on while its bit is clear.
constexpr Bits kFilterSwitches[] = {{32, 0x80}, {48, 0x20}, {48, 0x10}};

// Bits of the two status bytes, the second one in the high half.
constexpr uint16_t kStatusField = 0x0002;
constexpr uint16_t kStatusNoLock = 0x4000;

}  // namespace kd::dmsd
