// Stands in for the library of the plug-ins' base class. The base function produces no image.
#include "plugins/host/plugbase.h"

#include <atomic>

namespace kd {
namespace {

constexpr int32_t kVersion = 0x10000;

struct BaseFields {
  const void* table;
  uint32_t hasDialog;
  const char* name;
  int32_t version;
};
static_assert(sizeof(BaseFields) == 16);

BaseFields& Fields(TFunction* function) { return *reinterpret_cast<BaseFields*>(function); }

std::atomic<int32_t> liveFunctions;

}  // namespace

void __stdcall FunctionConstruct(TFunction* function, const char* name) {
  Fields(function).name = name;
  Fields(function).version = kVersion;
  ++liveFunctions;
}

void __stdcall FunctionDestruct(TFunction* /*function*/) { --liveFunctions; }

int32_t __stdcall FunctionGetVersion(TFunction* function) { return Fields(function).version; }

const char* __stdcall FunctionGetName(TFunction* function) { return Fields(function).name; }

int32_t __stdcall FunctionCalculateImage(TFunction* /*function*/, const TIMAGE* /*input*/,
                                         TIMAGE* /*output*/) {
  return 0;
}

TIMAGE* __stdcall FunctionCreateOutputImage(TFunction* /*function*/, const TIMAGE* /*input*/) {
  return nullptr;
}

int32_t __stdcall FunctionHasDialog(TFunction* function) { return Fields(function).hasDialog; }

// For tests: functions that were constructed and not yet destructed.
extern "C" int32_t __stdcall StandInLiveFunctions() { return liveFunctions; }

}  // namespace kd
