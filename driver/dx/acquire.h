// The DX board's capture geometry: acquire definition, crop window and scaler settings.
#pragma once

#include "driver/framework/bridge/dma_program.h"

namespace kd {

void InstallAcquireCommandsDx(DeviceHandle& handle);

// The field that a frame of one field consists of.
constexpr FieldIndex OnlyFieldOf(const AcquireDef& definition) {
  return definition.flags & 1 ? kOdd : kEven;
}

}  // namespace kd
