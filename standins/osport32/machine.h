// The tests' side of the stand-in kernel-driver layer: build a machine, disturb it, look into it.
// A program that links osport32 shares the one machine with the drivers that it loads.
//
// Until Install() is called, KDSIM_BOARDS lists the boards (zeta, zeta-nomsvp, lx, lxvs, lxa, dx,
// or none). Without it there is one board of the type last opened, at first a ZETA.
// Any thread may call any function. `board` is an index into Machine::boards.
//
// Fields
//   A frame is an even field (the bridge's _E registers), then an odd one with the same frame
//   number. A request for both takes the next two, which may belong to two frames. The capture bits
//   count at field begin, the DMA registers are read at the first line 1.5 ms later, and the pixels
//   arrive all at once at field end.
//   Line n of the even field is row 2n of Picture() and that of the odd field row 2n + 1. On ZETA
//   and LX at 60 Hz it is the other way round.
//   ZETA and LX take the entries that the timing RAMs mark; pixel (0, 0) is at entries (152, 19),
//   at 60 Hz (124, 14). DX takes the decoder's crop window; pixel (0, 0) is at (3, 21), at 60 Hz
//   (3, 15). Its output pixel i is crop pixel i * crop size / output size, and likewise its lines.
//   What a DX field holds is read from the decoder's registers alone: crop start and size, output
//   size (in grey, pairs of pixels) and output format. The DMA registers say only where the field
//   goes and where it stops, and a format that the bridge's mode word does not expect loses the
//   field as a FIFO overrun.
//
// Pixels, little-endian, with c the colour that Picture() gives
//   format 6     Grey(c)
//   format 0     Rgb555(c)
//   format 1     Rgb32(c): blue, green, red, 0
//   format 2     Grey(c), then ChromaU(c) in even and ChromaV(c) in odd columns
//   formats 3-5  plane 0 Grey(c); planes 1 and 2 ChromaU and ChromaV of every 16th, 4th or 2nd
//                pixel of every line
//   Formats 0 and 6 have the same mode word. LX tells them apart by its signal variant and DX by
//   the decoder's format. ZETA has no switch of its own for it, and the model takes the colour
//   space of LCA 1 as that switch: only the conversion makes the 5-5-5 index that the wide table
//   turns into a 16-bit pixel, and without it each channel gives a byte. So ZETA sends format 0
//   while the colour space is on (colour modes 7 and 15) and format 6 while it is off (0 and 9,
//   but also 18 to 25, and a 16-bit display in any other mode). Neither the window nor the end
//   address has a say: words in a window of bytes overrun it, bytes in one of words leave it
//   half empty.
//
// ZETA's tables act while bits 3-4 of port 0x50 are 1
//   colour space off  red, green and blue go through channels 2, 1 and 0 (LUTs 0, 1 and 2) before
//                     they are packed; Grey(c) goes through channel 2
//   colour space on   Rgb555(c) is the index; format 0 is channel 0, channel 2 and format 1 is
//                     channels 0, 1, 2 and a zero; Grey(c) passes unchanged
//
// LX is monochrome and its tables always act; those never loaded are 0. The mode word of formats 0
// and 6 brings format 6 while bit 6 of port 0x50, the signal variant, is set, and format 0 while it
// is clear, on the LX-A too; the window and the end address that the bridge was given do not
// count. With a and b the entries for Grey(c) in the selected table of chips 0 and 1 (the LX-A has
// no chip 1: b is 0)
//   format 6     a in even, b in odd columns
//   format 0     a, b
//   format 1     a, a, a, 0
//   formats 2-5  a as the grey value, chroma 128
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "standins/osport32/picture.h"

#ifndef _WIN32
#define KDSIM_API __attribute__((visibility("default")))
#elif defined(KDSIM_BUILD)
#define KDSIM_API __declspec(dllexport)
#else
#define KDSIM_API __declspec(dllimport)
#endif

