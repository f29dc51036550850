/*
 * Loads the look-up tables held behind LCA 1 and sets up the tables and colour-space conversion
 * that a colour mode needs. SelColorMode and ApplyColourMode pass PrepareTables to the shared
 * colour-mode code, which leads through UseTables to a loader and then to the table path switch.
 * All table traffic goes through AccessTable, which borrows the mode field that otherwise selects
 * the conversion and puts it back afterwards. Two pieces of board data steer this: colourLuts
 * records which contents are loaded, and a cscOverride other than 0 leaves the mode field to the
 * host.
 */
#include "driver/zeta/luts.h"

#include <cstring>

#include "driver/digitizer/lca0.h"
#include "driver/digitizer/snap.h"
#include "driver/framework/base/arithmetic.h"
#include "driver/framework/commands/slots.h"
#include "driver/framework/device/color_mode.h"

namespace kd {
namespace {

constexpr PortField kTablePath{Port::Control, 0x18};

constexpr ChipField kLca1Mode = ControlBits(0x000C);
constexpr ChipField kLutChannel = ControlBits(0x0030);
constexpr ChipField kLutPage = ControlBits(0x7F00);
constexpr ChipField kLutAddressHigh = WholeRegister(1);
constexpr ChipField kLutEntry = WholeRegister(3);  // the address's low byte, then the value

// One field holds all four, so a table cannot be open for access while the conversion is selected.
// That is why AccessTable has to restore the mode.
enum Lca1Mode : uint16_t { kDirect, kConvert, kWriteTable, kReadTable };

// A wide table travels as two planes of bytes.
constexpr uint16_t kLowPlane = 0;
// The planes are channel numbers. ChannelOf gives the same two channels to tables 2 and 0, so a
// wide table and those byte tables displace each other.
constexpr uint16_t kHighPlane = 2;

enum ColourMode : uint16_t {
  kConverted16 = 7,
  kRgbThroughTables = 8,
  kConverted32 = 10,
  kConverted32b = 11,
  kConverted565 = 15,
  kRgbDirect = 17,
};

bool UsesIdentity(uint16_t mode) {
  return mode == kConverted16 || mode == kConverted32 || mode == kConverted32b;
}

bool SetsUpTables(uint16_t mode) {
  return UsesIdentity(mode) || mode == kRgbThroughTables || mode == kConverted565 ||
         mode == kRgbDirect;
}

void WriteLca1Field(DeviceHandle& handle, ChipField field, uint16_t value) {
  WriteChip(handle, Lca1Of(handle), field, value);
}

// Derives the conversion from the colour mode in force. With an override set it does nothing, so
// the host's setting survives a change of colour mode.
void ApplyCscMode(DeviceHandle& handle) {
  if (ZetaOf(handle).cscOverride != 0) return;
  const uint16_t mode = handle.block->colourMode;
  WriteLca1Field(handle, kLca1Mode,
                 UsesIdentity(mode) || mode == kConverted565 ? kConvert : kDirect);
}

// Calls move(i, address) for each entry, with the address's high byte set.
template <typename Move>
void AccessTable(DeviceHandle& handle, Lca1Mode mode, uint16_t channel, uint16_t first,
                 uint32_t count, Move move) {
  // Has to be read before the mode is replaced below, or the host's own setting could not be put
  // back.
  const uint16_t modeBefore = ReadChip(handle, Lca1Of(handle), kLca1Mode);
  WriteLca1Field(handle, kLutChannel, channel);
  WriteLca1Field(handle, kLca1Mode, mode);
  WriteLca1Field(handle, kLutPage, 0);
  uint8_t high = 0;
  // Writes the register once so that it agrees with the variable; the loop then writes it only
  // when the high byte changes. Starting at 250, the seventh entry has address 256 and causes the
  // first new write.
  WriteLca1Field(handle, kLutAddressHigh, high);
  for (uint32_t i = 0; i < count; ++i) {
    if (HighByte(first + i) != high) {
      high = HighByte(first + i);
      WriteLca1Field(handle, kLutAddressHigh, high);
    }
    // The low address byte moves to the upper half of the word and leaves the lower half for the
    // value. Address 0x0134 puts 0x01 in the high register and passes on 0x3400.
    move(i, LowByte(first + i) << 8);
  }
  // The access has used the very bits that hold a host's own choice of colour space.
  if (ZetaOf(handle).cscOverride != 0) WriteLca1Field(handle, kLca1Mode, modeBefore);
  // With an override this returns at once, so it does not undo the line above; without one it
  // restores the mode that the colour mode calls for.
  ApplyCscMode(handle);
}

void WriteLutLca(DeviceHandle& handle, uint16_t channel, uint16_t first,
                 std::span<const uint16_t> values, decltype(LowByte) byteOf) {
  AccessTable(handle, kWriteTable, channel, first, values.size(),
              [&](uint32_t i, uint16_t address) {
                // One write carries address and value together: value 0x7F for low address byte
                // 0x34 goes out as 0x347F.
                WriteLca1Field(handle, kLutEntry, address | byteOf(values[i]));
              });
}

template <typename Store>
void ReadLutLca(DeviceHandle& handle, uint16_t channel, uint16_t first, uint16_t count,
                Store store) {
  AccessTable(handle, kReadTable, channel, first, count, [&](uint32_t i, uint16_t address) {
    // In read mode this write names the entry, with its value half left at zero. The same register
    // is then read for the contents.
    WriteLca1Field(handle, kLutEntry, address);
    store(i, ReadChip(handle, Lca1Of(handle), kLutEntry));
  });
}

// Splits each value over two channels: 0x1234 puts 0x34 in the low plane and 0x12 in the high one.
void WriteLutWide(DeviceHandle& handle, uint16_t first, std::span<const uint16_t> values) {
  WriteLutLca(handle, kLowPlane, first, values, LowByte);
  WriteLutLca(handle, kHighPlane, first, values, HighByte);
}

// Other table numbers are passed over silently by WriteLUTEntries, but ReadLUTEntries reports them
// as an error.
bool IsInLca(uint16_t lut) { return lut <= kLut555 || lut == kWideLut; }
bool IsWide(const LutDescriptor& table) { return table.levels > 256; }
// Tables 0 to 2 take channels 2 to 0, and table 3 channel 3.
uint16_t ChannelOf(uint16_t lut) { return (2 - lut) & 3; }

// Checks the range, updates the driver's copy and then loads the hardware from that copy. A range
// may end exactly at the last entry, as with index 250 and count 6 in a table of 256.
void WriteLUTEntries(DeviceHandle& handle, uint16_t lut, uint16_t index, uint16_t count,
                     const uint16_t* values) {
  if (!IsInLca(lut)) return;
  const LutDescriptor& table = handle.block->luts[lut];
  if (!table.values) return SetErrorIfNone(handle, ErrorCode::LutBuffer);
  if (uint32_t{index} + count > table.entries) {
    return SetErrorFmt(handle, ErrorCode::IllegalArgument, "WriteLUTEntries(,#%d,%d,%d!,..)", lut,
                       index, count);
  }
  if (count == 0) return;
  const std::span stored(table.values + index, count);
  // The caller may pass a pointer into this very table, and memmove allows the two ranges to
  // overlap.
  std::memmove(stored.data(), values, stored.size_bytes());
  if (IsWide(table)) return WriteLutWide(handle, index, stored);
  WriteLutLca(handle, ChannelOf(lut), index, stored, LowByte);
}

// From the hardware, not from the driver's copy.
void ReadLUTEntries(DeviceHandle& handle, uint16_t lut, uint16_t index, uint16_t count,
                    uint16_t* values) {
  if (!IsInLca(lut)) return SetErrorFmt(handle, ErrorCode::IllegalArgument, "LUT $%x", lut);
  const LutDescriptor& table = handle.block->luts[lut];
  if (!table.values) return SetErrorFmt(handle, ErrorCode::LutBuffer, "LUT $%x", lut);
  if (count == 0) return;
  if (!IsWide(table)) {
    return ReadLutLca(handle, ChannelOf(lut), index, count,
                      [&](uint32_t i, uint16_t word) { values[i] = word; });
  }
  // The low plane must come first: it assigns each value, and the second pass merely adds the high
  // byte to it.
  ReadLutLca(handle, kLowPlane, index, count,
             [&](uint32_t i, uint16_t word) { values[i] = LowByte(word); });
  ReadLutLca(handle, kHighPlane, index, count,
             [&](uint32_t i, uint16_t word) { values[i] |= LowByte(word) << 8; });
}

void SelInputLUT(DeviceHandle& handle, uint16_t on) { WritePort(handle, kTablePath, on != 0); }

template <typename Value>
void InitWideLut(DeviceHandle& handle, Value valueOf) {
  const LutDescriptor& table = handle.block->luts[kWideLut];
  if (!table.values) return SetErrorIfNone(handle, ErrorCode::LutBuffer);
  for (uint32_t entry = 0; entry < table.entries; ++entry) table.values[entry] = valueOf(entry);
  // For 32768 entries in two planes this makes 65536 entry writes, which is what UseTables tries
  // to avoid.
  WriteLutWide(handle, 0, {table.values, table.entries});
  SelInputLUT(handle, 1);
}

void InitLutIdentity(DeviceHandle& handle) {
  InitWideLut(handle, [](uint32_t colour) { return colour; });
}

// From 5-5-5 to 5-6-5: red and green move up by one bit.
void InitLut555(DeviceHandle& handle) {
  constexpr uint32_t kBlue = 0x1F;
  // White, 0x7FFF, becomes 0xFFC0 | 0x1F = 0xFFDF. The lowest of the six green bits is always 0,
  // as the source has five.
  InitWideLut(handle, [](uint32_t colour) { return (colour & ~kBlue) << 1 | (colour & kBlue); });
}

void InitLutsLinear(DeviceHandle& handle) {
  for (const uint16_t lut : {0, 1, 2}) CallSlot<Slot::WriteLUTLin>(handle, lut);
}

// A wide table takes seconds to load, so it is loaded only when another one was there.
void UseTables(DeviceHandle& handle, ColourLutState wanted, void (*load)(DeviceHandle&)) {
  ColourLutState& state = ZetaOf(handle).colourLuts;
  if (state != wanted) {
    const uint16_t errorBefore = handle.errorCode;
    load(handle);
    // A load that changes the error code leaves the state at None, so the next mode that wants
    // these tables loads them again.
    state = handle.errorCode == errorBefore ? wanted : ColourLutState::None;
  }
  // Needed even when nothing was loaded, because kRgbDirect switches the path off while leaving
  // the tables and their recorded state alone.
  CallSlot<Slot::SelInputLUT>(handle, 1);
}

// Runs as the shared code's hook for a colour-mode change. The window is marked as changed for any
// real format, but tables are handled only when the mode differs from the previous one and is
// listed in SetsUpTables.
ColorFormat PrepareTables(DeviceHandle& handle, const ColorModeChange& change) {
  if (change.format != ColorFormat::None) ZetaOf(handle).windowChanged = true;
  if (change.mode == change.previous || !SetsUpTables(change.mode) ||
      !Require(handle, HasChips, "SelColorMode")) {
    return change.format;
  }
  // Modes 7, 10 and 11 share the identity table, so moving among them loads nothing. Going from 7
  // to 8 and back loads twice, since the linear tables replace the identity.
  if (UsesIdentity(change.mode)) UseTables(handle, ColourLutState::Identity, InitLutIdentity);
  if (change.mode == kRgbThroughTables) UseTables(handle, ColourLutState::Linear, InitLutsLinear);
  if (change.mode == kConverted565) UseTables(handle, ColourLutState::Ramp555, InitLut555);
  if (change.mode == kRgbDirect) CallSlot<Slot::SelInputLUT>(handle, 0);
  return change.format;
}

}  // namespace

uint16_t SelColorMode(DeviceHandle& handle, uint16_t word) {
  return SelectColorMode(handle, word, PrepareTables);
}

void ApplyColourMode(DeviceHandle& handle) { ApplyColorModeInForce(handle, PrepareTables); }

// Formats 0 and 6 share the bridge's mode word. Only the colour-space conversion forms the 5-5-5
// index that the wide table turns into a 16-bit pixel; without it each channel gives a byte, and
// every line of a 16-bit window would be left half empty.
ColorFormat DeliverableFormat(DeviceHandle& handle, ColorFormat format) {
  if (format != ColorFormat::Rgb16) return format;
  // Asks the chip field rather than the colour mode, so a conversion that the host set through
  // SetCSCReg counts as well.
  return ReadChip(handle, Lca1Of(handle), kLca1Mode) == kConvert ? format : ColorFormat::None;
}

uint16_t SelCSCMode(DeviceHandle& handle, uint16_t mode) {
  ZetaData& data = ZetaOf(handle);
  const uint16_t previous = data.cscOverride;
  if (mode == KD_QUERY) return previous;
  const CapturePause pause(handle, CapturePause::kRestart);
  data.windowChanged = true;
  // Must be stored before ApplyCscMode, which looks at it: 0 brings back the conversion that suits
  // the colour mode, and any other value leaves the field as it is.
  data.cscOverride = mode;
  ApplyCscMode(handle);
  return previous;
}

void SetCSCReg(DeviceHandle& handle, uint16_t reg, uint16_t mask, uint16_t shift, uint16_t value) {
  // Called as a user function rather than through a slot with a HasChips condition, so it makes
  // that check itself.
  if (!Require(handle, HasChips, "SetCSCReg")) return;
  WriteLca1Field(handle, {reg, mask, shift, kLcaShadow}, value);
}

void InstallLutCommands(DeviceHandle& handle) {
  Install<Slot::SelInputLUT, SelInputLUT, HasChips>(handle);
  Install<Slot::WriteLUTEntries, WriteLUTEntries, HasChips>(handle);
  Install<Slot::ReadLUTEntries, ReadLUTEntries, HasChips>(handle);
  Install<Slot::SelCSCMode, SelCSCMode, HasChips>(handle);
}

}  // namespace kd
