#include "driver/framework/commands/ini.h"

#include <string_view>

#include "driver/framework/base/errors.h"
#include "driver/framework/base/file.h"
#include "driver/framework/base/log.h"
#include "driver/framework/commands/command_line.h"

namespace kd {
namespace {

constexpr int kTraceLevel = 3;
constexpr int kMaxDepth = 16;

// A nested section shares all this with the one that called it.
struct IniState {
  bool running;
  bool abort;
  int depth;
  long lineNumber;
  char lastPath[1024];
};

constinit IniState state{};

bool EndsSection(const char* line) { return line[0] == '['; }

void InterpretFile(DeviceHandle& handle, const File& file, const char* name, char* section) {
  char line[KD_LINE_SIZE];
  // Only a line that was read counts. The count is shared: after a nested section, this one counts
  // on from the lines that the nested one read.
  const auto readLine = [&] {
    if (!std::fgets(line, sizeof line, file.get())) return false;
    ++state.lineNumber;
    return true;
  };

  MakeUpper(section);
  state.lineNumber = 0;
  do {
    if (!readLine()) return SetErrorIfNone(handle, ErrorCode::IniSection, section);
  } while (!StartsWithNoCase(line, section));
  LogPrintLevel(kTraceLevel, "Section %s in %s found\n", section, name);

  while (!state.abort && readLine() && !EndsSection(line)) {
    if (InterpretLine(handle, line)) continue;
    SetErrorFmt(handle, ErrorCode::IniLine, "%s %ld: Function not found %s", name, state.lineNumber,
                line);
  }
}

void InterpretArray(DeviceHandle& handle, const char* const* lines, const char* section) {
  while (*lines && !std::string_view(*lines).starts_with(section)) ++lines;
  if (!*lines) return;
  for (++lines; !state.abort && *lines && !EndsSection(*lines); ++lines) {
    char line[KD_LINE_SIZE];
    CopyText(line, *lines);
    if (!InterpretLine(handle, line)) SetErrorIfNone(handle, ErrorCode::IniLine, line);
  }
}

void InterpretSection(DeviceHandle& handle, const char* name, const char* const* lines,
                      char* section) {
  if (name) {
    CopyText(state.lastPath, name);
    if (const File file = OpenFile(name, "r")) return InterpretFile(handle, file, name, section);
    SetErrorIfNone(handle, ErrorCode::IniFile, name);
  }
  if (lines) InterpretArray(handle, lines, section);
}

}  // namespace

int32_t InterpretIni(DeviceHandle& handle, const char* file, const char* const* lines,
                     const char* section) {
  char sectionText[128];
  CopyText(sectionText, section);
  if (state.depth == kMaxDepth) {
    SetErrorFmt(handle, ErrorCode::IllegalArgument, "InterpretIni(,,%s!) nested too deeply",
                sectionText);
    // The callers end too: each of them may have further lines that lead back here.
    state.abort = true;
    return 0;
  }

  const void* handleAddress = &handle;
  const char* fileText = file ? file : "(null)";
  LogPrintLevel(kTraceLevel, "++ InterpretIni(%p,%s,%p,%s)\n", handleAddress, fileText, lines,
                sectionText);
  state.running = true;
  state.abort = false;
  ++state.depth;
  InterpretSection(handle, file, lines, sectionText);
  --state.depth;
  state.running = false;
  LogPrintLevel(kTraceLevel, "-- InterpretIni(%p,%s,%p,%s)\n", handleAddress, fileText, lines,
                sectionText);
  return 0;
}

bool AbortInterpretIni() {
  if (state.running) state.abort = true;
  return state.running;
}

extern "C" const char* KD_STDCALL kdGetIniFilename(DeviceHandle* /*unused*/) {
  return state.lastPath;
}

}  // namespace kd
