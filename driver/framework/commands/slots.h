// Calling and filling a handle's command slots.
//
// A handler is an ordinary function that takes a DeviceHandle& and the slot's parameters. Install
// wraps it for the binary interface: it narrows the host's 32-bit words, and it turns the call
// away when the handle lacks what the handler needs.
#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>

#include "driver/framework/base/errors.h"
#include "tessara.h"

namespace kd {

#define KD_ENUMERATOR(number, name, ...) name = (number),
enum class Slot : uint8_t { KD_SLOTS(KD_ENUMERATOR) };
#undef KD_ENUMERATOR

template <Slot>
struct SlotInfo;

#define KD_SLOT_INFO(number, name, ...)         \
  template <>                                   \
  struct SlotInfo<Slot::name> {                 \
    using Handler = Kd##name##Handler;          \
    static constexpr const char* kName = #name; \
  };
KD_SLOTS(KD_SLOT_INFO)
#undef KD_SLOT_INFO

// Runs whatever the slot holds now, which may be a host's own handler.
template <Slot slot, typename... Arguments>
auto CallSlot(DeviceHandle& handle, Arguments... arguments) {
  const KdHandler handler = handle.slots[static_cast<size_t>(slot)];
  return reinterpret_cast<typename SlotInfo<slot>::Handler>(handler)(&handle, arguments...);
}

using Need = bool (*)(const DeviceHandle& handle);

inline bool NeedsNothing(const DeviceHandle& /*handle*/) { return true; }

// Reports a command that comes before INITBOARD or after a failed open.
inline bool Require(DeviceHandle& handle, Need need, const char* command) {
  if (need(handle)) return true;
  SetTableError(handle, Status::RegisterBaseUndefined, "%s", command);
  return false;
}

namespace detail {

// A small integer travels as a 32-bit word, and a host may leave anything in the rest of it.
template <typename T>
using Word = std::conditional_t<std::is_integral_v<T> && sizeof(T) < sizeof(uint32_t), uint32_t, T>;

struct NoSlot {
  static constexpr const char* kName = "";
};

template <auto handler, Need need, typename Info>
struct Thunk;

template <typename Result, typename... Parameters, Result (*handler)(DeviceHandle&, Parameters...),
          Need need, typename Info>
struct Thunk<handler, need, Info> {
  static auto Call(DeviceHandle* handle, Word<Parameters>... words) {
    const bool ready = handle && Require(*handle, need, Info::kName);
    if constexpr (std::is_void_v<Result>) {
      if (ready) handler(*handle, static_cast<Parameters>(words)...);
      return 0;
    } else {
      return Word<Result>{ready ? handler(*handle, static_cast<Parameters>(words)...) : Result{}};
    }
  }
};

// A handler may leave out the result and the last parameters of its slot.
template <typename SlotResult, typename... SlotParameters, typename Result, typename... Parameters>
constexpr bool Suits(SlotResult (*)(DeviceHandle*, SlotParameters...),
                     Result (*)(DeviceHandle&, Parameters...)) {
  const auto isPrefix = []<size_t... i>(std::index_sequence<i...>) {
    return (std::is_same_v<std::tuple_element_t<i, std::tuple<SlotParameters...>>, Parameters> &&
            ...);
  };
  return (std::is_void_v<Result> ||
          std::is_same_v<Result, SlotResult>)&&isPrefix(std::index_sequence_for<Parameters...>{});
}

}  // namespace detail

namespace detail {

template <Slot slot, auto handler, Need need>
KdHandler Wrapped() {
  using Info = SlotInfo<slot>;
  static_assert(Suits(typename Info::Handler{}, handler));
  return reinterpret_cast<KdHandler>(&Thunk<handler, need, Info>::Call);
}

}  // namespace detail

template <Slot slot, auto handler, Need need = NeedsNothing>
void Install(DeviceHandle& handle) {
  handle.slots[static_cast<size_t>(slot)] = detail::Wrapped<slot, handler, need>();
}

// Whether the slot still holds what Install put there, and not a host's own handler.
template <Slot slot, auto handler, Need need = NeedsNothing>
bool Holds(const DeviceHandle& handle) {
  return handle.slots[static_cast<size_t>(slot)] == detail::Wrapped<slot, handler, need>();
}

// For the few handlers that have the slot's exact type and look after themselves.
template <Slot slot>
void InstallRaw(DeviceHandle& handle, typename SlotInfo<slot>::Handler handler) {
  handle.slots[static_cast<size_t>(slot)] = reinterpret_cast<KdHandler>(handler);
}

// A handler in the form that kdAddUserFunction takes.
template <auto handler>
KdHandler AsUserFunction() {
  return reinterpret_cast<KdHandler>(&detail::Thunk<handler, NeedsNothing, detail::NoSlot>::Call);
}

// What a slot holds until something better is installed: it sets error 50.
int32_t NotImplemented(DeviceHandle* handle);
bool IsImplemented(const DeviceHandle& handle, size_t slot);

// Sets every slot to NotImplemented.
void ClearCommandSlots(DeviceHandle& handle);
// The same, but the handle can still be closed.
void ResetCommandSlots(DeviceHandle& handle);

}  // namespace kd
