#include "driver/framework/commands/slots.h"

namespace kd {
namespace {

KdHandler DefaultHandler() { return reinterpret_cast<KdHandler>(&NotImplemented); }

}  // namespace

int32_t NotImplemented(DeviceHandle* handle) {
  if (handle) SetErrorIfNone(*handle, ErrorCode::NotImplemented);
  return 0;
}

bool IsImplemented(const DeviceHandle& handle, size_t slot) {
  return handle.slots[slot] != DefaultHandler();
}

void ClearCommandSlots(DeviceHandle& handle) {
  handle.defaultSlot = DefaultHandler();
  handle.slots[KD_SLOT_CloseBoard] = DefaultHandler();
  ResetCommandSlots(handle);
}

void ResetCommandSlots(DeviceHandle& handle) {
  for (size_t slot = KD_SLOT_CloseBoard + 1; slot < KD_SLOT_COUNT; ++slot) {
    handle.slots[slot] = DefaultHandler();
  }
}

}  // namespace kd
