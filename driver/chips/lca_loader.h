// Configuring an LCA from a file.
#pragma once

#include "driver/chips/lca.h"

namespace kd {

enum class LcaStatus { Ok, BusyTimeout, SignalsDone, NoDoneSignal, EarlyDoneSignal, BufferEmpty };

const char* LcaStatusText(LcaStatus status);

// After error 1, 3 or 5 the chip keeps the bit stream that it had.
void ReadLcaFile(DeviceHandle& handle, LcaChipData& lca, const char* path);

// Sends the chip's bit stream, in up to four attempts.
LcaStatus lca_load(DeviceHandle& handle, const LcaChipData& lca);

}  // namespace kd
