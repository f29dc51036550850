// Look-up tables: their buffers, and the commands that compute standard contents.
#pragma once

#include <cstdint>

#include "tessara.h"

namespace kd {

// `sections` copies of each table. Either all 16 get a buffer or none, with error 1.
void AllocLutBuffers(DeviceHandle& handle, uint32_t sections);
void FreeLutBuffers(BoardBlock& block);

// The generators hand their table to the board through the WriteLUTEntries slot.
void InstallLutGenerators(DeviceHandle& handle);

}  // namespace kd
