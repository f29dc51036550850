// What the drivers use of osport32, the kernel-driver layer. osport32.def has the ordinals.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tessara.h"

#pragma pack(push, 1)

struct OsOpenParams {
  uint32_t size;
  uint16_t deviceType;
  uint8_t reserved[132];  // the layer's own
};
static_assert(sizeof(OsOpenParams) == 138);

// The leading part of the layer's record of an open module.
struct OsModule {
  uint8_t reserved0[8];
  uint32_t state;
  uint8_t reserved12[16];
  uint8_t pciMechanism;
  uint16_t pciVersion;
  uint8_t lastBus;
};
static_assert(offsetof(OsModule, state) == 8 && offsetof(OsModule, pciMechanism) == 0x1C &&
              offsetof(OsModule, pciVersion) == 0x1D && offsetof(OsModule, lastBus) == 0x1F);

constexpr uint32_t kOsKernelNotRunning = 6;  // OsModule::state

struct OsSurface {
  uint16_t width;
  uint16_t height;
  uint16_t bitsPerPixel;
  uint16_t reserved6;
  uint32_t pitch;
  uint32_t physical;  // 0: there is no surface
  uint32_t offset;
  uint16_t vendor;
  uint16_t device;
  uint8_t reserved24[20];
};
static_assert(sizeof(OsSurface) == 44 && offsetof(OsSurface, pitch) == 8 &&
              offsetof(OsSurface, offset) == 16 && offsetof(OsSurface, vendor) == 20);

struct OsPciHeader {
  uint16_t vendor;
  uint16_t device;
  uint8_t reserved4[12];
  uint32_t baseAddresses[6];
  uint8_t reserved40[24];
};
static_assert(sizeof(OsPciHeader) == 64 && offsetof(OsPciHeader, baseAddresses) == 0x10);

#pragma pack(pop)

// `owner` is the module of the board that is being opened or, without one, the context.
extern "C" {
void KD_STDCALL _osSetBoardNumber(OsOpenParams* params, int32_t number);
void KD_STDCALL _osSetKernelName(OsOpenParams* params, const char* name);
OsModule* KD_STDCALL osOpenModule(OsOpenParams* params);
void KD_STDCALL osCloseModule(OsModule* module);
void* KD_STDCALL osGetContext();
void KD_STDCALL osInitLayer();
void KD_STDCALL osInitLayer2();

void KD_STDCALL osSetPrintCallback(OsModule* module, KdPrintFunction print);
void KD_STDCALL osPrintOsInfo(OsModule* module);
void KD_STDCALL osPrintPciSlots(KdPrintFunction print);

int32_t KD_STDCALL osGetPciDeviceCount(OsModule* module);
int32_t KD_STDCALL osGetLastPciBus(void* owner);
int32_t KD_STDCALL osReadPciHeader(void* owner, uint32_t bus, uint32_t slot, OsPciHeader* header);
uint32_t KD_STDCALL osReadPciConfig(void* context, uint32_t bus, uint32_t slot, uint32_t dword);
void KD_STDCALL osWritePciConfig(void* context, uint32_t bus, uint32_t slot, uint32_t dword,
                                 uint32_t value);
int32_t KD_STDCALL osFindPciDevice(uint32_t vendor, uint32_t device, uint32_t index, uint32_t* bus,
                                   uint32_t* slot);

void* KD_STDCALL osMapPhysical(void* context, uint32_t physical, uint32_t length, uint32_t flags);
void KD_STDCALL osUnmapPhysical(void* context, void* mapping);
void* KD_STDCALL osGetLinearAddress(void* context, void* mappingOrBlock);
void* KD_STDCALL osAllocContigMemory(void* context, uint32_t size, uint32_t boundary);
uint32_t KD_STDCALL osGetPhysicalAddress(void* context, void* block);
uint32_t KD_STDCALL osGetMemorySize(void* context, void* block);
void KD_STDCALL osFreeMemory(void* context, void* block);

void KD_STDCALL osGetDisplaySurface(uint32_t display, OsSurface* surface, uint32_t flags);
void KD_STDCALL osReleaseDisplaySurface(uint32_t display, OsSurface* surface);

int32_t KD_STDCALL osConnectInterrupt(OsModule* module, uint32_t deviceType, uint32_t bus,
                                      uint32_t slot);
void KD_STDCALL osDisconnectInterrupt(OsModule* module, int32_t id);
uint32_t KD_STDCALL osWaitInterrupt(OsModule* module, int32_t id, uint32_t a, uint32_t b,
                                    uint32_t reserved);
int32_t KD_STDCALL osKernelIoControl(OsModule* module, int32_t id, uint32_t value, uint32_t sub,
                                     uint32_t code);
int32_t KD_STDCALL osQueryValue();

uint32_t KD_STDCALL osGetTickCount();
void KD_STDCALL osDelay(uint32_t microseconds);
void* KD_STDCALL osStartTimeout(uint32_t milliseconds);
int32_t KD_STDCALL osTimeoutElapsed(void* timer);
int32_t KD_STDCALL osTimeoutExpired(void* timer);
void KD_STDCALL osDeleteTimeout(void* timer);
}
