// Splits a row of interleaved taps: a plain version, and a faster one for processors that have it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kd {

// Byte x * taps + i of `source` goes to target[i * distance + x], for every x below `length`.
using TapRow = void (*)(const uint8_t* source, uint8_t* target, size_t distance, size_t length);

// `taps` is 2, 3 or 4. The plain row writes in the order of the source's bytes.
TapRow PlainTapRow(int taps);

// The fastest row that this processor runs. It needs `distance` to be at least `length`.
TapRow FastTapRow(int taps);

}  // namespace kd
