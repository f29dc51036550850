/*
 * Keeps the acquire definition and brings the hardware into line with it. SetAcquireDef stores a
 * copy, applies it to the fields and sets the field toggle through both the bridge register and
 * the LCA. SearchDisplayMode builds on that: it fetches the current definition, redirects it to a
 * bank's memory with PointAtBank and hands it back through the command slots.
 */
#include "driver/digitizer/acquire.h"

#include <algorithm>

#include "driver/digitizer/lca0.h"
#include "driver/framework/bridge/acquire_def.h"
#include "driver/framework/commands/slots.h"

namespace kd {
namespace {

void SetFieldToggle(const RegisterObject& registers, bool on) {
  constexpr uint16_t kOffset = OffsetOf(Register::PCICTRL);
  const uint32_t others = ReadRegister(registers, kOffset) & ~MaskOf(Field::FTOGGLE);
  const uint32_t control = on ? others | MaskOf(Field::FTOGGLE) : others;
  if (control != 0) WriteRegister(registers, kOffset, control);
}

// The fields interleave in the bank's rows, the even one first. The bank's address word becomes the
// target as it stands, and a snap refuses it unless it is an offset that fits.
void PointAtBank(AcquireDef& definition, const BankAccess& bank) {
  const auto target = reinterpret_cast<uintptr_t>(bank.address);
  const uint32_t fields = definition.fieldsPerFrame;
  const uint32_t pitch = bank.linePitch;
  // The KD_ODD width serves for every field, cut to the number of pixels that one row of the bank
  // holds.
  const uint32_t width = std::min<uint32_t>(definition.width[KD_ODD], pitch / bank.pixelStride);
  definition.target[KD_EVEN] = fields > 1 ? target : 0;
  definition.target[KD_ODD] = fields > 1 ? target + pitch : target;
  for (uint32_t element = 0; element < std::min<uint32_t>(fields, kMaxFieldsPerFrame); ++element) {
    // Each field steps over the rows of the other: with two fields and a pitch of 2048, the step
    // is 4096.
    definition.lineStep[element] = fields * pitch;
    // The width is rounded down to a multiple of four pixels, so 682 becomes 680.
    definition.width[element] = width / 4 * 4;
    definition.x[element] = 0;
    definition.y[element] = 0;
  }
}

}  // namespace

void SetAcquireDef(DeviceHandle& handle, AcquireDef* definition) {
  constexpr uint16_t kToggleFlags = KD_ACQUIRE_START_WAIT | KD_ACQUIRE_FIELD_TOGGLE;
  if (!definition) return SetErrorIfNone(handle, ErrorCode::IllegalArgument);
  DigitizerData& data = DigitizerOf(handle);
  // Set ahead of the field count check, so a definition refused there still makes the next snap
  // arm the DMA programs again.
  data.windowChanged = true;
  if (definition->fieldsPerFrame > kMaxFieldsPerFrame) {
    return SetErrorFmt(handle, ErrorCode::IllegalArgument, "SetAcquireDef, fields/frame : %d!",
                       definition->fieldsPerFrame);
  }
  data.acquireDef = *definition;
  if (ApplyAcquireDefToFields(handle, *data.hardware, data.acquireDef)) {
    // Updated only when the definition was applied; otherwise these go on describing what the
    // programs were last given.
    data.programWindow = {definition->width[KD_ODD], definition->lines[KD_ODD]};
    data.programFields = FieldsOf(*definition);
  }

  const bool toggle = definition->flags & kToggleFlags;
  SetFieldToggle(RegistersOf(handle), toggle);
  if (toggle) definition->flags |= kToggleFlags;
  WriteLca0Field(handle, kStartWait, toggle);
}

void GetAcquireDef(DeviceHandle& handle, AcquireDef* definition) {
  if (definition) *definition = DataOf(handle).acquireDef;
}

uint16_t SearchDisplayMode(DeviceHandle& handle, uint16_t bank) {
  DigitizerData& data = DigitizerOf(handle);
  const uint16_t previous = data.selectedBank;
  if (bank == KD_QUERY) return previous;
  // Resolved before the range check, so a reapplied bank has to pass the same test as a new one.
  if (bank == KD_REAPPLY) bank = previous;
  // A bank with a pixel stride of 0 has to stop here, because PointAtBank divides by the stride.
  if (bank >= kBankCount || data.banks[bank].access.pixelStride == 0) {
    SetErrorFmt(handle, ErrorCode::IllegalArgument, "bank #%d", bank);
    return previous;
  }
  AcquireDef definition{};
  // Starting from the current definition keeps what PointAtBank leaves alone, such as the flags
  // and the line counts.
  CallSlot<Slot::GetAcquireDef>(handle, &definition);
  PointAtBank(definition, data.banks[bank].access);
  CallSlot<Slot::SetAcquireDef>(handle, &definition);
  data.selectedBank = bank;
  return previous;
}

int32_t SetScalerMode(DeviceHandle& handle, uint16_t mode, uint32_t value) {
  if (mode != 0) {
    SetErrorFmt(handle, ErrorCode::IllegalArgument, "SetScalerMode(%d!,.)\n", mode);
    return 0;
  }
  return SetSpreadWindow(DataOf(handle), value);
}

}  // namespace kd