namespace kdsim {

using Nanoseconds = uint64_t;
constexpr Nanoseconds kMicrosecond = 1000;
constexpr Nanoseconds kMillisecond = 1000 * kMicrosecond;

// ---- Building a machine ------------------------------------------------------------------------

enum class BoardType { Zeta, ZetaNoMsvp, Lx, LxVs, LxA, Dx };
enum class EepromKind { Programmed, Blank, Absent };

struct BoardSetup {
  BoardType type = BoardType::Zeta;
  int bus = 1;
  std::optional<int> slot{};              // 4 + its index
  std::optional<uint32_t> baseAddress{};  // 0xF0000000 + 0x10000 * its index
  uint8_t irq = 11;
  EepromKind eeprom = EepromKind::Programmed;  // an LX-A never has one
  std::optional<std::string> serial{};         // "KD000000001" for the first board, and so on
  // Below 1.999, an LX has the four-channel DAC and its version bit does not follow.
  std::string revision = "2.1";
  std::optional<std::string> typeText{};  // "TessrZETA", "TessrLX", "TessrLXvs" or "TessrDX"
  uint16_t deviceType = 0;                // in the EEPROM record
};

// The card is at bus 0, slot 2. The pitch is in bytes, without padding. Its memory exists while it
// is mapped: a zeroed block of exactly the length asked for, shared with mappings inside it.
struct DisplaySetup {
  uint16_t width = 1024;
  uint16_t height = 768;
  uint16_t bitsPerPixel = 32;
  uint16_t vendor = 0x1234;
  uint16_t device = 0x1111;
  uint32_t physical = 0xE0000000;  // of a 64 MB aperture
};

struct Machine {
  std::vector<BoardSetup> boards{};
  std::optional<DisplaySetup> display = DisplaySetup{};
  bool freeRunning = true;       // see SetFreeRunning()
  Nanoseconds accessCost = 500;  // see SetAccessCost()
  uint32_t firstTick = 0;        // osGetTickCount() at time 0
};

// Switches a new machine on: time 0, no faults, no records, no callback. Close all devices first.
KDSIM_API void Install(const Machine& machine);

// ---- Faults ------------------------------------------------------------------------------------

constexpr uint32_t kForever = UINT32_MAX;

// They hit every board.
struct Faults {
  bool noModule = false;  // osOpenModule fails
  bool kernelNotRunning = false;
  bool noContext = false;
  bool noMapping = false;
  bool noDmaMemory = false;
  bool noPhysicalAddress = false;
  bool noInterrupt = false;  // osConnectInterrupt fails
  bool frozenTick = false;

  // From the n-th transfer after SetFaults() on (1 is the next, 0 none), so many addresses get no
  // acknowledge and reach no chip. Both masters count, and so does each repeated start and each of
  // a driver's attempts: it takes 3 failures to defeat the bit-banged master, 5 for the bridge's.
  uint32_t failTransfer = 0;
  uint32_t failCount = 1;
  bool failByHanging = false;  // the bridge's master stays busy instead of aborting
  bool dataLineStuckLow = false;

  bool fpgaNeverReady = false;
  bool fpgaNeverDone = false;
  bool fpgaDoneEarly = false;   // before the first byte
  bool fpgaDoneMidway = false;  // after half the stream

  // So many writes that set `weakBits` of one timing-RAM entry leave them clear.
  uint32_t weakWrites = 0;
  int weakRam = 0;
  int weakEntry = 200;  // inside the window of every video mode, in both RAMs
  uint8_t weakBits = 0x20;

  bool noSync = false;            // no fields at all; a decoder reports no lock
  bool noSignal = false;          // DX: the decoder reports no lock and sends black fields
  bool fifoOverrun = false;       // each captured field is flagged and lost
  bool addressOverrun = false;    // the same with the other flag
  bool captureNeverEnds = false;  // a field that has begun stays in progress
  bool noDecoder = false;         // it does not acknowledge
  bool blankDecoder = false;      // it reads 0xFF
  bool noOctalDac = false;
};

// Replaces all faults.
KDSIM_API void SetFaults(const Faults& faults);

// ---- Time --------------------------------------------------------------------------------------
// Register accesses, osDelay, tick polls (20 us) and timer polls (50 us, growing to 5 ms as the
// timer ages) advance the clock. osWaitInterrupt jumps to the first enabled event after the call.

KDSIM_API Nanoseconds Now();
KDSIM_API void Step(Nanoseconds duration);
// While it is on, a thread keeps the clock from falling behind real time. Switch it off wherever a
// result depends on the clock, unless the driver sleeps until a field has come.
KDSIM_API void SetFreeRunning(bool on);
KDSIM_API void SetAccessCost(Nanoseconds cost);

// ---- A board's connectors ----------------------------------------------------------------------

// Matching: 60 Hz while the pixel clock is 13.5 MHz or the decoder is set to it, otherwise 50 Hz.
enum class Camera { Matching, Hz50, Hz60 };
KDSIM_API void SetCamera(int board, Camera camera);

// A pulse lets one request through, two fields at most. The board remembers it until then, or until
// LCA register 6 is written.
KDSIM_API void Trigger(int board);

// Bit 3 of port 0x51. It is also the variable-scan status, and so starts high on an LxVs only.
KDSIM_API void SetDigitalInput(int board, bool high);

// What registers 1 and 2 of the acquisition LCA read as. The model gives them no meaning.
KDSIM_API void SetLcaStatus(int board, uint16_t register1, uint16_t register2);

// ---- Looking into a board ----------------------------------------------------------------------

constexpr uint16_t kVideoProcessorIdentity = 0xC411;  // its two status bytes, the first one low
// The decoder's first status byte is this plus 2 during an odd field. The second has 0x40 without
// lock and 0x20 at 60 Hz.
constexpr uint8_t kDecoderIdentity = 0x10;

struct Counters {
  uint32_t transfers = 0;  // addresses sent by either master
  uint32_t timingRamWrites = 0;
  uint32_t timingRamReads = 0;
  uint32_t tableWrites = 0;        // look-up-table entries
  uint32_t dmaRegisterWrites = 0;  // start, stride, mode and end registers
  uint32_t fieldsCaptured = 0;
  uint32_t dacLoads = 0;
  uint32_t synthesiserLoads = 0;
};

struct DacChannel {
  uint8_t code = 0;
  bool doubled = false;  // the range bit
  int Level() const { return doubled ? 2 * code : code; }
};

struct SerialWord {
  uint32_t value = 0;
  int bits = 0;  // clocked in since the word before
};

// What a board does not have stays 0.
struct BoardState {
  std::array<uint32_t, 64> pciConfig{};
  std::array<uint32_t, 148> registers{};  // of the bridge, by offset / 4
  std::array<uint8_t, 256> eeprom{};
  Counters counters{};

