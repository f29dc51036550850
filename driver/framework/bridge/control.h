// The bridge's reset sequences and small control operations.
#pragma once

#include <cstdint>

#include "driver/framework/bridge/color_format.h"
#include "driver/framework/bridge/registers.h"

namespace kd {

// A set of video fields, as the bridge's even/odd bit pairs hold it.
using FieldMask = uint32_t;
constexpr FieldMask kEvenField = 1;
constexpr FieldMask kOddField = 2;
constexpr FieldMask kBothFields = 3;

// Whole values of the CAPTURE register are built from these.
constexpr uint32_t kCaptureRange = MaskOf(Field::RANGE_EN);
constexpr uint32_t kCaptureFifo = MaskOf(Field::FIFO_EN);
constexpr uint32_t kCaptureVideoOn = MaskOf(Field::VRSTN);
// Everything enabled, and ones to clear the done and error bits.
constexpr uint32_t kCaptureReady = kCaptureRange | kCaptureFifo | kCaptureVideoOn |
                                   MaskOf(Field::FLDDONE) | MaskOf(Field::ANY_ERROR);
static_assert(kCaptureReady == 0x8FF0);

constexpr uint32_t kIntrStatusBits =
    MaskOf(Field::STA_FEND_E) | MaskOf(Field::STA_FEND_O) | MaskOf(Field::STA_FBEGIN);

// How long the video side needs after its reset line has changed.
constexpr uint32_t kVideoResetMilliseconds = 250;

// The two halves of a register reset; `running` is the CAPTURE value that begins and ends it.
void StopBridge(const RegisterObject& registers, uint32_t running);
void LoadBridgeDefaults(const RegisterObject& registers, uint32_t running);

void ResetBridgeRegisters(const RegisterObject& registers);
void ResetCaptureEngine(const RegisterObject& registers);
void InitBridgeRegisters(const RegisterObject& registers);

void ClearCaptureErrors(const RegisterObject& registers);
void ClearCaptureStatus(const RegisterObject& registers);
// Clears what it finds. FifoOverrun goes before AddressOverrun.
Status CheckCaptureErrors(const RegisterObject& registers);
// INTR in the high half, CAPTURE in the low half.
uint32_t ReadCaptureStatus(const RegisterObject& registers);

Status SetDmaModeByFormat(const RegisterObject& registers, ColorFormat format, FieldMask fields);
void RestartFifo(const RegisterObject& registers);

void ClearI2CControl(const RegisterObject& registers);
void ClearPrstBit(const RegisterObject& registers);
void SetPrstBit(const RegisterObject& registers);

// Also disables every interrupt.
void ClearIntrStatus(const RegisterObject& registers);
void WriteIntrMask(const RegisterObject& registers, uint16_t mask);

}  // namespace kd
