// What INITBOARD makes of a found bridge: registers, capture buffer, display and DMA programs.
#pragma once

#include "driver/framework/bridge/bus_interface.h"
#include "driver/framework/bridge/dma_program.h"

namespace kd {

struct HardwareResources {
  Owned<BusInterface> busInterface = nullptr;
  Owned<DmaProgram> captureProgram = nullptr;
  Owned<DmaProgram> displayProgram = nullptr;
  Owned<DisplaySurface> displaySurface = nullptr;
  PlaneDescriptorSet planeSet{};
  CaptureBuffer captureBuffer{};

  RegisterObject& Registers() const { return *busInterface->registerObject; }
};
static_assert(offsetof(HardwareResources, captureProgram) ==
              offsetof(KdHardwareResources, captureProgram));

// The board that the host has chosen, and how.
struct BoardSelection {
  uint16_t locationWord;
  uint32_t memoryBase;
  uint32_t displayMode;
};

// The board's own part of bringing up a freshly opened bridge.
using ResetHardware = Status (*)(DeviceHandle& handle, HardwareResources& hardware);

// On a failure `hardware` keeps what was built. IllegalDisplayFormat only means that the board
// cannot grab to the display.
Status CreateHardwareResources(DeviceHandle& handle, Owned<HardwareResources>& hardware,
                               const BoardSelection& selection, ResetHardware reset);
void FreeHardwareResources(Owned<HardwareResources> hardware);

// Tests that the capture program can start at all.
Status CheckCaptureProgram(const HardwareResources& hardware);

// The last step of a start, once the address registers are written.
using StartFields = Status (*)(DeviceHandle& handle, const DmaProgram& program);
Status StartFieldDma(DeviceHandle& handle, const DmaProgram& program);

Status StartCaptureDma(DeviceHandle& handle, HardwareResources& hardware, StartFields start);
Status StartDisplayDma(DeviceHandle& handle, HardwareResources& hardware, StartFields start);

// Sets error 20 and returns false when both programs claim the same field.
bool CheckFieldMasks(DeviceHandle& handle, const HardwareResources& hardware);

// Returns false when a field that `program` captures would not land where its lines begin. Lines
// in a memory that begins off a dword give the table's misaligned capture buffer after `context`,
// the operation's name; lines that begin off a dword of a memory on one give error 20.
bool CheckProgramFieldStarts(DeviceHandle& handle, const DmaProgram* program, const char* context);

// Checks the fields of both programs, as CheckProgramFieldStarts does.
bool CheckFieldStarts(DeviceHandle& handle, const HardwareResources& hardware, const char* context);

}  // namespace kd
