/*
 * Reads a bit stream from a file into the chip's record, then sends it to the LCA byte by byte.
 * ReadLcaFile must have stored a stream before lca_load can work, since an attempt without one
 * ends at once with BufferEmpty. Loading follows the pins of the status port, drives those of the
 * control port, and starts again from the program pulse when an attempt fails.
 */
#include "driver/chips/lca_loader.h"

#include <cstring>

#include "driver/chips/i2c.h"
#include "driver/chips/sport.h"
#include "driver/framework/base/file.h"
#include "driver/framework/base/log.h"
#include "driver/framework/base/timing.h"

namespace kd {
namespace {

constexpr int kAttempts = 4;
constexpr int kMaxReadyPolls = 9999;

struct LcaFileHeader {
  char designName[20];
  char comment[14];
  uint16_t reserved;
  uint16_t length;  // of the bit stream that follows
};
static_assert(sizeof(LcaFileHeader) == 38 && offsetof(LcaFileHeader, length) == 36);

bool ReadPin(DeviceHandle& handle, const LcaChipData& lca, uint16_t pin) {
  // The pin is a mask from which the field's shift follows: 0x10 gives shift 4, so the value read
  // is 0 or 1.
  return ReadChip(handle, *lca.statusPort, RegisterBits(0, pin)) != 0;
}

bool IsDone(DeviceHandle& handle, const LcaChipData& lca) {
  return ReadPin(handle, lca, lca.wiring.pins.done);
}

// PROGRAM is common to all LCAs; the select pin says which one is meant.
void DriveProgramPin(DeviceHandle& handle, const LcaChipData& lca, bool level) {
  const LcaPins& pins = lca.wiring.pins;
  // Select is raised before it takes the level, so a low level gives it a falling edge with
  // PROGRAM already low, while a high level leaves both high.
  WriteChip(handle, *lca.controlPort, RegisterBits(0, pins.program), level);
  WriteChip(handle, *lca.controlPort, RegisterBits(0, pins.select), 1);
  WriteChip(handle, *lca.controlPort, RegisterBits(0, pins.select), level);
}

LcaStatus LcaWriteConfigByte(DeviceHandle& handle, const LcaChipData& lca, uint8_t byte) {
  for (int polls = 1; !ReadPin(handle, lca, lca.wiring.pins.ready); ++polls) {
    if (polls == kMaxReadyPolls) return LcaStatus::BusyTimeout;
  }
  // Done must stay low while there are bytes left to send; otherwise the attempt ends here.
  if (IsDone(handle, lca)) return LcaStatus::SignalsDone;
  SportWriteByte(handle, lca.wiring.registerBase + lca.wiring.dataPortOffset, byte);
  return LcaStatus::Ok;
}

LcaStatus LcaProgramOnce(DeviceHandle& handle, const LcaChipData& lca) {
  if (!lca.bitStream) return LcaStatus::BufferEmpty;
  DelayMilliseconds(1);
  DriveProgramPin(handle, lca, false);
  DelayMilliseconds(1);
  DriveProgramPin(handle, lca, true);
  // Done must be low after the pulse, or its level at the end would prove nothing.
  if (IsDone(handle, lca)) return LcaStatus::EarlyDoneSignal;

  for (const uint8_t byte : std::span(lca.bitStream.get(), lca.bitStreamLength)) {
    const LcaStatus status = LcaWriteConfigByte(handle, lca, byte);
    if (status != LcaStatus::Ok) return status;
  }
  DelayMilliseconds(1);
  return IsDone(handle, lca) ? LcaStatus::Ok : LcaStatus::NoDoneSignal;
}

}  // namespace

const char* LcaStatusText(LcaStatus status) {
  // In the order of LcaStatus, whose value is the index.
  constexpr const char* kTexts[] = {
      "OK", "busy timeout", "signals done", "no done signal", "early done signal", "buffer empty"};
  return kTexts[static_cast<size_t>(status)];
}

void ReadLcaFile(DeviceHandle& handle, LcaChipData& lca, const char* path) {
  const File file = OpenFile(path, "rb");
  if (!file) return SetErrorIfNone(handle, ErrorCode::FileOpen, path);

  LcaFileHeader header;
  // Length and name are looked at only after a complete read. The name may fill all 20 bytes
  // without a terminator, as the comparison stops there.
  if (!ReadExactly(file, &header, sizeof header) || header.length == 0 ||
      std::strncmp(header.designName, lca.wiring.designName, sizeof header.designName) != 0) {
    return SetErrorIfNone(handle, ErrorCode::BadLcaFile, path);
  }
  Buffer<uint8_t> stream = MakeBuffer<uint8_t>(header.length);
  if (!stream) return SetErrorIfNone(handle, ErrorCode::OutOfMemory);
  if (!ReadExactly(file, stream.get(), header.length)) {
    return SetErrorIfNone(handle, ErrorCode::BadLcaFile, path);
  }
  lca.bitStream = std::move(stream);
  lca.bitStreamLength = header.length;
}

LcaStatus lca_load(DeviceHandle& handle, const LcaChipData& lca) {
  // Clears what earlier transfers counted, so the first attempt logs only its own retries; the
  // call after each attempt does the same for the next.
  GetI2cRetryCount();
  LcaStatus status = LcaStatus::Ok;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    status = LcaProgramOnce(handle, lca);
    const int32_t retries = GetI2cRetryCount();
    if (status == LcaStatus::Ok) {
      LogPrint("LCA load i2c-rc = %d/%d\n", 0, retries);
      break;
    }
    LogPrint("LCA load loop # %d : %d/%d\n", attempt, static_cast<int>(status), retries);
  }
  return status;
}

}  // namespace kd
