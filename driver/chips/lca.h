// An LCA (FPGA): a file of twelve-bit registers, once it has been configured from a file.
#pragma once

#include <array>

#include "driver/chips/chip.h"

namespace kd {

// The configuration pins: three bits of a status port and two of a control port.
struct LcaPins {
  uint16_t done;
  uint16_t init;
  uint16_t ready;
  uint16_t select;
  uint16_t program;
};

constexpr LcaPins kLca0Pins{.done = 0x02, .init = 0x01, .ready = 0x04, .select = 1, .program = 2};
constexpr LcaPins kLca1Pins{.done = 0x10, .init = 0x08, .ready = 0x20, .select = 4, .program = 2};

struct LcaWiring {
  const char* designName;  // what a configuration file must call itself
  uint8_t registerBase;
  uint8_t stride;
  uint8_t dataPortOffset;
  LcaPins pins;
};

// Register 0 reads back as something else, so its fields go through this shadow slot.
constexpr uint8_t kLcaShadow = 1;

struct LcaChipData : ChipObject {
  LcaWiring wiring;
  ChipObject* statusPort;
  ChipObject* controlPort;
  Buffer<uint8_t> bitStream = nullptr;
  uint16_t bitStreamLength = 0;
  std::array<uint16_t, kLcaShadow + 1> shadow{};  // slot 0 is not used
};

// The two ports must outlive the LCA's use.
Chip CreateLcaChip(const LcaWiring& wiring, ChipObject* statusPort, ChipObject* controlPort);

}  // namespace kd
