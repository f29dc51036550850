#include "driver/framework/base/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#include "driver/framework/base/osport.h"
#include "driver/framework/base/platform.h"

namespace kd {
namespace {

// The values are also the bits of the suppress mask.
enum class Device : uint16_t {
  None = 0,
  Screen = 1,
  File = 2,
  WinScreen = 4,
  TwScreen = 8,
  Debugger = 16,
};

constexpr int kLogLevel = 0;
constexpr int kIndentStep = 2;
constexpr int kMaxIndent = 100;
constexpr size_t kLineSize = 512;

struct LogDeviceState {
  Device device = Device::None;
  std::FILE* file = nullptr;
  char fileName[200] = {};
  void* console = nullptr;
  uint16_t suppressMask = 0;
  int timeStamps = 0;
  int flush = 0;
  int delay = 0;
  int dup = 0;
  int sync = 0;
  std::optional<uint32_t> firstTick;
  std::optional<uint32_t> lastTick;
  int indent = 0;
};

constinit LogDeviceState state;

Device DeviceNamed(const char* name) {
  constexpr std::pair<const char*, Device> kDevices[] = {
      {"NULL", Device::None},         {"SCREEN", Device::Screen},  {"WINSCREEN", Device::WinScreen},
      {"TWSCREEN", Device::TwScreen}, {"DBWIN", Device::Debugger},
  };
  for (const auto& [deviceName, device] : kDevices) {
    if (EqualsNoCase(name, deviceName)) return device;
  }
  return Device::File;
}

void CloseLogFile() {
  if (state.file) std::fclose(std::exchange(state.file, nullptr));
}

void WriteToFile(const char* line) {
  if (!state.file) state.file = std::fopen(state.fileName, "a");
  if (!state.file) return;
  std::fputs(line, state.file);
  std::fflush(state.file);
  if (state.flush) CloseLogFile();
}

void WriteToScreen(const char* line) {
  std::fputs(line, stdout);
  if (state.flush) std::fflush(stdout);
}

void WriteLogLine(const char* line) {
  const Device device = state.device;
  if (state.suppressMask & static_cast<uint16_t>(device)) return;

  if (device == Device::File) {
    WriteToFile(line);
  } else if (device == Device::Debugger) {
    platform::WriteToDebugger(line);
  } else if (device == Device::WinScreen && state.console) {
    platform::WriteToConsole(state.console, line);
  } else if (device == Device::WinScreen) {
    WriteToScreen(line);
  }
  if (state.dup || device == Device::Screen || device == Device::TwScreen) WriteToScreen(line);
  if (state.delay > 0) platform::Sleep(state.delay);
}

// The option that a format sets, or null.
int* DirectiveOf(const char* format) {
  const std::pair<const char*, int*> directives[] = {
      {"$time", &state.timeStamps}, {"$flush", &state.flush}, {"$delay", &state.delay},
      {"$dup", &state.dup},         {"$sync", &state.sync},
  };
  for (const auto& [name, option] : directives) {
    if (StartsWithNoCase(format, name)) return option;
  }
  return nullptr;
}

void ApplyDirective(int* option, int value) {
  *option = value;
  if (option != &state.timeStamps) return;
  state.firstTick.reset();
  state.lastTick.reset();
  state.flush = value == 0;
}

void FormatStamp(std::span<char> stamp, const char* format) {
  if (format[0] == ' ' || format[0] == '\t') {
    FormatText(stamp, "%14s", "");
    return;
  }
  const uint32_t tick = osGetTickCount();
  const uint32_t first = state.firstTick.value_or(tick);
  FormatText(stamp, "{%6ld:%4ld} ", static_cast<long>(tick - first),
             static_cast<long>(tick - state.lastTick.value_or(tick)));
  state.firstTick = first;
  state.lastTick = tick;
}

void FormatLogLine(const char* format, va_list arguments) {
  if (state.device == Device::None || !format) return;
  if (int* option = DirectiveOf(format)) ApplyDirective(option, va_arg(arguments, int));
  if (format[0] == '-' && state.indent >= kIndentStep) state.indent -= kIndentStep;

  char stamp[32] = "";
  if (state.timeStamps) FormatStamp(stamp, format);
  char line[kLineSize];
  FormatText(line, "%s%*s", stamp, state.indent, "");
  const size_t used = std::strlen(line);
  std::vsnprintf(line + used, sizeof line - used, format, arguments);

  if (format[0] == '+' && state.indent < kMaxIndent) state.indent += kIndentStep;
  WriteLogLine(line);
}

void WriteHeader(const char* name) {
  char clock[16] = "";
  char date[16] = "";
  const std::time_t now = std::time(nullptr);
  if (const std::tm* local = std::localtime(&now)) {
    std::strftime(clock, sizeof clock, "%H:%M:%S", local);
    std::strftime(date, sizeof date, "%m/%d/%y", local);
  }
  char program[256];
  platform::ProgramPath(program);
  LogPrint("\n------------------------------------------------------------------\n");
  LogPrint("Filename: %s created at %s %s by %s\n", name, clock, date, program);
}

}  // namespace

void CloseLogDevice() {
  CloseLogFile();
  state.device = Device::None;
}

void OpenLogDevice(const char* name) {
  CloseLogDevice();
  state.suppressMask = 0;

  const Device device = DeviceNamed(name);
  if (device == Device::None) return;
  if (device == Device::WinScreen) state.console = platform::OpenConsole();
  if (device == Device::File) {
    CopyText(state.fileName, name);
    state.file = std::fopen(name, "w");
    if (!state.file) return;
    if (state.flush) CloseLogFile();
  }
  state.device = device;
  if (state.timeStamps) state.lastTick = osGetTickCount();
  WriteHeader(name);
}

int LogPrint(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatLogLine(format, arguments);
  va_end(arguments);
  return 0;
}

void LogPrintLevel(int level, const char* format, ...) {
  if (level > kLogLevel) return;
  va_list arguments;
  va_start(arguments, format);
  FormatLogLine(format, arguments);
  va_end(arguments);
}

uint16_t SetLogMaskBits(uint16_t bits) {
  return std::exchange(state.suppressMask, state.suppressMask | bits);
}

uint16_t ClearLogMaskBits(uint16_t bits) {
  return std::exchange(state.suppressMask, state.suppressMask & ~bits);
}

bool EnableLogOutput(bool enable) {
  constexpr uint16_t kAllDevices = 0xFFFF;
  return (enable ? ClearLogMaskBits(kAllDevices) : SetLogMaskBits(kAllDevices)) == 0;
}

}  // namespace kd
