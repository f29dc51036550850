// Calling a handler whose type is known only from a typed line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "tessara.h"

namespace kd {

using ArgumentWords = std::array<uint32_t, 15>;

struct HandlerResult {
  uint32_t word;
  std::optional<double> real;  // when the handler returned a double; `word` is then meaningless
};

HandlerResult CallHandler(KdHandler handler, DeviceHandle& handle, const ArgumentWords& words);

}  // namespace kd
