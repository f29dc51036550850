// The word that the worker thread writes into a row, and waits to see overwritten.
#pragma once

#include "tests/support/host.h"

namespace kdtest {

inline bool IsMarked(const Device& device, int row, int pitch = 768) {
  const volatile uint8_t* word = device.CaptureBuffer() + row * pitch;
  return word[0] == 0x00 && word[1] == 0xFF;
}

}  // namespace kdtest
