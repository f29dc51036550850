// Access to the bridge's registers, by named field or by window offset.
#pragma once

#include <cstdint>

#include "driver/framework/base/allocation.h"
#include "driver/framework/base/errors.h"
#include "driver/framework/bridge/register_access.h"
#include "driver/framework/bridge/register_map.h"

namespace kd {

constexpr uint32_t kRegisterWindowSize = 592;

#define KD_ENUMERATOR(name, ...) name,
enum class Register : uint32_t { KD_BRIDGE_REGISTERS(KD_ENUMERATOR) Count };
enum class Field : int32_t { KD_BRIDGE_FIELDS(KD_ENUMERATOR) Count };
#undef KD_ENUMERATOR

constexpr Field operator+(Field first, int32_t distance) {
  return static_cast<Field>(static_cast<int32_t>(first) + distance);
}

// Only the last two lie in the register window.
enum class Access : uint32_t {
  Indirect = 0,
  Config = 1,
  ConfigReadOnly = 3,
  Plain = 4,
  ReadModifyWrite = 20,
};

struct RegisterEntry {
  uint32_t keepMask;
  uint32_t offset;
  Access access;
  const char* name;
};

struct FieldEntry {
  uint32_t shift;
  uint32_t mask;
  Register reg;
  const char* name;
};

// Both tables end with an empty entry.
#define KD_ROW(name, offset, access, keepMask) {keepMask, offset, Access::access, #name},
inline constexpr RegisterEntry kRegisterTable[] = {KD_BRIDGE_REGISTERS(KD_ROW){}};
#undef KD_ROW
#define KD_ROW(name, reg, shift, mask) {shift, mask, Register::reg, #name},
inline constexpr FieldEntry kFieldTable[] = {KD_BRIDGE_FIELDS(KD_ROW){}};
#undef KD_ROW

constexpr uint32_t OffsetOf(Register reg) {
  return kRegisterTable[static_cast<size_t>(reg)].offset;
}
constexpr uint32_t MaskOf(Field field) { return kFieldTable[static_cast<size_t>(field)].mask; }
constexpr uint32_t ShiftOf(Field field) { return kFieldTable[static_cast<size_t>(field)].shift; }

// The DX driver hands this record's address to hosts.
struct RegisterObject {
  uint8_t* base;
  Buffer<uint8_t> i2cShadow = nullptr;  // DX only
  const FieldEntry* fields = kFieldTable;
  const RegisterEntry* registers = kRegisterTable;
};
static_assert(sizeof(RegisterObject) == 16 && offsetof(RegisterObject, fields) == 8);

struct FieldLocation {
  RegisterAddress address;
  uint32_t keepMask;
  uint32_t mask;
  uint32_t shift;
};

// Call before the first access to a newly mapped window.
void BindRegisterHooks();

// Null when memory runs out.
Owned<RegisterObject> CreateRegisterObject(uint8_t* window);

inline uint8_t* GetRegisterBase(const RegisterObject& registers) { return registers.base; }

inline RegisterAddress AddressOf(uint8_t* window, Register reg) {
  return reinterpret_cast<RegisterAddress>(window + OffsetOf(reg));
}

// These three fail with IllegalRegisterIndex for a field that does not exist, and with
// IllegalRegisterType for one outside the window.
Status LocateField(const RegisterObject& registers, Field field, FieldLocation& location);
Status WriteField(const RegisterObject& registers, Field field, uint32_t value);
// Writes field first + i for every bit i of `which`.
Status WriteFieldRun(const RegisterObject& registers, Field first, uint32_t value, uint32_t which);

// 0 for a field that does not exist.
uint32_t ReadField(const RegisterObject& registers, Field field);

// An offset that is no register of the window reads as all ones and is not written.
uint32_t ReadRegister(const RegisterObject& registers, uint16_t offset);
Status WriteRegister(const RegisterObject& registers, uint16_t offset, uint32_t value);

}  // namespace kd
