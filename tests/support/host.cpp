/*
 * Loads a driver library as a host program does and calls it through its exports. A Driver copies
 * its files into the current folder, loads the library and hooks its allocations; its Open passes
 * an INI section and wraps the handle it gets in a Device. The Device closes that handle through
 * the driver's own export, so it has to go before the driver is unloaded.
 */
#include "tests/support/host.h"

#include <ostream>
#include <utility>

#include "tests/support/allocations.h"
#include "tests/support/system.h"

namespace kdtest {
namespace {

namespace fs = std::filesystem;

std::pair<const char*, const char*> NamesOf(kdsim::BoardType board) {
  using enum kdsim::BoardType;
  if (board == Zeta || board == ZetaNoMsvp) return {"kdzeta32", "[PCIZETA]"};
  if (board == Dx) return {"kddx32", "[PCIDX]"};
  return {"kdlx32", "[PCILX]"};
}

fs::path CopyHere(const std::string& name) {
  // copy_file fails on an existing target, so a second Driver in the same folder uses the copy
  // that is there.
  if (!fs::exists(name)) fs::copy_file(BinFolder() / name, name);
  return fs::absolute(name);
}

}  // namespace

std::ostream& operator<<(std::ostream& stream, const Error& error) {
  return stream << "error " << (error.code & KD_ERROR_CODE_MASK) << " (word 0x" << std::hex
                << error.code << std::dec << ") \"" << error.text << '"';
}

// The closing export is looked up here, so a missing one throws now and not in the destructor. A
// null handle is never passed to it.
Device::Device(const Driver& driver, DeviceHandle* handle, int openResult)
    : driver_(&driver), handle_(handle, EXPORT(driver, kdCloseDevice)), openResult_(openResult) {}

Error TakeError(DeviceHandle& handle) {
  Error error{handle.errorCode, handle.errorText ? handle.errorText : ""};
  handle.errorCode = 0;
  // The text is emptied in place, after the copy above, and the handle keeps its buffer.
  if (handle.errorText) handle.errorText[0] = '\0';
  return error;
}

Error Device::TakeError() const { return kdtest::TakeError(*handle_); }

Error Device::Run(std::string line) const {
  EXPORT(*driver_, kdInterpretString)(Handle(), line.data());
  return TakeError();
}

AcquireDef Device::Definition() const {
  AcquireDef definition{};
  CALL(*this, GetAcquireDef, &definition);
  return definition;
}

Error Device::HandBack(const std::function<void(AcquireDef&)>& change) const {
  AcquireDef definition = Definition();
  if (change) change(definition);
  CALL(*this, SetAcquireDef, &definition);
  return TakeError();
}

uint8_t* Device::CaptureBuffer() const {
  return static_cast<uint8_t*>(handle_->accessLinear[KD_ACCESS_CAPTURE]);
}

Device Device::Duplicate() const {
  return {*driver_, EXPORT(*driver_, kdDuplicateDeviceHandle)(Handle())};
}

// The members are initialised in the order of their declaration, so name_ is ready when the
// library's file name is built from it.
Driver::Driver(kdsim::BoardType board)
    : name_(NamesOf(board).first),
      section_(NamesOf(board).second),
      module_(LoadModule(CopyHere(name_ + kLibrarySuffix))) {
  for (const char* file : {"ZETA1.BIN", "ZETA2.BIN", "LXVS.BIN"}) CopyHere(file);
  // Blocks allocated during loading are not in the table; freeing one later finds no entry and
  // still frees it.
  WatchAllocations(module_);
}

void Driver::Unload() {
  // Clearing module_ lets the destructor run after an explicit Unload without unloading twice.
  if (module_) UnloadModule(std::exchange(module_, nullptr));
}

Device Driver::Open(const std::vector<std::string>& lines) const {
  // The array only points into section_ and lines: one line "A" gives "[PCIZETA]", "A", null.
  std::vector<const char*> section{section_.c_str()};
  for (const std::string& line : lines) section.push_back(line.c_str());
  section.push_back(nullptr);
  return OpenWith(nullptr, section.data());
}

Device Driver::OpenWith(const char* iniFile, const char* const* section,
                        KdInitFunction init) const {
  // Starts as a failure, so that an open which leaves it unwritten does not pass for success.
  int result = -1;
  DeviceHandle* handle = EXPORT(*this, kdOpenDevice)(iniFile, section, &result, init);
  return {*this, handle, result};
}

void* Driver::Find(const char* name) const {
  void* function = FindExport(module_, name);
  if (!function) throw std::runtime_error(name_ + " does not export " + name);
  return function;
}

}  // namespace kdtest
