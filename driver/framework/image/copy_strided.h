// The copy under every row, column and block transfer.
#pragma once

#include <cstdint>

namespace kd {

// A step is the bytes from one pixel to the next, but 1 stands for packed pixels.
constexpr int32_t StepInBytes(int32_t step, int32_t pixelSize) {
  return step == 1 ? pixelSize : step;
}

// Steps are plain bytes here. A source step of 0 repeats one pixel.
void CopyStrided(uint8_t* destination, int32_t destinationStep, const uint8_t* source,
                 int32_t sourceStep, int32_t pixelSize, int32_t count);

}  // namespace kd
