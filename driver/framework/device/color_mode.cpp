#include "driver/framework/device/color_mode.h"

#include "driver/framework/base/arithmetic.h"
#include "driver/framework/board/board_data.h"
#include "driver/framework/commands/slots.h"

namespace kd {
namespace {

using enum ColorFormat;

constexpr uint16_t kForDisplay = 0x8000;
constexpr uint16_t kRawFormat = 0x2000;  // the low byte is the format itself

constexpr ColorFormat kFormatOfMode[] = {
    Grey,  None,  None,  None,   None,    None,  None, Rgb16, Rgb32, Grey,   // 0 to 9
    Rgb32, Rgb32, None,  Yuv422, Planar2, Rgb16, None, Rgb32, Rgb16, Rgb16,  // 10 to 19
    Rgb16, Rgb16, Rgb16, Rgb16,  Rgb16,   Rgb16,                             // 20 to 25
};

// `previous` decides whether the board's set-up for the mode runs.
void ApplyColorMode(DeviceHandle& handle, uint16_t word, uint16_t previous,
                    PrepareColorMode prepare) {
  const uint16_t mode = word & ~kForDisplay;
  ColorFormat format = mode & kRawFormat ? ColorFormat{LowByte(mode)} : None;
  if (mode < std::size(kFormatOfMode)) {
    format = kFormatOfMode[mode];
    handle.block->colourMode = mode;
  }
  if (prepare) format = prepare(handle, {previous, mode, format});

  if (format == None) {
    SetErrorFmt(handle, ErrorCode::IllegalArgument, "SelColorMode(%d!)", mode);
    handle.errorCode |= KD_ERROR_FLAG_STATE;
    return;
  }
  // Before INITBOARD there is no program, and the mode is kept all the same.
  const HardwareResources* hardware = FindHardware(handle);
  DmaProgram* program = !hardware            ? nullptr
                        : word & kForDisplay ? hardware->displayProgram.get()
                                             : hardware->captureProgram.get();
  ReportFailure(handle, SetDmaColorFormat(program, format), "SelColorMode(%d)", mode);
}

}  // namespace

uint16_t SelectColorMode(DeviceHandle& handle, uint16_t word, PrepareColorMode prepare) {
  const uint16_t previous = handle.block->colourMode;
  const uint16_t mode = word & ~kForDisplay;
  if (mode == KD_QUERY || !Require(handle, HasBoardData, "SelColorMode")) return previous;
  ApplyColorMode(handle, word, previous, prepare);
  return previous;
}

void ApplyColorModeInForce(DeviceHandle& handle, PrepareColorMode prepare) {
  constexpr uint16_t kNoMode = 0xFFFF;
  const HardwareResources* hardware = FindHardware(handle);
  const uint16_t mode = handle.block->colourMode;
  if (!hardware || !hardware->captureProgram || mode >= std::size(kFormatOfMode)) return;
  // Modes of the program's own format have no set-up of their own on any board.
  if (kFormatOfMode[mode] == hardware->captureProgram->colorFormat) return;
  ApplyColorMode(handle, mode, kNoMode, prepare);
}

}  // namespace kd
