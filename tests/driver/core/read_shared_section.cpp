// usage: read_shared_section DRIVER
//
// A second host of the driver DRIVER.dll in the current folder. It finds the driver's shared
// section in the loaded file, as any program can, and writes to SHARED.TXT whether the section is
// shared, its size, the init-in-progress flag, the last opened handle, and whether
// kdDuplicateDeviceHandle makes a handle of that one here.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "tessara.h"

int main(int argc, char** argv) {
  if (argc != 2) return -1;
  char folder[MAX_PATH];
  GetCurrentDirectoryA(sizeof folder, folder);
  HMODULE module = LoadLibraryA((std::string(folder) + "\\" + argv[1] + ".dll").c_str());
  if (!module) return -2;
  auto* base = reinterpret_cast<uint8_t*>(module);
  const auto* headers = reinterpret_cast<IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
  const IMAGE_SECTION_HEADER* end = section + headers->FileHeader.NumberOfSections;
  while (section != end && std::strncmp(reinterpret_cast<const char*>(section->Name), ".shared",
                                        IMAGE_SIZEOF_SHORT_NAME) != 0) {
    ++section;
  }
  if (section == end) return -3;

  const uint8_t* data = base + section->VirtualAddress;
  int32_t initInProgress = 0;
  uint32_t lastHandle = 0;
  std::memcpy(&initInProgress, data, sizeof initInProgress);
  std::memcpy(&lastHandle, data + 2056, sizeof lastHandle);
  const auto duplicate = reinterpret_cast<decltype(&kdDuplicateDeviceHandle)>(
      reinterpret_cast<void*>(GetProcAddress(module, "kdDuplicateDeviceHandle")));
  const bool duplicated = duplicate(nullptr) != nullptr;

  FILE* out = std::fopen("SHARED.TXT", "w");
  if (!out) return -4;
  std::fprintf(out, "%d %lu %ld %lu %d\n", (section->Characteristics & IMAGE_SCN_MEM_SHARED) != 0,
               static_cast<unsigned long>(section->Misc.VirtualSize),
               static_cast<long>(initInProgress), static_cast<unsigned long>(lastHandle),
               duplicated);
  std::fclose(out);
  return 0;
}
