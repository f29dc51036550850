// The one read and the one write through which every bridge register is reached.
#pragma once

#include <cstdint>

#include "tessara.h"

namespace kd {

using RegisterAddress = volatile uint32_t*;

// A kernel-driver layer may offer to make the accesses itself.
struct RegisterHooks {
  uint32_t(KD_STDCALL* read)(RegisterAddress address);
  void(KD_STDCALL* write)(RegisterAddress address, uint32_t value);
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

}  // namespace kd
