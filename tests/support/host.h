// A host program's view of a built driver: its exports and its handles.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "standins/osport32/machine.h"
#include "tessara.h"

namespace kdtest {

// CALL(device, SetGain, 0, 2048) calls a slot.
#define CALL(device, name, ...) \
  KD_CALL((device).Handle(), name)((device).Handle() __VA_OPT__(, ) __VA_ARGS__)

struct Error {
  int code = 0;  // with its flags
  std::string text{};
  bool operator==(const Error&) const = default;
};
inline const Error kOk{};
std::ostream& operator<<(std::ostream& stream, const Error& error);

class Driver;

// Returns the handle's pending error and clears it, as a host does once it has read it.
Error TakeError(DeviceHandle& handle);

// An open handle.
class Device {
 public:
  Device(const Driver& driver, DeviceHandle* handle, int openResult = 0);

  DeviceHandle* Handle() const { return handle_.get(); }
  DeviceHandle* operator->() const { return Handle(); }
  // The error word of kdOpenDevice.
  int OpenResult() const { return openResult_; }

  // Returns the pending error and clears it.
  Error TakeError() const;
  // Interprets a line, then TakeError.
  Error Run(std::string line) const;

  AcquireDef Definition() const;
  // Reads the acquire definition, lets `change` edit it, and sets it.
  Error HandBack(const std::function<void(AcquireDef&)>& change = {}) const;

  uint8_t* CaptureBuffer() const;

  Device Duplicate() const;
  void Close() { handle_.reset(); }
  // For a handle that the driver is to close by itself.
  DeviceHandle* Abandon() { return handle_.release(); }

 private:
  const Driver* driver_;
  std::unique_ptr<DeviceHandle, std::function<void(DeviceHandle*)>> handle_;
  int openResult_;
};

// The driver for a board, loaded from a copy in the current folder with the FPGA files beside it.
// Tests that run side by side thus share no section.
class Driver {
 public:
  explicit Driver(kdsim::BoardType board);
  ~Driver() { Unload(); }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  void Unload();
  void* Module() const { return module_; }
  // "kdzeta32" and "[PCIZETA]", for example.
  const std::string& Name() const { return name_; }
  const std::string& Section() const { return section_; }

  // With these lines as its in-memory INI section.
  Device Open(const std::vector<std::string>& lines = {}) const;
  Device OpenWith(const char* iniFile, const char* const* section,
                  KdInitFunction init = nullptr) const;

  template <typename Function>
  Function* Export(const char* name) const {
    return reinterpret_cast<Function*>(Find(name));
  }

 private:
  void* Find(const char* name) const;

  std::string name_;
  std::string section_;
  void* module_;
};

// EXPORT(driver, kdSelBoard)(nullptr, 1) calls an export.
#define EXPORT(driver, name) (driver).Export<decltype(::name)>(#name)

}  // namespace kdtest
