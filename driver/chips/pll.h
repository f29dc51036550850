// The frequency synthesiser behind the pixel clock and the auxiliary clock.
#pragma once

#include <cstdint>

#include "tessara.h"

namespace kd {

constexpr double kPllReference = 14.31818;  // MHz

// frequency = 2 * reference * p / (q * 2^g)
struct PllDividers {
  uint32_t q;
  uint32_t g;
  uint32_t p;
  uint32_t range;  // of the oscillator, which runs at frequency * 2^g
  double reached;
};

PllDividers SearchPllDividers(double reference, double megahertz);

// A frequency that the synthesiser cannot make gives the word for the reference.
uint32_t ComputePllWord(double reference, double megahertz);

// Sets the synthesiser's two pins, from bits 0 and 1.
using PllPinWriter = void (*)(DeviceHandle& handle, uint16_t state);

void LoadPllWord(DeviceHandle& handle, PllPinWriter writePins, uint32_t reg, uint32_t word);

}  // namespace kd
