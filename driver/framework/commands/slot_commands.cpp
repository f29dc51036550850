#include <cstring>

#include "driver/framework/commands/command_names.h"
#include "driver/framework/commands/command_tables.h"
#include "driver/framework/commands/slots.h"

namespace kd {
namespace {

// The scaler mode whose argument is the address of the coefficients.
constexpr uint32_t kScalerCoefficients = 5;

KdHandler SlotHandler(const DeviceHandle& handle, size_t slot) { return handle.slots[slot]; }

// A typed number is no address, and a typed text ends where it ends.
bool RefusesTyped(DeviceHandle& handle, size_t slot, const ArgumentWords& words) {
  if (!IsImplemented(handle, slot)) return false;
  constexpr ErrorCode kRefused = ErrorCode::IllegalArgument;

  if (slot == KD_SLOT_InterpretIni && words[1] != 0) {
    SetErrorFmt(handle, kRefused, "InterpretIni(,%d!,)", words[1]);
  } else if (slot == KD_SLOT_WriteEEPROM &&
             words[1] > std::strlen(reinterpret_cast<const char*>(words[2])) + 1) {
    SetErrorFmt(handle, kRefused, "WriteEEPROM($%04x,%d!,)", words[0], words[1]);
  } else if (slot == KD_SLOT_SetScalerMode && words[0] == kScalerCoefficients) {
    SetErrorFmt(handle, kRefused, "SetScalerMode(%d!,.)\n", words[0]);
  } else {
    return false;
  }
  return true;
}

}  // namespace

constinit const CommandTables kSlotCommands{kCommandNames.data(), SlotHandler, RefusesTyped};

}  // namespace kd
