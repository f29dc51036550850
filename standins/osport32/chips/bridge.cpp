/*
 * Models the bridge's register window and moves one video field at a time from the front end into
 * memory. A field goes through BeginField, FirstLine and EndField in that order: the first decides
 * whether it is taken, the second latches addresses and layout, the third copies the pixels and
 * describes the result. Register writes may fall between these calls, and WriteCapture can drop
 * the field there. Registers and configuration dwords live in the shared BoardState; the field's
 * progress, the I2C result and the traces belong to the bridge.
 */
#include "standins/osport32/chips/bridge.h"

#include "standins/osport32/chips/pci_config.h"

namespace kdsim {
namespace {

constexpr uint16_t kVendor = 0x8086;
constexpr uint16_t kDevice = 0x1223;
constexpr uint32_t kFirstLatency = 32;

// Where there are two, the even field's register or bit is named and the odd field's follows it.
constexpr uint32_t kDmaStart = 0x00;  // three planes for each field
constexpr uint32_t kDmaStride = 0x18;
constexpr uint32_t kDmaMode = 0x30;
constexpr uint32_t kCapture = 0x40;
constexpr uint32_t kInterrupt = 0x48;
constexpr uint32_t kI2cDirect = 0x64;
constexpr uint32_t kDmaEnd = 0x8C;
constexpr uint32_t kPairSize = 8;
// The bridge moves whole dwords: a field begins at the dword that holds its start address.
constexpr uint32_t kDwordAddress = ~3u;

constexpr uint32_t kContinuous = 0x0001;
constexpr uint32_t kSingle = 0x0004;
constexpr uint32_t kFieldDone = 0x0010;
constexpr uint32_t kPrst = 0x0040;
constexpr uint32_t kFifoEnable = 0x0080;
constexpr uint32_t kFifoOverrun = 0x0100;
constexpr uint32_t kAddressOverrun = 0x0400;
constexpr uint32_t kRangeCheck = 0x8000;

constexpr uint32_t kEvents = 0x7;
constexpr int kEnableShift = 8;

constexpr uint32_t kI2cBusy = 0x01000000;
constexpr int kI2cResultShift = 24;
constexpr Nanoseconds kI2cTransferTime = 290 * kMicrosecond;  // three bytes at 100 kHz

// The odd field's bit sits directly above the even one's, so Both(0x0010) is 0x0030.
constexpr uint32_t Both(uint32_t evenBits) { return evenBits | evenBits << 1; }

// A dword that is not listed yields 0, and WriteConfig then leaves it as the constructor set it.
uint32_t WritableConfigBits(uint32_t dword) {
  switch (dword) {
    case kPciCommand:
      return kPciMemorySpace | kPciBusMaster;
    case kPciLatency:
      return kPciLatencyTimer;
    case kPciBase:
      // For the 4096-byte window the mask is 0xFFFFF000; PCI software writes all ones and learns
      // the size from the bits that stick.
      return ~(Bridge::kWindowSize - 1);
    case kPciInterrupt:
      return kPciInterruptLine;
    default:
      return 0;
  }
}

// The whole word has to match: a mode that differs in a single bit gives no layout, and FirstLine
// then loses the field.
std::optional<Layout> LayoutOfMode(uint32_t mode) {
  switch (mode) {
    case 0xEEEEEE01:
      return Layout::Word;
    case 0x39393900:
      return Layout::Rgb32;
    case 0xEEEEEE41:
      return Layout::Yuv;
    case 0xAAAAFFC1:
      return Layout::Planar2;
    case 0xAAAAFFC2:
      return Layout::Planar4;
    case 0xAAAAFFC3:
      return Layout::Planar16;
    default:
      return std::nullopt;
  }
}

}  // namespace

Bridge::Bridge(Surroundings& around, BoardState& state, uint32_t baseAddress, uint8_t irq)
    : bus_(around, state.counters), around_(around), state_(state) {
  state.pciConfig[kPciIdentity] = PciIdentity(kVendor, kDevice);
  state.pciConfig[kPciCommand] = kPciMemorySpace;
  state.pciConfig[kPciClass] = kPciVideoClass;
  state.pciConfig[kPciLatency] = kFirstLatency << kPciLatencyShift;
  state.pciConfig[kPciInterrupt] = kPciInterruptPinA | irq;
  WriteConfig(kPciBase, baseAddress);
}

void Bridge::WriteConfig(uint32_t dword, uint32_t value) {
  const uint32_t writable = WritableConfigBits(dword);
  if (writable)
    state_.pciConfig[dword] = (state_.pciConfig[dword] & ~writable) | (value & writable);
}

uint32_t Bridge::BaseAddress() const { return state_.pciConfig[kPciBase]; }
bool Bridge::DecodesMemory() const { return state_.pciConfig[kPciCommand] & kPciMemorySpace; }

uint32_t Bridge::ReadOther(uint32_t offset) const {
  if (offset >= sizeof state_.registers) return 0;
  // WriteOther strips the busy bit before storing, so it is worked out from the clock at each
  // read.
  return Register(offset) | (offset == kI2cDirect && around_.now < i2cBusyUntil_ ? kI2cBusy : 0);
}

void Bridge::WriteOther(uint32_t offset, uint32_t value) {
  if (offset == kCapture) {
    WriteCapture(value);
  } else if (offset == kInterrupt) {
    // Event bits clear where a 1 is written, the rest is stored as written: 0x0105 overwritten
    // with 0x0101 becomes 0x0104.
    Register(offset) = (value & ~kEvents) | (Register(offset) & kEvents & ~value);
  } else if (offset == kI2cDirect) {
    Register(offset) = value & ~kI2cBusy;
    // A write without the busy bit thus ends the wait, even the endless one of a hanging transfer.
    i2cBusyUntil_ = 0;
    if (value & kI2cBusy) RunI2cTransfer(value);
  } else if (offset < sizeof state_.registers) {
    Register(offset) = value;
    // The subtraction is unsigned, so offsets below kDmaEnd wrap to huge values and one comparison
    // covers 0x8C to 0x93.
    if (offset < kDmaMode + kPairSize || offset - kDmaEnd < kPairSize) {
      ++state_.counters.dmaRegisterWrites;
    }
  }
}

// A 1 sets a single-capture bit and clears a status bit; a 0 changes neither. Stopping the FIFO
// drops the field in progress and the single captures that wait.
void Bridge::WriteCapture(uint32_t value) {
  constexpr uint32_t kStatus = Both(kFieldDone | kFifoOverrun | kAddressOverrun);
  uint32_t& capture = Register(kCapture);
  // With 0x0094 in the register, writing 0x0090 leaves 0x0084: the even field's done bit is
  // cleared, its waiting single capture survives.
  capture = (value & ~kStatus) | (capture & kStatus & ~value) | (capture & Both(kSingle));
  if (!(capture & kFifoEnable)) {
    capture &= ~Both(kSingle);
    // EndField then returns at once, with neither a done bit nor an end interrupt.
    field_ = Field::None;
  }
  bus_.SetPrst(capture & kPrst);
}

void Bridge::RunI2cTransfer(uint32_t frame) {
  auto data = static_cast<uint8_t>(frame);
  // The frame holds address, sub-address and data from bit 23 down; narrowing to bytes drops the
  // busy bit above them. While the bypass is on, the transfer aborts without touching the bus.
  const auto outcome = i2cControl_ & kBypass ? I2cBus::Outcome::Aborted
                                             : bus_.RunTransfer(frame >> 16, frame >> 8, data);
  i2cBusyUntil_ = outcome == I2cBus::Outcome::Hanging ? UINT64_MAX : around_.now + kI2cTransferTime;
  // The abort bit outlasts later successful transfers until a 1 is written to it in kI2cControl,
  // while the data byte is replaced each time.
  i2cResult_ = (i2cResult_ & kAborted) | uint32_t{data} << kI2cResultShift;
  if (outcome == I2cBus::Outcome::Aborted) i2cResult_ |= kAborted;
}

bool Bridge::Wants(bool odd) const {
  return (Register(kCapture) & kFifoEnable) &&
         (Register(kCapture) & (kContinuous | kSingle) << odd);
}

void Bridge::BeginField(bool odd, bool offered) {
  Raise(kFieldBegin);
  odd_ = odd;
  // Latched now, so that a single capture requested during the field is not cleared by EndField
  // but waits for a later field.
  single_ = Register(kCapture) & kSingle << odd;
  field_ = offered && Wants(odd) ? Field::Begun : Field::None;
}

// Overruns are flagged here, so that they show while a single capture still runs.
void Bridge::FirstLine(const FrontEnd& frontEnd) {
  if (field_ != Field::Begun) return;
  uint32_t& capture = Register(kCapture);
  for (int plane = 0; plane < FieldDma::kPlanes; ++plane) {
    // Plane 1 of an odd field has offset 16, so its start is read at 0x10 and its stride at 0x28.
    const uint32_t offset = 4 * (odd_ * FieldDma::kPlanes + plane);
    dma_.start[plane] = Register(kDmaStart + offset) & kDwordAddress;
    dma_.skip[plane] = Register(kDmaStride + offset);
  }
  // The last dword counts in full: an end of 0x00FFFFFC gives a limit of 0x01000000. Without the
  // range check the limit is 2^32, which needs the 64 bits.
  const uint32_t lastByte = capture & kRangeCheck ? Register(kDmaEnd + 4 * odd_) | 3 : UINT32_MAX;
  dma_.limit = uint64_t{lastByte} + 1;
  dma_.raster.columns.count = dma_.raster.rows.count = 0;
  frontEnd.Scan(dma_.raster);

  auto layout = LayoutOfMode(Register(kDmaMode + 4 * odd_));
  if (layout) layout = frontEnd.Deliver(*layout);

  // A lost field still gets its done bit and end interrupt in EndField, but no CapturedField.
  field_ = Field::Lost;
  if (!layout || !state_.BusMastering() || around_.faults.fifoOverrun) {
    capture |= kFifoOverrun << odd_;
  } else if (around_.faults.addressOverrun) {
    capture |= kAddressOverrun << odd_;
  } else {
    field_ = Field::Running;
    dma_.layout = *layout;
    // Unlike the cases above, the field keeps running: Run stops at the limit, and the result is
    // marked as cut.
    if (dma_.Overruns()) capture |= kAddressOverrun << odd_;
  }
}

std::optional<CapturedField> Bridge::EndField(const FrontEnd& frontEnd, uint32_t frame) {
  if (field_ == Field::None) return std::nullopt;
  // Bus mastering is checked again, since switching it off after the first line loses the field
  // too.
  const bool running = field_ == Field::Running && state_.BusMastering();
  field_ = Field::None;
  if (single_) Register(kCapture) &= ~(kSingle << odd_);
  Register(kCapture) |= kFieldDone << odd_;
  Raise(odd_ ? kOddEnd : kEvenEnd);

  if (!running || !dma_.Run(frontEnd, frame, around_.ledger)) return std::nullopt;
  ++state_.counters.fieldsCaptured;
  return CapturedField{.frame = frame,
                       .odd = odd_,
                       .address = dma_.start[0],
                       .input = dma_.raster.input,
                       .width = dma_.raster.columns.count,
                       .lines = dma_.raster.rows.count,
                       .firstRow = dma_.raster.rows.positions[0],
                       .cut = dma_.Overruns()};
}

bool Bridge::IsWritingInto(const Item& memory) const {
  // Tests the first plane's first byte, at the address latched by FirstLine rather than the one
  // now in the register.
  return field_ == Field::Running && state_.BusMastering() && memory.Holds(dma_.start[0], 1);
}

uint32_t Bridge::EnabledEvents() const { return Register(kInterrupt) >> kEnableShift & kEvents; }
void Bridge::Acknowledge(uint32_t events) { Register(kInterrupt) &= ~events; }

void Bridge::Raise(Event event) {
  Register(kInterrupt) |= 1 << event;
  // The status bit is set even for a disabled event; the count grows only for an enabled one,
  // whether or not the previous one was acknowledged.
  if (EnabledEvents() & 1 << event) ++interrupts_[event];
}

void Bridge::StartTrace() {
  tracing_ = true;
  writes_.Clear();
  bus_.StartTrace();
}

void Bridge::StopTrace() {
  tracing_ = false;
  bus_.StopTrace();
}

void Bridge::Trace(uint32_t offset, uint32_t value) {
  writes_.Add({around_.now, offset, value});
  // Write has already driven the lines, so this records their new state.
  if (offset == kI2cControl) bus_.TraceLines();
}

}  // namespace kdsim
