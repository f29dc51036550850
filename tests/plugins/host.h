// A host of the plug-ins that knows only ordinals, table positions and offsets, and shares no
// declaration with them. It throws when a call leaves the stack other than its convention says.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tests/plugins/grabber.h"

namespace kd::test {

struct Header {
  uint8_t* data = nullptr;
  uint32_t word4 = 0;
  uint32_t pitch = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t word20 = 0;
  uint32_t word24 = 0;
  uint16_t bytes = 0;
  uint16_t flags = 0;
  uint16_t bits = 0;
  uint16_t word34 = 0;

  bool operator==(const Header&) const = default;
  std::span<uint8_t> Pixels() const { return {data, pitch * height}; }
  // As in "1280 640x480 16": pitch, size and bits per pixel.
  std::string Shape() const;
};

struct ReformatBlock {
  Header output = {};
  Header input = {};
  uint32_t tapsOn = 0;
  uint16_t word76 = 0;
  uint8_t mode = 0;
  uint8_t taps = 0;

  bool operator==(const ReformatBlock&) const = default;
};

// Its pixels end at a page that cannot be touched.
struct ImageDeleter {
  void operator()(Header* image) const;
};
using Image = std::unique_ptr<Header, ImageDeleter>;

// Its bytes count up from 0, starting again after 250.
Image MakeImage(uint32_t pitch, uint32_t width, uint32_t height, uint16_t bits);
int UpdatesOf(const Image& image);
int LiveFunctions();

template <typename Pointee>
uint32_t Word(Pointee* pointer) {
  return reinterpret_cast<uint32_t>(pointer);
}

// Loads the library and creates its function; deletes and unloads them again.
class Plugin {
 public:
  explicit Plugin(const char* file);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  HMODULE Library() const { return library_; }
  uint32_t* Function() const { return function_; }
  uint32_t CallExport(int ordinal, std::initializer_list<uint32_t> arguments);
  uint32_t Call(int position, std::initializer_list<uint32_t> arguments = {});
  // Through position 10 instead of the export.
  void Destroy(uint32_t flags);

  int Offer(Grabber* grabber) { return CallExport(4, {Word(function_), Word(grabber)}); }
  int Calculate(const Image& input, const Image& output) {
    return Call(2, {Word(input.get()), Word(output.get())});
  }
  Image CreateOutput(const Image& input) {
    return Image(reinterpret_cast<Header*>(Call(3, {Word(input.get())})));
  }
  void ShowDialog() { Call(6, {0}); }
  template <typename Block>
  void Set(const Block& block, int length = sizeof(Block)) {
    Call(7, {Word(&block), static_cast<uint32_t>(length)});
  }
  template <typename Block>
  Block Get() {
    Block block{};
    Call(8, {Word(&block), sizeof(block)});
    return block;
  }

 private:
  HMODULE library_;
  uint32_t* function_ = nullptr;
};

}  // namespace kd::test
