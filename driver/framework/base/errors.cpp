/*
 * Turns a Status or an ErrorCode into the code and text that a host reads from the handle. A
 * Status passes through the table, which supplies its ErrorCode and wording, and the caller's
 * formatted context goes in front. The setters end in SetErrorIfNone, which stores code and text
 * together and only while errorCode is 0; ClearError opens the handle for the next error.
 */
#include "driver/framework/base/errors.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iterator>

namespace kd {
namespace {

// Indexed by the numeric value of Status, so a row's position matters: Status::CaptureTimeout is
// 21 and finds "capture timeout" at index 21. The repeated "ill vreg index" rows serve values 19
// and 20; dropping one would shift every later text.
constexpr ErrorTableEntry kErrorTable[] = {
    {"ok", ErrorCode::None},
    {"*** not ok ***", ErrorCode::None},
    {"out of memory", ErrorCode::OutOfMemory},
    {"VXD buffer request call failed", ErrorCode::CaptureBuffer},
    {"misaligned capture buffer", ErrorCode::CaptureBuffer},
    {"capture buffer empty", ErrorCode::CaptureBuffer},
    {"video buffer (capture/display) undefined", ErrorCode::CaptureBuffer},
    {"capture buffer undefined", ErrorCode::CaptureBuffer},
    {"capture buffer not found", ErrorCode::CaptureBuffer},
    {"image buffer too small", ErrorCode::CaptureBuffer},
    {"illegal video format", ErrorCode::IllegalArgument},
    {"can't find PCI display board", ErrorCode::BoardNotFound},
    {"PCI device not found", ErrorCode::BoardNotFound},
    {"no PCI bios detected", ErrorCode::Hardware},
    {"no PCI-IRQ reserved", ErrorCode::Hardware},
    {"register base undefined", ErrorCode::Hardware},
    {"PCI word read error", ErrorCode::Hardware},
    {"PCI word write error", ErrorCode::Hardware},
    {"ill vreg type", ErrorCode::Hardware},
    {"ill vreg index", ErrorCode::Hardware},
    {"ill vreg index", ErrorCode::Hardware},
    {"capture timeout", ErrorCode::Hardware},
    {"dma fifo overrun", ErrorCode::Hardware},
    {"dma address overrun", ErrorCode::Hardware},
    {"illegal run mode", ErrorCode::IllegalArgument},
    {"illegal color index", ErrorCode::IllegalArgument},
    {"illegal video input", ErrorCode::IllegalArgument},
    {"illegal video standard", ErrorCode::IllegalArgument},
    {"illegal video signal type", ErrorCode::IllegalArgument},
    {"illegal dac value", ErrorCode::IllegalArgument},
    {"illegal dac number", ErrorCode::IllegalArgument},
    {"capture window too big", ErrorCode::IllegalArgument},
    {"overlay window too big", ErrorCode::IllegalArgument},
    {"no field selected", ErrorCode::IllegalArgument},
    {"illegal display format, no overlay possible", ErrorCode::IllegalArgument},
    {"illegal color value", ErrorCode::IllegalArgument},
    {"illegal output field mode", ErrorCode::IllegalArgument},
    {"illegal lut mode", ErrorCode::IllegalArgument},
    {"illegal vertical filter mode", ErrorCode::IllegalArgument},
    {"illegal horizontal mode", ErrorCode::IllegalArgument},
    {"illegal filter parameter selection", ErrorCode::IllegalArgument},
    {"illegal vertical noise reduction mode", ErrorCode::IllegalArgument},
    {"irq not hooked", ErrorCode::Hardware},
    {"overlay active", ErrorCode::Hardware},
    {"overlay not active", ErrorCode::Hardware},
    {"DMSD not found", ErrorCode::BoardNotFound},
    {"no i2c write acknowledge", ErrorCode::I2c},
    {"no i2c read address acknowledge", ErrorCode::I2c},
    {"no i2c read data acknowledge", ErrorCode::I2c},
    {"i2c read sub address not zero", ErrorCode::I2c},
    {"i2c write timeout", ErrorCode::I2c},
    {"i2c read timeout", ErrorCode::I2c},
    {"ill i2c shadow address", ErrorCode::I2c},
    {"error %u undefined", ErrorCode::Hardware},
};
// Compares only the number of rows, 54 for Undefined = 53. Two rows swapped by mistake would still
// compile.
static_assert(std::size(kErrorTable) == static_cast<size_t>(Status::Undefined) + 1);

}  // namespace

const ErrorTableEntry& GetErrorTableEntry(Status status) {
  // Values past the end get the last row, so 60 reads entry 53. A negative value becomes a huge
  // size_t in the cast and ends there too.
  return kErrorTable[std::min(static_cast<size_t>(status), std::size(kErrorTable) - 1)];
}

void SetErrorText(DeviceHandle& handle, const char* text) {
  // A handle may have no text buffer; its error code is still kept.
  if (handle.errorText) CopyText({handle.errorText, KD_ERROR_TEXT_SIZE}, text);
}

void ClearError(DeviceHandle& handle) {
  handle.errorCode = 0;
  SetErrorText(handle, "");
}

void SetErrorIfNone(DeviceHandle& handle, ErrorCode code, const char* text) {
  // Tests the whole word, flag bits included, whereas PendingError masks them off. A stored
  // ErrorCode::None leaves the word at 0, so the next error replaces that text.
  if (handle.errorCode != 0) return;
  handle.errorCode = static_cast<uint16_t>(code);
  SetErrorText(handle, text);
}

// A text that the pending error keeps out is never formatted: a command that goes on after its
// first error (an image load past the area of interest, for one) may refuse thousands of rows.
void SetErrorFmt(DeviceHandle& handle, ErrorCode code, const char* format, ...) {
  if (handle.errorCode != 0) return;
  char text[KD_ERROR_TEXT_SIZE];
  va_list arguments;
  va_start(arguments, format);
  // Cuts a long message to fit and always terminates it. The local array has the size of the
  // handle's text buffer.
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  SetErrorIfNone(handle, code, text);
}

namespace {

// Takes a va_list because a variadic function cannot pass its "..." on to another; SetTableError
// and ReportFailure both hand theirs over here and call va_end themselves.
void SetTableErrorV(DeviceHandle& handle, Status status, const char* context, va_list arguments) {
  if (handle.errorCode != 0) return;
  char where[KD_ERROR_TEXT_SIZE];
  std::vsnprintf(where, sizeof where, context, arguments);
  const ErrorTableEntry& entry = GetErrorTableEntry(status);
  // The context is expanded first and then passed as an argument, so a percent sign in it or in
  // the table text is not read as a conversion. Context "Snap()w%c" with 'c' and CaptureTimeout
  // gives "Snap()wc - capture timeout" and code 34. A very long context pushes the table text out
  // of the buffer.
  SetErrorFmt(handle, entry.code, "%s - %s", where, entry.text);
}

}  // namespace

void SetTableError(DeviceHandle& handle, Status status, const char* context, ...) {
  va_list arguments;
  va_start(arguments, context);
  SetTableErrorV(handle, status, context, arguments);
  va_end(arguments);
}

// Status polls run through here for every serial transfer, so a success formats nothing.
void ReportFailure(DeviceHandle& handle, Status status, const char* context, ...) {
  // Leaves before va_start, so no va_end is owed on this path.
  if (!Failed(status)) return;
  va_list arguments;
  va_start(arguments, context);
  SetTableErrorV(handle, status, context, arguments);
  va_end(arguments);
}

}  // namespace kd
