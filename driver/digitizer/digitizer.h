// What the ZETA and LX boards have in common: the acquisition LCA with its timing RAMs, four port
// latches, a DAC and the pixel-clock synthesiser.
#pragma once

#include <array>
#include <cstdint>

#include "driver/chips/chip.h"
#include "driver/framework/board/board_data.h"

namespace kd {

constexpr size_t kChipCount = 9;
constexpr size_t kDummyChip = 0;
constexpr size_t kDacChip = 8;
constexpr size_t kMaxInputs = 8;
constexpr size_t kDacChannels = 8;

// The value of a setting that the set-up has yet to choose.
constexpr uint16_t kNotChosen = 0x3FFF;

// In the order of their chip numbers.
enum class Port { Input, Clock, Control, Status };
constexpr uint8_t kInputPortAddress = 0x30;
constexpr uint8_t kClockPortAddress = 0x60;
constexpr uint8_t kControlPortAddress = 0x50;
constexpr uint8_t kStatusPortAddress = 0x51;

struct PortField {
  constexpr PortField(Port which, uint16_t mask) : port(which), bits(RegisterBits(0, mask)) {}
  constexpr PortField(Port which, uint16_t mask, uint16_t shift)
      : port(which), bits{0, mask, shift} {}

  Port port;
  ChipField bits;
};

// One entry for each pixel clock of a line, or for each line of a field.
constexpr size_t kTimingEntries = 4096;
using TimingImage = std::array<uint8_t, kTimingEntries>;

struct TimingRam {
  TimingImage wanted{};
  TimingImage loaded{};
  uint16_t capturedEntries = 0xFFFF;  // as of the last load
};

enum TimingRamNumber { kPixelRam = 0, kLineRam = 1 };

enum class Signal : uint8_t {
  Unspecified = 0,
  Rgb = 1,  // on the LX: variable scan
  Composite = 2,
  GreyScale = 3,
  LumaChroma = 4,
  PlainRgb = 5,
  Unavailable = 15,
};
enum class TimingFormat : uint8_t { Keep = 0, Lines576 = 1, Lines480 = 2, Variable = 3 };
enum class Norm : uint8_t { Keep = 0, Pal = 1, Secam = 2, Ntsc = 3, Monochrome = 4 };

struct VideoMode {
  Signal signal;
  TimingFormat format;
  Norm norm;
};

using PerInput = std::array<uint16_t, kMaxInputs>;

struct WindowSize {
  int32_t width;
  int32_t lines;  // of a field
};

// Which fields a frame takes (the flag bits of KD_ACQUIRE_FIELDS), and how many there are.
struct FieldLayout {
  uint16_t fields;
  uint16_t perFrame;
  bool operator==(const FieldLayout&) const = default;
};

inline FieldLayout FieldsOf(const AcquireDef& definition) {
  return {static_cast<uint16_t>(definition.flags & KD_ACQUIRE_FIELDS), definition.fieldsPerFrame};
}

struct DigitizerData : BoardData {
  DigitizerData() {
    gains.fill(1);
    offsets.fill(2047);
  }

  std::array<Chip, kChipCount> chips;  // numbered as for CHIPWRITEDATA
  bool chipsComplete = false;
  char lcaFileNames[2][130] = {};

  TimingRam timingRams[2];
  bool timingRamInStep = false;  // the loaded images are what the RAMs hold
  VideoMode videoMode{};
  std::atomic<bool> windowChanged = true;  // the next snap has to arm the DMA programs again
  // The window that the DMA programs were last given, the one they are created with until then. A
  // video mode rewrites the stored acquire definition, which reaches the programs only when the
  // host hands it back.
  WindowSize programWindow{DmaProgram{}.windowWidth, DmaProgram{}.windowHeight};
  // And the fields that their lines were laid out for: a snap that took others would write one
  // field over the other.
  FieldLayout programFields{KD_ACQUIRE_FIELDS, 2};

  // What the set-up writes to the DAC. They are also the calibration of gain and offset.
  std::array<uint16_t, kDacChannels> dacDefaults{};
  uint16_t dacChannels = kDacChannels;
  PerInput gains{};
  PerInput offsets{};
  std::array<PerInput, kDacChannels> references{};

  double lowPassFrequency = 0;  // MHz
  double pixelClock = 14.18F;   // MHz
  int16_t inputClock = 0;
  uint16_t externalTrigger = 0;
  uint16_t chromaFilter = 0;
  uint16_t snapTimeout = 550;  // milliseconds
  uint16_t selectedBank = 0;
};

// Where the two boards differ in what the shared code does. Each defines one kDigitizerBoard.
struct DigitizerBoard {
  size_t firstPortChip;
  size_t lca0Chip;
  uint16_t inputs;
  PortField dacStrobe;
  uint8_t defaultVideoMode;  // what mode 0 stands for

  void (*applyVideoMode)(DeviceHandle& handle, VideoMode mode, uint16_t word);
  double (*maxPixelClock)(const DeviceHandle& handle);
  // 2 when the pixel timing RAM has to mark its entries in pairs, else 1.
  int (*timingPairing)(const DeviceHandle& handle);
  // Optional: called before a DMA program is armed. Returns the format, or None when the board
  // cannot deliver it.
  ColorFormat (*prepareFormat)(DeviceHandle& handle, ColorFormat format);
  // Optional: GETDEVICEINFO's question for the video processor's identity.
  int32_t (*readMsvpIdentity)(DeviceHandle& handle, uint32_t value);
};

extern const DigitizerBoard kDigitizerBoard;

inline DigitizerData& DigitizerOf(const DeviceHandle& handle) {
  return static_cast<DigitizerData&>(DataOf(handle));
}

// What a handler needs that drives any chip.
inline bool HasChips(const DeviceHandle& handle) {
  return HasBoardData(handle) && DigitizerOf(handle).chipsComplete;
}

inline Chip& PortChip(const DeviceHandle& handle, Port port) {
  return DigitizerOf(handle).chips[kDigitizerBoard.firstPortChip + static_cast<size_t>(port)];
}

inline void WritePort(DeviceHandle& handle, PortField field, uint16_t value) {
  WriteChip(handle, *PortChip(handle, field.port), field.bits, value);
}

inline uint16_t ReadPort(DeviceHandle& handle, PortField field) {
  return ReadChip(handle, *PortChip(handle, field.port), field.bits);
}

}  // namespace kd
