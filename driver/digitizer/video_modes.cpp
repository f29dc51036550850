/*
 * Turns a mode word into a signal, a timing format and a norm, and a timing format into a capture
 * window. SelVideoMode decodes the word and hands the result to the board's applyVideoMode, for
 * which SetRgbSyncMode and ApplyTimingFormat are the building blocks. ApplyTimingFormat picks a
 * StandardTiming, clips it to the board's limits, derives the acquire definition and both timing
 * RAM images from it, loads the RAMs and sets the pixel clock last. Definition and window come
 * from the same clipped values and so agree in size.
 */
#include "driver/digitizer/video_modes.h"

#include <algorithm>

#include "driver/digitizer/lca0.h"
#include "driver/digitizer/timing_ram.h"
#include "driver/framework/base/arithmetic.h"
#include "driver/framework/commands/slots.h"

namespace kd {
namespace {

constexpr uint16_t kCustomMode = 0x8000;
constexpr PortField kRgbSyncMode{Port::Clock, 0x60};

constexpr VideoMode kNoMode{Signal::Unavailable, TimingFormat::Keep, Norm::Keep};

// The rows behind the last one here change nothing but the input.
constexpr VideoMode kVideoModeTable[30] = {
    {Signal::Composite, TimingFormat::Lines576, Norm::Monochrome},  // 0
    {Signal::Composite, TimingFormat::Lines576, Norm::Monochrome},
    {Signal::Composite, TimingFormat::Lines480, Norm::Monochrome},
    {Signal::GreyScale, TimingFormat::Lines576, Norm::Pal},
    {Signal::GreyScale, TimingFormat::Lines480, Norm::Ntsc},
    {Signal::GreyScale, TimingFormat::Lines576, Norm::Secam},  // 5
    {Signal::LumaChroma, TimingFormat::Lines576, Norm::Pal},
    {Signal::Rgb, TimingFormat::Variable, Norm::Monochrome},
    {Signal::Composite, TimingFormat::Lines576, Norm::Monochrome},
    {Signal::GreyScale, TimingFormat::Lines576, Norm::Pal},
    {Signal::PlainRgb, TimingFormat::Lines576, Norm::Keep},  // 10
    // clang-format off
    kNoMode, kNoMode, kNoMode, kNoMode, kNoMode, kNoMode, kNoMode, kNoMode, kNoMode, kNoMode,
    // clang-format on
    {Signal::LumaChroma, TimingFormat::Lines480, Norm::Ntsc},  // 21
    {Signal::LumaChroma, TimingFormat::Lines576, Norm::Secam},
};

// Entries of the timing RAMs, both ends included.
struct Range {
  uint16_t first;
  uint16_t last;
};

struct StandardTiming {
  double pixelClock;  // MHz
  uint16_t x;
  uint16_t y;
  uint16_t width;
  uint16_t lines;  // of a field
  Range clampPulse;
  Range midLine;
  uint16_t blankingLines;
  bool oddFieldOnTop;
  bool spreadable;  // the window follows SETSCALERMODE
};

constexpr StandardTiming kTiming576{.pixelClock = 14.75,
                                    .x = 152,
                                    .y = 19,
                                    .width = 768,
                                    .lines = 288,
                                    .clampPulse = {90, 100},
                                    .midLine = {300, 700},
                                    .blankingLines = 21,
                                    .oddFieldOnTop = false,
                                    .spreadable = true};

// A line takes 64 microseconds; the clamp comes after 6 of them and the picture after 9.2.
constexpr StandardTiming Timing480ForClock(double megahertz) {
  // The cast cuts off the fraction. At 13.5 MHz, 9.2 microseconds give x = 124, 6 give a clamp
  // pulse from 81 to 91, and 64 give 864 clocks, whose middle third runs from 288 to 576.
  const auto clocks = [&](double microseconds) {
    return static_cast<uint16_t>(microseconds * megahertz);
  };
  return {
      .pixelClock = megahertz,
      .x = clocks(9.2),
      .y = 14,
      .width = 640,
      .lines = 240,
      .clampPulse = {clocks(6), static_cast<uint16_t>(clocks(6) + 10)},
      .midLine = {static_cast<uint16_t>(clocks(64) / 3), static_cast<uint16_t>(2 * clocks(64) / 3)},
      .blankingLines = 16,
      .oddFieldOnTop = true,
      .spreadable = false};
}

constexpr StandardTiming kTiming480 = Timing480ForClock(13.5);

// An interleaved frame at the start of the capture buffer. The DMA programs learn of it only when
// the host hands the definition back.
void DescribeFrame(AcquireDef& definition, const StandardTiming& timing) {
  definition.flags = KD_ACQUIRE_FIELDS;
  const uint16_t reserved[] = {1, 1, timing.blankingLines, 1, 1};
  std::ranges::copy(reserved, definition.reserved2);
  definition.fieldsPerFrame = 2;
  for (const int element : {KD_ODD, KD_EVEN}) {
    definition.target[element] = 0;
    definition.lineStep[element] = 0;
    definition.reserved48[element] = 0;
    definition.width[element] = timing.width;
    definition.reserved64[element] = 0;
    definition.lines[element] = timing.lines;
    definition.x[element] = 0;
    // Both fields have target 0, so y alone separates their lines: the field on top gets 0 and the
    // other 1. With kTiming576 the odd field gets 1 and the even one 0.
    definition.y[element] = (element == KD_ODD) == timing.oddFieldOnTop ? 0 : 1;
  }
}

void ProgramTimingWindow(DeviceHandle& handle, const StandardTiming& timing) {
  DigitizerData& data = DigitizerOf(handle);
  TimingImage& pixels = data.timingRams[kPixelRam].wanted;
  TimingImage& lines = data.timingRams[kLineRam].wanted;
  // Both images start out empty, so a new format drops the edits that SetVideoTiming made before.
  pixels = lines = {};

  const bool spread = timing.spreadable && data.spreadWindow;
  FillTimingRamWindow(pixels, timing.x, timing.x + timing.width - 1, timing.width,
                      spread ? kDigitizerBoard.timingPairing(handle) : 1);
  FillTimingRamWindow(lines, timing.y, timing.y + timing.lines - 1, timing.lines, 1);
  SetTimingRamBits(pixels, timing.clampPulse.first, timing.clampPulse.last, 1, kClampPulse, true);
  SetTimingRamBits(pixels, timing.midLine.first, timing.midLine.last, 1, kMidLine, true);
  LoadTimingRam(handle);
}

// The timing comes by value because it is clipped here, while the constants must keep their full
// size. Two fields share the frame, so a field gets at most half of maxHeight: 480 allows 240
// lines.
void SetupTiming(DeviceHandle& handle, StandardTiming timing) {
  const BoardBlock& block = *handle.block;
  timing.width = std::min<int>(timing.width, block.maxWidth);
  timing.lines = std::min<int>(timing.lines, block.maxHeight / 2);
  DescribeFrame(DataOf(handle).acquireDef, timing);
  ProgramTimingWindow(handle, timing);
  DigitizerOf(handle).windowChanged = true;
}

// The mode is recorded before the board applies it. The whole word goes along because bits 8 to
// 10, the sync polarity, are not part of the decoded mode.
void EnterVideoMode(DeviceHandle& handle, VideoMode mode, uint16_t word) {
  DigitizerData& data = DigitizerOf(handle);
  data.windowChanged = true;
  data.videoMode = mode;
  kDigitizerBoard.applyVideoMode(handle, mode, word);
}

}  // namespace

uint16_t SelVideoMode(DeviceHandle& handle, uint16_t word) {
  const uint16_t previous = handle.block->videoMode;
  if (word == KD_QUERY) return previous;
  if (word == KD_REAPPLY) word = previous;
  // Stored before the default row is filled in below, so a request for 0 is kept as 0 and
  // KD_REAPPLY then chooses the board's default again.
  handle.block->videoMode = LowByte(word);

  if (word & kCustomMode) {
    const auto digit = [&](int position) {
      return static_cast<uint8_t>(word >> 4 * position & 15);
    };
    // For example, 0x8121 gives signal 1, format 2 and norm 1. The mode table is not consulted on
    // this path.
    EnterVideoMode(handle, {Signal{digit(0)}, TimingFormat{digit(1)}, Norm{digit(2)}}, word);
    return previous;
  }
  // The default is merged in with OR, so the sync bits above the low byte survive.
  if (LowByte(word) == 0) word |= kDigitizerBoard.defaultVideoMode;
  const uint8_t row = LowByte(word);
  // Rows 11 to 20 hold kNoMode and are refused, as are numbers from 30 on; the mode in force is
  // then left as it is.
  if (row >= std::size(kVideoModeTable) || kVideoModeTable[row].signal == Signal::Unavailable) {
    SetErrorFmt(handle, ErrorCode::IllegalArgument, "video mode #%d", row);
  } else {
    EnterVideoMode(handle, kVideoModeTable[row], word);
  }
  return previous;
}

void SetRgbSyncMode(DeviceHandle& handle, uint16_t word) {
  // The lowest set bit of 8 to 10 wins. In 0x0600 bits 9 and 10 are set, which gives 3, and both
  // polarity fields become 1.
  const uint16_t polarity = Bit(word, 8) ? 2 : Bit(word, 9) ? 3 : Bit(word, 10) ? 1 : 0;
  WriteLca0Field(handle, kSeparateSync, 1);
  WritePort(handle, kRgbSyncMode, 3);
  WriteLca0Field(handle, kSyncPolarityHigh, Bit(polarity, 1));
  WriteLca0Field(handle, kSyncPolarityLow, Bit(polarity, 0));
}

bool ApplyTimingFormat(DeviceHandle& handle, TimingFormat format) {
  if (format != TimingFormat::Lines576 && format != TimingFormat::Lines480) return false;
  const StandardTiming& timing = format == TimingFormat::Lines576 ? kTiming576 : kTiming480;
  // Undoes the 3 that SetRgbSyncMode writes to this port field.
  WritePort(handle, kRgbSyncMode, 0);
  SetupTiming(handle, timing);
  CallSlot<Slot::SetPixelFreq>(handle, timing.pixelClock);
  return true;
}

}  // namespace kd
