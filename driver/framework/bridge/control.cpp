/*
 * Resets the bridge, prepares it for capture, and reads and clears its error and interrupt bits.
 * Error and interrupt status bits are cleared by writing ones, so several writes here acknowledge
 * events and set nothing. ResetBridgeRegisters runs StopBridge before LoadBridgeDefaults, so the
 * address and FIFO registers change while the FIFO is off.
 */
#include "driver/framework/bridge/control.h"

#include "driver/framework/base/arithmetic.h"
#include "driver/framework/base/timing.h"

namespace kd {
namespace {

constexpr uint32_t kTriggerLevels = 0x200020;  // 32, for packed and for planar formats
constexpr uint32_t kFifoLevels = 0x5007C;      // empty at 5, full at 124
constexpr uint32_t kPhases = 0x51212111;
constexpr uint32_t kIncrementAddresses = MaskOf(Field::INCDEC_E) | MaskOf(Field::INCDEC_O);
constexpr uint32_t kPciControlRunning = 0x100 | kIncrementAddresses;

// Beyond an end address of 0, so nothing is written until a field has been programmed.
constexpr uint32_t kParkedAddress = 4;

void WriteFields(const RegisterObject& registers, std::initializer_list<Field> fields,
                 uint32_t value) {
  for (const Field field : fields) WriteField(registers, field, value);
}

bool TakeError(const RegisterObject& registers, Field error) {
  // An error that is not set costs no write; one that is set is cleared for both fields at once.
  if (ReadField(registers, error) == 0) return false;
  WriteField(registers, error, kBothFields);
  return true;
}

}  // namespace

void StopBridge(const RegisterObject& registers, uint32_t running) {
  constexpr uint32_t kFrameMilliseconds = 40;
  WriteField(registers, Field::CAPTURE, running);
  // At 25 frames a second this is one frame, so events of a picture still arriving come before the
  // status is cleared.
  DelayMilliseconds(kFrameMilliseconds);
  WriteField(registers, Field::INTR, kIntrStatusBits);
  ClearI2CControl(registers);
  WriteField(registers, Field::CAPTURE, kCaptureRange);
}

void LoadBridgeDefaults(const RegisterObject& registers, uint32_t running) {
  using enum Field;
  WriteFields(registers, {DMA_1_E, DMA_2_E, DMA_3_E, DMA_1_O, DMA_2_O, DMA_3_O}, kParkedAddress);
  WriteFields(registers, {DMAEND_E, DMAEND_O}, 0);
  WriteField(registers, TRIGGER, kTriggerLevels);
  WriteField(registers, PCICTRL, kIncrementAddresses);
  WriteField(registers, RTRYCNTR, 0);
  WriteField(registers, FIFO_PTR, kFifoLevels);
  WriteField(registers, PHASES, kPhases);
  // Last, because `running` may switch the FIFO on, and by now the start addresses of 4 lie beyond
  // the end addresses of 0.
  WriteField(registers, CAPTURE, running);
}

void ResetBridgeRegisters(const RegisterObject& registers) {
  StopBridge(registers, kCaptureRange | kCaptureFifo);
  LoadBridgeDefaults(registers, kCaptureRange | kCaptureFifo);
}

void ResetCaptureEngine(const RegisterObject& registers) {
  ClearPrstBit(registers);
  // VRSTN is set while the FIFO is still off. After the wait, kCaptureReady turns the FIFO on and
  // clears the done and error bits that came up meanwhile. PRST stays 0 until SetPrstBit is
  // called.
  WriteField(registers, Field::CAPTURE, kCaptureRange | kCaptureVideoOn);
  DelayMilliseconds(kVideoResetMilliseconds);
  WriteField(registers, Field::CAPTURE, kCaptureReady);
}

void InitBridgeRegisters(const RegisterObject& registers) {
  using enum Field;
  WriteField(registers, TRIGGER, kTriggerLevels);
  WriteField(registers, PCICTRL, kPciControlRunning);
  WriteFields(registers, {MASK_E, MASK_O}, 1);
  WriteField(registers, MASKLEN, 0);
  WriteField(registers, FIFO_PTR, kFifoLevels);
  WriteFields(registers, {I2CCTRL1, I2CDIRECT}, 0);
  WriteFields(registers, {I2CD01E, I2CD23E, I2CD45E, I2CD67E}, 0);
  WriteFields(registers, {I2CD01O, I2CD23O, I2CD45O, I2CD67O}, 0);
  WriteField(registers, I2CENABLE, 0);
}

void ClearCaptureErrors(const RegisterObject& registers) {
  // Two kinds of error, with an even and an odd bit each.
  constexpr uint32_t kAllFour = 15;
  WriteField(registers, Field::ANY_ERROR, kAllFour);
}

void ClearCaptureStatus(const RegisterObject& registers) {
  ClearCaptureErrors(registers);
  WriteField(registers, Field::FLDDONE, 0);
}

Status CheckCaptureErrors(const RegisterObject& registers) {
  // Both list elements are evaluated before FirstFailure looks at them, so both errors are cleared
  // although one is returned. When both were set, the address overrun is cleared unreported.
  return FirstFailure({TakeError(registers, Field::CORRUPT) ? Status::FifoOverrun : Status::Ok,
                       TakeError(registers, Field::AERROR) ? Status::AddressOverrun : Status::Ok});
}

uint32_t ReadCaptureStatus(const RegisterObject& registers) {
  const uint16_t interrupts = ReadField(registers, Field::INTR);
  const uint16_t capture = ReadField(registers, Field::CAPTURE);
  return JoinHalves(interrupts, capture);
}

Status SetDmaModeByFormat(const RegisterObject& registers, ColorFormat format, FieldMask fields) {
  const ColorFormatEntry* entry = GetColorFormat(format);
  // A format without a table row leaves the mode registers as they were.
  if (!entry) return Status::IllegalVideoFormat;
  return WriteFieldRun(registers, Field::MODE_E, entry->modeWord, fields);
}

void RestartFifo(const RegisterObject& registers) {
  WriteField(registers, Field::FIFO_I2C_EN, 0);
  WriteField(registers, Field::FIFO_I2C_EN, 1);
}

void ClearI2CControl(const RegisterObject& registers) { WriteField(registers, Field::I2CCTRL1, 0); }

void ClearPrstBit(const RegisterObject& registers) { WriteField(registers, Field::PRST, 0); }

void SetPrstBit(const RegisterObject& registers) { WriteField(registers, Field::PRST, 1); }

void ClearIntrStatus(const RegisterObject& registers) {
  WriteRegister(registers, OffsetOf(Register::INTR), kIntrStatusBits);
}

// The first write drops stale events; the enable bits lie one byte above the status bits.
void WriteIntrMask(const RegisterObject& registers, uint16_t mask) {
  constexpr uint32_t kEnableShift = ShiftOf(Field::ENA_FEND_E) - ShiftOf(Field::STA_FEND_E);
  WriteRegister(registers, OffsetOf(Register::INTR), mask);
  // A mask of 0x3 is written first as 0x3 and then as 0x300. The second value has zeros in the
  // status bits, so an event that arrives between the two writes stays pending and is not lost.
  WriteRegister(registers, OffsetOf(Register::INTR), uint32_t{mask} << kEnableShift);
}

}  // namespace kd
