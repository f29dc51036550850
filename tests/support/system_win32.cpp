#include <windows.h>

#include <tlhelp32.h>

#include <cstring>
#include <stdexcept>

#include "tests/support/system.h"

namespace kdtest {

std::filesystem::path BinFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  return std::filesystem::path(path).parent_path();
}

unsigned ProcessId() { return GetCurrentProcessId(); }

// Wine's GetProcessHandleCount answers 0, so each value that a handle can have is tried.
size_t OpenHandles() {
  constexpr uintptr_t kBeyondAll = 0x10000;
  size_t count = 0;
  for (uintptr_t value = 4; value < kBeyondAll; value += 4) {
    DWORD flags = 0;
    count += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) != 0;
  }
  return count;
}

size_t RunningThreads() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  size_t count = 0;
  THREADENTRY32 thread{};
  thread.dwSize = sizeof thread;
  for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread)) {
    count += thread.th32OwnerProcessID == GetCurrentProcessId();
  }
  CloseHandle(snapshot);
  return count;
}

void* LoadModule(const std::filesystem::path& file) {
  HMODULE module = LoadLibraryW(file.c_str());
  if (!module) throw std::runtime_error("cannot load " + file.string());
  return module;
}

void UnloadModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

void* FindExport(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void* FindOrdinal(void* module, int ordinal) {
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(module), MAKEINTRESOURCEA(ordinal)));
}

void ReplaceImport(void* module, const char* name, void* replacement) {
  char* base = static_cast<char*>(module);
  const auto* headers =
      reinterpret_cast<IMAGE_NT_HEADERS*>(base + static_cast<IMAGE_DOS_HEADER*>(module)->e_lfanew);
  const auto& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
  for (; library->Name; ++library) {
    const auto* names = reinterpret_cast<DWORD*>(base + library->OriginalFirstThunk);
    for (auto* entry = reinterpret_cast<void**>(base + library->FirstThunk); *names;
         ++names, ++entry) {
      if (IMAGE_SNAP_BY_ORDINAL32(*names)) continue;
      if (std::strcmp(base + *names + offsetof(IMAGE_IMPORT_BY_NAME, Name), name) != 0) continue;
      DWORD protection = 0;
      VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &protection);
      *entry = replacement;
      return;
    }
  }
  throw std::runtime_error(std::string("no import ") + name);
}

Waitable::Waitable(Kind kind)
    : handle_(kind == kEvent ? CreateEventA(nullptr, FALSE, FALSE, nullptr)
                             : CreateSemaphoreA(nullptr, 0, LONG_MAX, nullptr)) {}

Waitable::~Waitable() { CloseHandle(handle_); }

bool Waitable::Wait(std::chrono::milliseconds limit) {
  return WaitForSingleObject(handle_, limit.count()) == WAIT_OBJECT_0;
}

}  // namespace kdtest
