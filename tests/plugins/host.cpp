/*
 * Calls the plug-ins and the image library by raw address, with arguments as 32-bit words. Exports
 * go through CallProcedure and table functions through Plugin::Call; both fill a RawCall and end
 * in CallAndCheck, which throws if the callee cleaned up the wrong number of bytes.
 */
#include "tests/plugins/host.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace kd::test {
namespace {

constexpr int kDestructorPosition = 10;

// The assembly reads these fields by offset: the function at 0, the arguments from 4 to 20.
struct RawCall {
  void* function;
  std::array<uint32_t, 5> arguments;
};

// Pushes all five arguments, whatever the callee takes, and sees how many bytes it removes.
uint32_t CallAndCheck(const RawCall& call, size_t wordsRemoved) {
  uint32_t result = Word(&call);
  uint32_t removed = 0;
  // ESI keeps the stack pointer from just before the call, so the difference afterwards is what
  // the callee removed: 8 for a stdcall function with two words, 0 for cdecl. The last line then
  // drops all 20 bytes, whatever the callee left.
  asm volatile(
      "pushl 20(%%eax); pushl 16(%%eax); pushl 12(%%eax); pushl 8(%%eax); pushl 4(%%eax)\n"
      "movl %%esp, %%esi\n"
      "call *(%%eax)\n"
      "movl %%esp, %%edx; subl %%esi, %%edx\n"
      "leal 20(%%esi), %%esp"
      : "+a"(result), "=d"(removed)
      :
      : "ecx", "esi", "memory", "cc");
  if (removed != wordsRemoved * sizeof(uint32_t)) {
    throw std::runtime_error("The callee removed " + std::to_string(removed) + " bytes");
  }
  return result;
}

uint32_t CallProcedure(HMODULE library, const char* name,
                       std::initializer_list<uint32_t> arguments) {
  RawCall call{reinterpret_cast<void*>(GetProcAddress(library, name)), {}};
  if (!call.function) throw std::runtime_error("A library or one of its exports is missing");
  // There is room for five words; in Plugin::Call the function itself takes the first.
  std::ranges::copy(arguments, call.arguments.begin());
  return CallAndCheck(call, arguments.size());
}

uint32_t CallImageLibrary(int ordinal, std::initializer_list<uint32_t> arguments) {
  static const HMODULE library = LoadLibraryA("kdimage.dll");
  return CallProcedure(library, MAKEINTRESOURCEA(ordinal), arguments);
}

}  // namespace

std::string Header::Shape() const {
  return std::to_string(pitch) + " " + std::to_string(width) + "x" + std::to_string(height) + " " +
         std::to_string(bits);
}

void ImageDeleter::operator()(Header* image) const { CallImageLibrary(100, {Word(image)}); }

int UpdatesOf(const Image& image) { return CallImageLibrary(101, {Word(image.get())}); }

Image MakeImage(uint32_t pitch, uint32_t width, uint32_t height, uint16_t bits) {
  Image image(reinterpret_cast<Header*>(CallImageLibrary(5, {pitch, height, bits, 1, 0})));
  image->width = width;
  image->bytes = (bits + 7) / 8;
  uint32_t count = 0;
  // With 251, bytes 256 apart differ (byte 256 holds 5), so mixed-up lines show even at a pitch of
  // 256.
  for (uint8_t& byte : image->Pixels()) byte = count++ % 251;
  return image;
}

int LiveFunctions() {
  // This handle is kept, so the count can still be read after the plug-in is unloaded.
  static const HMODULE library = LoadLibraryA("plugbase.dll");
  return CallProcedure(library, "StandInLiveFunctions", {});
}

Plugin::Plugin(const char* file) : library_(LoadLibraryA(file)) {
  if (CallExport(1, {}) != 1 || CallExport(2, {Word(&function_)}) != 1) {
    throw std::runtime_error("The library does not hold exactly one function");
  }
}

Plugin::~Plugin() {
  CallExport(3, {Word(function_)});
  // Comes last, since deleting the function runs the library's code.
  FreeLibrary(library_);
}

uint32_t Plugin::CallExport(int ordinal, std::initializer_list<uint32_t> arguments) {
  return CallProcedure(library_, MAKEINTRESOURCEA(ordinal), arguments);
}

uint32_t Plugin::Call(int position, std::initializer_list<uint32_t> arguments) {
  // The object's first word is the address of its function table.
  RawCall call{reinterpret_cast<void**>(*function_)[position], {Word(function_)}};
  std::ranges::copy(arguments, call.arguments.begin() + 1);
  return CallAndCheck(call, position == kDestructorPosition ? 0 : arguments.size() + 1);
}

void Plugin::Destroy(uint32_t flags) {
  Call(kDestructorPosition, {flags});
  function_ = nullptr;
}

}  // namespace kd::test
