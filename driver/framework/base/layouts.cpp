// Hosts rely on these offsets, whatever header they were compiled with.
#include <cstddef>

#include "tessara.h"

static_assert(sizeof(DeviceHandle) == 1038);
static_assert(offsetof(DeviceHandle, accessSize) == 26);
static_assert(offsetof(DeviceHandle, accessPhysical) == 42);
static_assert(offsetof(DeviceHandle, accessLinear) == 58);
static_assert(offsetof(DeviceHandle, memoryTestOff) == 74);
static_assert(offsetof(DeviceHandle, recordSize) == 104);
static_assert(offsetof(DeviceHandle, errorText) == 128);
static_assert(offsetof(DeviceHandle, aoiX) == 132);
static_assert(offsetof(DeviceHandle, errorCode) == 144);
static_assert(offsetof(DeviceHandle, defaultSlot) == 146);
static_assert(offsetof(DeviceHandle, slots) == 150);

static_assert(sizeof(BoardBlock) == 254);
static_assert(offsetof(BoardBlock, deviceName) == 2);
static_assert(offsetof(BoardBlock, maxWidth) == 6);
static_assert(offsetof(BoardBlock, bytesPerPixel) == 20);
static_assert(offsetof(BoardBlock, videoMode) == 22);
static_assert(offsetof(BoardBlock, currentInput) == 28);
static_assert(offsetof(BoardBlock, colourMode) == 40);
static_assert(offsetof(BoardBlock, refCount) == 42);
static_assert(offsetof(BoardBlock, boardData) == 50);
static_assert(offsetof(BoardBlock, luts) == 54);
static_assert(sizeof(LutDescriptor) == 12);

static_assert(sizeof(BoardInfoRecord) == 116);
static_assert(offsetof(BoardInfoRecord, serialNumber) == 4);
static_assert(offsetof(BoardInfoRecord, revision) == 24);
static_assert(offsetof(BoardInfoRecord, boardType) == 30);
static_assert(offsetof(BoardInfoRecord, deviceName) == 58);
static_assert(offsetof(BoardInfoRecord, driverDate) == 68);

static_assert(sizeof(AcquireDef) == 96);
static_assert(offsetof(AcquireDef, fieldsPerFrame) == 14);
static_assert(offsetof(AcquireDef, target) == 16);
static_assert(offsetof(AcquireDef, lineStep) == 32);
static_assert(offsetof(AcquireDef, width) == 56);
static_assert(offsetof(AcquireDef, lines) == 72);
static_assert(offsetof(AcquireDef, x) == 80);
static_assert(offsetof(AcquireDef, y) == 88);

static_assert(sizeof(BankAccess) == 12 && offsetof(BankAccess, pixelStride) == 8);
static_assert(sizeof(BoardParam) == 12 && offsetof(BoardParam, data) == 8);
static_assert(sizeof(KdPoint) == 8);
static_assert(sizeof(KdSequenceBuffer) == 8 && offsetof(KdSequenceList, buffers) == 4);
