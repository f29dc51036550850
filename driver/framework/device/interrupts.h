// The board's interrupt: connecting it, choosing its events and waiting for it.
#pragma once

#include "driver/framework/board/board_data.h"

namespace kd {

void InstallIntrCommands(DeviceHandle& handle);
void InitIntrCallbacks(DeviceHandle& handle);

// Wakes whoever waits for the interrupt. Any thread may call it.
void DisconnectInterrupt(BoardData& data);

// For closing: disconnects and gives waiters two seconds to leave. Returns whether they did.
bool UnhookInterrupt(DeviceHandle& handle);

}  // namespace kd
