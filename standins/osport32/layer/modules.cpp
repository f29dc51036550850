// Modules, the context, and the calls that only report something.
#include <cstring>
#include <string_view>

#include "standins/osport32/layer/exports.h"

namespace kdsim {
namespace {

#pragma pack(push, 1)
// The caller's parameter block. It is packed, which puts `boardNumber` at offset 6 and makes the
// size 4 + 2 + 4 + 128 = 138.
struct OpenParams {
  uint32_t size;
  uint16_t deviceType;
  int32_t boardNumber;
  char kernelName[128];
};
static_assert(sizeof(OpenParams) == 138);

// What a module's record holds. `print` must stay first, because osSetPrintCallback() and
// osPrintOsInfo() copy it from the start of the record without naming it. With 4-byte pointers,
// `pciMechanism` comes at 12 + 16 = 28.
struct ModuleRecord {
  PrintFunction print = nullptr;
  uint32_t unused4 = 0;
  uint32_t state = 0;
  uint8_t unused12[16]{};
  uint8_t pciMechanism = 1;
  uint16_t pciVersion = 0x0210;
  uint8_t lastBus = 0;
};
static_assert(sizeof(ModuleRecord) == sizeof(Item::record) && offsetof(ModuleRecord, state) == 8 &&
              offsetof(ModuleRecord, pciMechanism) == 0x1C);
#pragma pack(pop)

constexpr std::string_view kKernelName = "KDTESSARA";
constexpr uint32_t kKernelNotRunning = 6;

char context;  // only its address matters

}  // namespace

void CheckOwner(Computer& computer, const void* owner, const char* caller) {
  // The context is no entry of the ledger, so its address has to be compared before the check.
  if (owner != &context) computer.ledger.Check(owner, Kind::Module, caller);
}

OS_EXPORT(void) _osSetBoardNumber(void* params, int32_t number) {
  static_cast<OpenParams*>(params)->boardNumber = number;
}

OS_EXPORT(void) _osSetKernelName(void* params, const char* name) {
  auto& field = static_cast<OpenParams*>(params)->kernelName;
  // copy() returns how many characters it took, at most 127, so the zero always fits. "KDTESSARA"
  // puts it at index 9, and a longer name is cut.
  field[std::string_view(name).copy(field, sizeof field - 1)] = '\0';
}

OS_EXPORT(void*) osOpenModule(const void* block) {
  const auto& params = *static_cast<const OpenParams*>(block);
  const Locked computer;
  // The size is compared first, so the name is not read from a block of another size. The name is
  // compared up to its first zero.
  if (params.size != sizeof params || params.kernelName != kKernelName) {
    computer->ledger.Violation("%s: wrong size or kernel name", __func__);
    return nullptr;
  }
  // Kept before the fault is looked at, so LastOpenRequest() also shows a request that `noModule`
  // turns down.
  computer->lastOpen = {params.deviceType, params.boardNumber};
  computer->ExpectDeviceType(params.deviceType);
  Item* module = computer->faults.noModule ? nullptr : computer->ledger.Open(Kind::Module);
  if (!module) return nullptr;
  // A kernel that is not running does not make the call fail. The driver gets its module and finds
  // the state in the record.
  const ModuleRecord record{.state = computer->faults.kernelNotRunning ? kKernelNotRunning : 0,
                            .lastBus = static_cast<uint8_t>(computer->LastBus())};
  std::memcpy(module->record.data(), &record, sizeof record);
  return module;
}

OS_EXPORT(void) osCloseModule(void* handle) {
  const Locked computer;
  if (Item* module = computer->ledger.Check(handle, Kind::Module, __func__)) {
    computer->ledger.Close(*module);
  }
}

OS_EXPORT(void*) osGetContext() { return Locked()->faults.noContext ? nullptr : &context; }

OS_EXPORT(void) osInitLayer() {}
OS_EXPORT(void) osInitLayer2() {}

OS_EXPORT(void) osSetPrintCallback(void* handle, PrintFunction print) {
  const Locked computer;
  if (Item* module = computer->ledger.Check(handle, Kind::Module, __func__)) {
    std::memcpy(module->record.data(), &print, sizeof print);
  }
}

OS_EXPORT(void) osPrintOsInfo(void* handle) {
  PrintFunction print = nullptr;
  // The lock lasts as long as this `if`. The pointer is copied out, so that the driver's function
  // is called after the release.
  if (const Locked computer;
      Item* module = computer->ledger.Check(handle, Kind::Module, __func__)) {
    std::memcpy(&print, module->record.data(), sizeof print);
  }
  if (print) print("osport32 stand-in with model boards\n");
}

OS_EXPORT(int32_t)
osKernelIoControl(void* module, int32_t /*id*/, uint32_t value, uint32_t sub, uint32_t code) {
  Locked()->ledger.Check(module, Kind::Module, __func__);
  // Code 2, value 3 and sub 1 give 0x10005. A bad module is noted but does not change the result.
  return static_cast<int32_t>(code + value + (sub << 16));
}

OS_EXPORT(int32_t) osQueryValue() { return kQueryValue; }

}  // namespace kdsim
