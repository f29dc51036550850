// The one read and the one write through which every bridge register is reached.
#pragma once

#include <cstdint>

#include "tessara.h"

namespace kd {

using RegisterAddress = volatile uint32_t*;

// A kernel-driver layer may offer to make the accesses itself. Offering read and write, it may
// offer the pair of them too.
struct RegisterHooks {
  uint32_t(KD_STDCALL* read)(RegisterAddress address);
  void(KD_STDCALL* write)(RegisterAddress address, uint32_t value);
  void(KD_STDCALL* readThenWrite)(RegisterAddress address, uint32_t value);
};

inline constinit RegisterHooks registerHooks{};

inline uint32_t ReadRegister32(RegisterAddress address) {
  return registerHooks.read ? registerHooks.read(address) : *address;
}

inline void WriteRegister32(RegisterAddress address, uint32_t value) {
  if (registerHooks.write) {
    registerHooks.write(address, value);
  } else {
    *address = value;
  }
}

// The read makes the write before it reach the bridge, so that two writes are never merged.
inline void ReadThenWriteRegister32(RegisterAddress address, uint32_t value) {
  if (registerHooks.readThenWrite) {
    registerHooks.readThenWrite(address, value);
  } else {
    ReadRegister32(address);
    WriteRegister32(address, value);
  }
}

}  // namespace kd
