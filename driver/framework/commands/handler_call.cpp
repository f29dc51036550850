#include "driver/framework/commands/handler_call.h"

#include <utility>

namespace kd {
namespace {

template <size_t... i>
uint32_t CallWithWords(KdHandler handler, DeviceHandle& handle, const ArgumentWords& words,
                       std::index_sequence<i...>) {
  using Handler = uint32_t(KD_CDECL*)(DeviceHandle*, decltype(words[i] + 0)...);
  return reinterpret_cast<Handler>(handler)(&handle, words[i]...);
}

bool X87StackIsEmpty() {
  constexpr uint16_t kClassBits = 0x4500;  // C3, C2 and C0 of the status word
  constexpr uint16_t kClassEmpty = 0x4100;
  uint16_t status = 0;
  asm volatile("fxam; fnstsw %0" : "=a"(status) : : "memory");
  return (status & kClassBits) == kClassEmpty;
}

}  // namespace

// The x87 stack is empty at every call, so a value on it afterwards is the handler's result. It has
// to come off whether anybody wants it or not: eight forgotten ones break the host's arithmetic.
__attribute__((noinline)) HandlerResult CallHandler(KdHandler handler, DeviceHandle& handle,
                                                    const ArgumentWords& words) {
  const uint32_t word = CallWithWords(handler, handle, words,
                                      std::make_index_sequence<std::tuple_size_v<ArgumentWords>>());
  if (X87StackIsEmpty()) return {word, std::nullopt};
  double real;
  asm volatile("fstpl %0" : "=m"(real));
  return {word, real};
}

}  // namespace kd
