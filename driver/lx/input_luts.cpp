/*
 * Keeps the input tables twice, in the chips and in the driver's memory. A write changes the
 * memory copy first and then sends the whole table to the chip of each chosen channel; a read uses
 * the copy alone. Both depend on the buffers from AllocLutBuffers, with one section of 256 entries
 * for each channel.
 */
#include "driver/lx/input_luts.h"

#include <cstring>

#include "driver/chips/sport.h"
#include "driver/framework/base/arithmetic.h"
#include "driver/framework/commands/slots.h"

namespace kd {
namespace {

constexpr PortField kTableNumber{Port::Input, 0xF0};
constexpr PortField kTableAccess{Port::Control, 0x10};
constexpr PortField kAddressCounts{Port::Control, 0x20};  // low resets the address counter

struct IlutChipData : ChipObject {
  uint8_t readAddress;
  uint8_t writeAddress;
};

void IlutRead(DeviceHandle& handle, ChipObject& chip, const ChipRequest& request) {
  request.values[0] = SportReadByte(handle, static_cast<IlutChipData&>(chip).readAddress);
}

// The low byte of a selector is the table. Its high byte has a bit for each channel; none means
// all.
uint8_t TableOf(uint16_t selector) { return LowByte(selector); }
// Selector 0x0205 means table 5 of channel 1 only, while 0x0005 means table 5 of every channel.
uint8_t ChannelsOf(uint16_t selector) {
  constexpr uint8_t kAllChannels = 0xFF;
  return HighByte(selector) ? HighByte(selector) : kAllChannels;
}

// The driver's copy of one channel's table.
uint16_t* SectionOf(const DeviceHandle& handle, uint16_t selector, uint16_t channel) {
  // Callers must check the table number first, as it indexes the descriptors here. The sections
  // lie back to back, so channel 1 starts at entry 256.
  uint16_t* values = handle.block->luts[TableOf(selector)].values;
  return values ? values + channel * kIlutEntries : nullptr;
}

bool InSection(uint16_t index, uint16_t count) { return uint32_t{index} + count <= kIlutEntries; }

// Loading a table also makes it the one in use.
void LoadIlut(DeviceHandle& handle, uint16_t channel, uint8_t table, const uint16_t* section) {
  // The bytes carry no address; the chip's counter places them. It therefore has to be reset by
  // the low and high writes before the first byte, and the full table is sent even if one entry
  // changed. Access stays on, and the caller turns it off after the last channel.
  WritePort(handle, kTableAccess, 1);
  WritePort(handle, kAddressCounts, 0);
  WritePort(handle, kAddressCounts, 1);
  WritePort(handle, kTableNumber, table);
  const auto& chip = static_cast<IlutChipData&>(*LxOf(handle).chips[kFirstIlutChip + channel]);
  for (const uint16_t value : std::span(section, kIlutEntries)) {
    SportWriteByte(handle, chip.writeAddress, LowByte(value));
  }
}

int32_t WriteLUTEntriesLx(DeviceHandle& handle, uint16_t selector, uint16_t index, uint16_t count,
                          const uint16_t* values) {
  // A refused call returns its channel mask in the high byte, 0x0100 for selector 0x0105 and
  // 0xFF00 for 0x0005. Success returns 0.
  const int32_t notLoaded = ChannelsOf(selector) << 8;
  if (TableOf(selector) >= KD_LUT_COUNT) return notLoaded;
  if (!SectionOf(handle, selector, 0)) {
    SetErrorIfNone(handle, ErrorCode::LutBuffer);
    return notLoaded;
  }
  if (!InSection(index, count)) {
    SetErrorFmt(handle, ErrorCode::IllegalArgument, "WriteLUTEntries(,#%d,%d,%d!,..)", selector,
                index, count);
    return notLoaded;
  }
  // Mask bits beyond the board's channels are ignored.
  for (uint16_t channel = 0; channel < LxOf(handle).lutChannels; ++channel) {
    if (!Bit(ChannelsOf(selector), channel)) continue;
    uint16_t* section = SectionOf(handle, selector, channel);
    // A count of 0 copies nothing, but the table is still loaded and so becomes the one in use.
    if (count > 0) std::memmove(section + index, values, count * sizeof *values);
    LoadIlut(handle, channel, TableOf(selector), section);
  }
  WritePort(handle, kTableAccess, 0);
  return 0;
}

// The lowest set bit wins, so mask 0x06 reads channel 1. The mask is never zero, because
// ChannelsOf turns that into 0xFF.
uint16_t FirstLutChannel(uint16_t selector) { return std::countr_zero(ChannelsOf(selector)); }

// From the driver's copy, not from the chips.
void ReadLUTEntriesLx(DeviceHandle& handle, uint16_t selector, uint16_t index, uint16_t count,
                      uint16_t* values) {
  if (TableOf(selector) >= KD_LUT_COUNT) {
    return SetErrorFmt(handle, ErrorCode::IllegalArgument, "LUT $%x", selector);
  }
  if (!SectionOf(handle, selector, 0)) {
    return SetErrorFmt(handle, ErrorCode::LutBuffer, "LUT $%x", selector);
  }
  const uint16_t channel = FirstLutChannel(selector);
  if (channel >= LxOf(handle).lutChannels || !InSection(index, count)) {
    return SetErrorFmt(handle, ErrorCode::IllegalArgument, "LUT $%x", selector);
  }
  const uint16_t* section = SectionOf(handle, selector, channel);
  if (count > 0) std::memmove(values, section + index, count * sizeof *values);
}

void SelInputLUTLx(DeviceHandle& handle, uint16_t selector) {
  // One port field serves both chips, so the channel bits of the selector have no effect here.
  if (TableOf(selector) < KD_LUT_COUNT) return WritePort(handle, kTableNumber, TableOf(selector));
  SetErrorFmt(handle, ErrorCode::IllegalArgument, "input lut #%d", TableOf(selector));
}

}  // namespace

Chip CreateIlutChip(uint8_t readAddress, uint8_t writeAddress) {
  static constexpr ChipOperations kOperations{IlutRead, IgnoreRequest, ChipProbeTrue,
                                              DestroyChip<IlutChipData>};
  // The destroy function in kOperations must name the same type as is made here. A failed
  // allocation gives null, which CreateDigitizerChipsLx reports as an incomplete set.
  Chip chip(Make<IlutChipData>(ChipObject{&kOperations}, readAddress, writeAddress).release());
  if (!chip) return nullptr;
  FormatText(chip->name, "PCIQ-ILUT ra=%lx, wa=%lx", static_cast<unsigned long>(readAddress),
             static_cast<unsigned long>(writeAddress));
  return chip;
}

void InstallLutCommandsLx(DeviceHandle& handle) {
  Install<Slot::SelInputLUT, SelInputLUTLx, HasChips>(handle);
  Install<Slot::WriteLUTEntries, WriteLUTEntriesLx, HasChips>(handle);
  // Reading needs no chips, since it uses only the copy.
  Install<Slot::ReadLUTEntries, ReadLUTEntriesLx, HasBoardData>(handle);
}

}  // namespace kd
