// CalculateImage of the built reformat.dll, against one memcpy of the image.
#include <windows.h>

#include <cstring>
#include <stdexcept>

#include "bench/measure.h"
#include "tests/plugins/host.h"

namespace kd::bench {
namespace {

constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 960;
constexpr int kFramesPerRound = 20;

int allocations = 0;

void* CountingMalloc(size_t size) {
  ++allocations;
  return std::malloc(size);
}

// The library's C++ runtime takes all its memory through its import of malloc.
void CountAllocationsOf(HMODULE library) {
  auto* const base = reinterpret_cast<uint8_t*>(library);
  const auto* headers = reinterpret_cast<IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& table =
      headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IAT];
  const std::span imports(reinterpret_cast<FARPROC*>(base + table.VirtualAddress),
                          table.Size / sizeof(FARPROC));
  const auto entry =
      std::ranges::find(imports, GetProcAddress(GetModuleHandleA("msvcrt.dll"), "malloc"));
  if (entry == imports.end()) throw std::runtime_error("The library does not import malloc");
  DWORD protection = 0;
  VirtualProtect(&*entry, sizeof(*entry), PAGE_READWRITE, &protection);
  *entry = reinterpret_cast<FARPROC>(reinterpret_cast<void*>(CountingMalloc));
}

int Run() {
  test::Plugin plugin("reformat.dll");
  const test::Image input = test::MakeImage(kWidth, kWidth, kHeight, 8);
  const test::Image output = plugin.CreateOutput(input);
  CountAllocationsOf(plugin.Library());

  const auto convert = [&] {
    for (int frame = 0; frame < kFramesPerRound; ++frame) plugin.Calculate(input, output);
  };
  const auto copy = [&] {
    for (int frame = 0; frame < kFramesPerRound; ++frame) {
      std::memcpy(output->data, input->data, input->Pixels().size());
      KeepResult(output->data);
    }
  };

  Report report;
  report.Figure("reformat: plain copy / memcpy", BestRatio(convert, copy), 1.1);
  auto block = plugin.Get<test::ReformatBlock>();
  block.tapsOn = 1;
  for (block.mode = 0; block.mode < 2; ++block.mode) {
    for (block.taps = 2; block.taps <= 4; ++block.taps) {
      plugin.Set(block);
      report.Figure(std::string("reformat: ") + (block.mode ? "single line, " : "line wise, ") +
                        std::to_string(block.taps) + " taps / memcpy",
                    BestRatio(convert, copy), block.taps == 3 ? 3 : 2);
    }
  }
  report.Figure("reformat: allocations in all those frames", allocations, 0);
  return report.ExitCode();
}

}  // namespace
}  // namespace kd::bench

int main() { return kd::bench::Run(); }
