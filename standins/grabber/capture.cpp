/*
 * Takes a picture through a driver library chosen by the section found in an INI file.
 * CapturePicture loads the library, fetches its exports and opens the device; Snap then captures a
 * frame, reads its bytes and turns them into RGB pixels. Failures on the way are raised as an
 * Exception, and the owners of the device and the library clean up as they go out of scope.
 */
#include "standins/grabber/capture.h"

#include <windows.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "forms/exception.h"
#include "forms/text.h"
#include "tessara.h"

namespace kd::standin {
namespace {

constexpr struct {
  const char* section;
  const char* library;
} kDrivers[] = {
    {"[PCIZETA]", "kdzeta32.dll"}, {"[PCILX]", "kdlx32.dll"}, {"[PCIDX]", "kddx32.dll"}};

constexpr int kFrameBank = 0;
constexpr int kPackedPixels = 1;

const char* DriverFor(const std::string& iniFile) {
  std::ifstream file(iniFile);
  if (!file) throw Exception("Cannot open " + iniFile);
  for (std::string line; std::getline(file, line);) {
    for (const auto& [section, library] : kDrivers) {
      // Just the start of the line is compared, so text after the bracket does no harm. The first
      // matching line of the file decides, whatever the order of kDrivers.
      if (SameText(line.substr(0, std::strlen(section)), section)) return library;
    }
  }
  throw Exception("No board's section in " + iniFile);
}

class Driver {
 public:
  explicit Driver(const std::string& file)
      : file_(file), library_(LoadLibraryA(file.c_str()), FreeLibrary) {
    if (!library_) throw Exception("Cannot load " + file);
  }

  // The type is the caller's word and is not checked. The pointer is good only while this Driver
  // lives, as its end unloads the library.
  template <typename Function>
  Function* Export(const char* name) const {
    void* const address = reinterpret_cast<void*>(GetProcAddress(library_.get(), name));
    if (!address) throw Exception(file_ + " lacks " + name);
    return reinterpret_cast<Function*>(address);
  }

 private:
  std::string file_;
  std::unique_ptr<HINSTANCE__, decltype(&FreeLibrary)> library_;
};

void Check(const DeviceHandle* device, int error) {
  if (error == 0) return;
  throw Exception("Error " + std::to_string(error & KD_ERROR_CODE_MASK) + ": " +
                  (device && device->errorText ? device->errorText : ""));
}

// One byte is grey, two are taken as RGB 5-5-5, and more begin with blue, green and red.
uint32_t ToRgb(const uint8_t* pixel, int size) {
  if (size == 1) return pixel[0] * 0x010101U;
  if (size == 2) {
    const uint32_t word = pixel[0] | pixel[1] << 8;
    // Moves each 5-bit colour to the top of its byte: 0x7FFF becomes 0xF8F8F8.
    return (word & 0x7C00) << 9 | (word & 0x03E0) << 6 | (word & 0x001F) << 3;
  }
  return pixel[2] << 16 | pixel[1] << 8 | pixel[0];
}

TBitmap Snap(DeviceHandle* device) {
  // Until it has been handed back, the video mode's window is not the one that is captured.
  AcquireDef definition{};
  KD_CALL(device, GetAcquireDef)(device, &definition);
  KD_CALL(device, SetAcquireDef)(device, &definition);
  KD_CALL(device, SingleSnap)(device, 1);
  const BankAccess* bank = KD_CALL(device, GetBankDefPtr)(device, kFrameBank);
  // One check covers the four calls above, and must come before `bank` is read.
  Check(device, device->errorCode);

  const int size = bank->pixelSize;
  const int width = definition.width[KD_ODD];
  // The lines are those of one field: 240 lines and 2 fields make a height of 480.
  const int height = definition.lines[KD_ODD] * definition.fieldsPerFrame;
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height * size);
  // Empty when the width, the lines, the fields or the pixel size are 0.
  if (frame.empty()) throw Exception("The captured picture is empty");
  KD_CALL(device, ReadBlock)(device, kFrameBank, 0, 0, width, height, kPackedPixels, frame.data());
  Check(device, device->errorCode);

  TBitmap picture(width, height);
  const uint8_t* source = frame.data();
  for (uint32_t& pixel : picture.Pixels()) {
    pixel = ToRgb(source, size);
    source += size;
  }
  return picture;
}

}  // namespace

TBitmap CapturePicture(const std::string& iniFile) {
  // Must be declared before `device`: locals are destroyed in reverse, and closing the device
  // calls into this library.
  const Driver driver(DriverFor(iniFile));
  auto* const open = driver.Export<decltype(kdOpenDevice)>("kdOpenDevice");
  auto* const close = driver.Export<decltype(kdCloseDevice)>("kdCloseDevice");
  // The name carries the decoration of a 32-bit stdcall function with 12 bytes of arguments.
  auto* const init = driver.Export<decltype(kdLibInit)>("_kdLibInit@12");

  int error = 0;
  const std::unique_ptr<DeviceHandle, decltype(close)> device(
      open(iniFile.c_str(), nullptr, &error, init), close);
  // Comes before the test for null, so that the driver's own error is reported in preference to
  // the general one.
  Check(device.get(), error);
  if (!device) throw Exception("The driver gave no handle");
  return Snap(device.get());
}

}  // namespace kd::standin
