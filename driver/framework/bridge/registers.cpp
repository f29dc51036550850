#include "driver/framework/bridge/registers.h"

#include "driver/framework/base/platform.h"

namespace kd {
namespace {

static_assert(static_cast<int>(Register::Count) == 45 && static_cast<int>(Field::Count) == 106);

constexpr uint32_t kAllBits = 0xFFFFFFFF;

const FieldEntry* FindField(const RegisterObject& registers, Field field) {
  if (field < Field{0} || field >= Field::Count) return nullptr;
  return &registers.fields[static_cast<size_t>(field)];
}

const RegisterEntry& RegisterOf(const RegisterObject& registers, const FieldEntry& field) {
  return registers.registers[static_cast<size_t>(field.reg)];
}

RegisterAddress AtOffset(const RegisterObject& registers, uint16_t offset) {
  if (offset >= kRegisterWindowSize || offset % sizeof(uint32_t) != 0) return nullptr;
  return reinterpret_cast<RegisterAddress>(registers.base + offset);
}

}  // namespace

void BindRegisterHooks() {
  static constinit bool bound = false;
  if (std::exchange(bound, true)) return;
  const platform::Function read = platform::FindOsportFunction("osReadRegister32");
  const platform::Function write = platform::FindOsportFunction("osWriteRegister32");
  if (!read || !write) return;
  registerHooks.read = reinterpret_cast<decltype(RegisterHooks::read)>(read);
  registerHooks.write = reinterpret_cast<decltype(RegisterHooks::write)>(write);
  registerHooks.readThenWrite = reinterpret_cast<decltype(RegisterHooks::readThenWrite)>(
      platform::FindOsportFunction("osReadWriteRegister32"));
}

Owned<RegisterObject> CreateRegisterObject(uint8_t* window) {
  BindRegisterHooks();
  return Make<RegisterObject>(window);
}

Status LocateField(const RegisterObject& registers, Field field, FieldLocation& location) {
  const FieldEntry* entry = FindField(registers, field);
  if (!entry) return Status::IllegalRegisterIndex;
  const RegisterEntry& reg = RegisterOf(registers, *entry);
  location = {AddressOf(registers.base, entry->reg), kAllBits, kAllBits, 0};
  if (reg.access == Access::Plain) return Status::Ok;
  if (reg.access != Access::ReadModifyWrite) return Status::IllegalRegisterType;
  location = {location.address, reg.keepMask, entry->mask, entry->shift};
  return Status::Ok;
}

Status WriteField(const RegisterObject& registers, Field field, uint32_t value) {
  FieldLocation at{};
  if (const Status status = LocateField(registers, field, at); Failed(status)) return status;
  if (RegisterOf(registers, *FindField(registers, field)).access == Access::ReadModifyWrite) {
    const uint32_t kept = ReadRegister32(at.address) & at.keepMask & ~at.mask;
    value = kept | ((value << at.shift) & at.mask);
  }
  WriteRegister32(at.address, value);
  return Status::Ok;
}

Status WriteFieldRun(const RegisterObject& registers, Field first, uint32_t value, uint32_t which) {
  for (Field field = first; which != 0; field = field + 1, which >>= 1) {
    if (!(which & 1)) continue;
    if (const Status status = WriteField(registers, field, value); Failed(status)) return status;
  }
  return Status::Ok;
}

uint32_t ReadField(const RegisterObject& registers, Field field) {
  const FieldEntry* entry = FindField(registers, field);
  if (!entry) return 0;
  return (ReadRegister32(AddressOf(registers.base, entry->reg)) & entry->mask) >> entry->shift;
}

uint32_t ReadRegister(const RegisterObject& registers, uint16_t offset) {
  RegisterAddress address = AtOffset(registers, offset);
  return address ? ReadRegister32(address) : kAllBits;
}

Status WriteRegister(const RegisterObject& registers, uint16_t offset, uint32_t value) {
  RegisterAddress address = AtOffset(registers, offset);
  if (!address) return Status::IllegalRegisterIndex;
  WriteRegister32(address, value);
  return Status::Ok;
}

}  // namespace kd
