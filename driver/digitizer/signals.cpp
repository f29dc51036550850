/*
 * Sets the external trigger and the chroma filter, and reads and writes the digital lines. Both
 * selectors return the previous setting, and a query or a refused value changes nothing.
 */
#include "driver/digitizer/signals.h"

#include "driver/digitizer/lca0.h"
#include "driver/framework/commands/slots.h"

namespace kd {

uint16_t SelExtTrig(DeviceHandle& handle, uint16_t trigger) {
  DigitizerData& data = DigitizerOf(handle);
  if (trigger > 1) {
    if (trigger != KD_QUERY) {
      SetErrorFmt(handle, ErrorCode::IllegalArgument, "ext. trigger #%d", trigger);
    }
    return data.externalTrigger;
  }
  // The trigger is switched off first, so that the trigger register is cleared before triggers are
  // let in again. The flag in acquireDef follows the same choice.
  WriteLca0Field(handle, kTriggerOff, 1);
  data.acquireDef.flags &= ~KD_ACQUIRE_TRIGGERED;
  if (trigger) {
    WriteLca0Field(handle, kTriggerRegister, 0);
    WriteLca0Field(handle, kTriggerOff, 0);
    data.acquireDef.flags |= KD_ACQUIRE_TRIGGERED;
  }
  // Choosing 0 therefore also clears the acquire enable bit.
  WriteLca0Field(handle, kAcquireEnable, trigger);
  return std::exchange(data.externalTrigger, trigger);
}

uint16_t SelectChromaFilter(DeviceHandle& handle, uint16_t filter, bool exists, PortField field,
                            uint16_t code) {
  uint16_t& stored = DigitizerOf(handle).chromaFilter;
  // Choosing the current filter again writes nothing to the port.
  if (filter == KD_QUERY || filter == stored) return stored;
  if (!exists) {
    SetErrorFmt(handle, ErrorCode::IllegalArgument, "filter #%d", filter);
    return stored;
  }
  WritePort(handle, field, code);
  return std::exchange(stored, filter);
}

uint32_t ReadDigIO(DeviceHandle& handle) {
  if (!IsInitialised(handle) || !Require(handle, HasChips, "ReadDigIO")) return 0;
  return ReadPort(handle, kDigitalInput);
}

void WriteDigitalOutputs(DeviceHandle& handle, PortField outputs, uint32_t bits) {
  if (!IsInitialised(handle) || !Require(handle, HasChips, "WriteDigIO")) return;
  // Only the low 16 bits are passed on.
  WritePort(handle, outputs, static_cast<uint16_t>(bits));
}

}  // namespace kd