  uint16_t port30 = 0;  // bits 12-14 are those that the last write's address carried
  uint16_t port50 = 0;
  uint16_t port60 = 0;
  std::array<DacChannel, 8> dac{};
  SerialWord dacWord{};                   // the last one loaded
  std::array<uint32_t, 8> synthesiser{};  // 21-bit words, by register
  std::array<bool, 2> lcaConfigured{};
  std::array<std::array<uint16_t, 8>, 2> lca{};  // the registers as last written
  std::array<uint8_t, 256> videoProcessor{};
  SerialWord analogWord{};  // LX-A

  std::array<uint8_t, 256> decoder{};
  std::array<uint8_t, 8> octalDac{};

  uint32_t Register(uint32_t offset) const { return registers.at(offset / 4); }
  bool BusMastering() const { return (pciConfig[1] & 4) != 0; }
};

KDSIM_API BoardState Inspect(int board = 0);
KDSIM_API std::vector<uint8_t> TimingRam(int board, int ram);
// ZETA: the 32768 entries of channel 0 to 3. LX: the 16 tables of 256 entries of chip 0 or 1.
KDSIM_API std::vector<uint8_t> LookUpTable(int board, int channel);

// ---- Fields ------------------------------------------------------------------------------------

struct CapturedField {
  uint32_t frame = 0;
  bool odd = false;
  uint32_t address = 0;  // physical, of the first pixel
  int input = 0;
  int width = 0;
  int lines = 0;
  int firstRow = 0;  // of Picture()
  bool cut = false;  // at the end address
};

// Every field that has reached memory since Install().
KDSIM_API std::vector<CapturedField> CapturedFields(int board = 0);

enum class FieldPhase { Begin, FirstLine, End };

struct FieldEvent {
  int board = 0;
  FieldPhase phase = FieldPhase::Begin;
  uint32_t frame = 0;
  bool odd = false;
  std::optional<CapturedField> captured{};  // at the end of a field that reached memory
};

// The callback runs after the board has acted, on the thread that advances the clock, while all
// other threads are kept out of the layer. It may call into the layer, except to wait for a field,
// to Install() or to replace itself. Clear it with {} before what it refers to goes away.
KDSIM_API void OnField(std::function<void(const FieldEvent&)> callback);

// The bytes at a physical address, or null unless they are all in one block that is handed out.
KDSIM_API uint8_t* Memory(uint32_t physical, uint32_t size);

// ---- Traces ------------------------------------------------------------------------------------

// Empties the board's three traces and records from now on. Stopping keeps what they hold.
KDSIM_API void StartTrace(int board = 0);
KDSIM_API void StopTrace(int board = 0);

struct RegisterWrite {
  Nanoseconds time = 0;
  uint32_t offset = 0;
  uint32_t value = 0;
};
KDSIM_API std::vector<RegisterWrite> RegisterWrites(int board = 0);

struct Transfer {
  Nanoseconds time = 0;
  bool hardware = false;           // by the bridge's own master
  bool prst = false;               // the bridge's PRST bit when the address went out
  std::vector<uint8_t> bytes;      // the address first
  std::vector<bool> acknowledged;  // for each byte: the data line was low on its ninth clock
};
KDSIM_API std::vector<Transfer> Transfers(int board = 0);

// The bit-banged lines as a value change dump, with the signals "scl" and "sda".
KDSIM_API std::string LinesAsVcd(int board = 0);

// ---- The layer's books -------------------------------------------------------------------------

struct HandedOut {
  int modules = 0;
  int dmaBlocks = 0;
  int mappings = 0;
  int surfaces = 0;
  int timers = 0;
  int interrupts = 0;
  bool operator==(const HandedOut&) const = default;
};
KDSIM_API HandedOut Outstanding();

// Threads inside osWaitInterrupt.
KDSIM_API int InterruptWaiters();

struct OpenRequest {
  uint16_t deviceType = 0;
  int32_t boardNumber = 0;
};
KDSIM_API OpenRequest LastOpenRequest();

// The flags of the last osGetDisplaySurface().
KDSIM_API uint32_t LastSurfaceFlags();

// osQueryValue() returns this, and osKernelIoControl() code + value + (sub << 16).
constexpr int32_t kQueryValue = 0x5158;

// What would have harmed a real machine, and was not carried out: DMA outside the memory handed
// out, memory given back under a running DMA, a register access outside a mapped window, a handle
// that is not open. The first hundred are kept, and also printed on the standard error stream.
KDSIM_API std::vector<std::string> Violations();

}  // namespace kdsim
