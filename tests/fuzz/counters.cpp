/*
 * Moves coverage counts from a server process to its parent through one block of shared memory.
 * Find has to run before the fork, so that both sides inherit the same list of regions and the
 * same mapping. The server then clears its counters, runs an input and copies them out, and the
 * parent copies them in.
 */
#include "tests/fuzz/counters.h"

#include <elf.h>
#include <link.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace kdfuzz::counters {
namespace {

// Where clang puts the counters of each instrumented module.
constexpr char kSection[] = "__sancov_cntrs";

std::vector<std::span<uint8_t>> regions;
uint8_t* shared = nullptr;

template <typename Record>
bool ReadAt(std::ifstream& file, uint32_t offset, Record* records, size_t count = 1) {
  file.seekg(offset);
  return !!file.read(reinterpret_cast<char*>(records), count * sizeof(Record));
}

// The loader keeps no section headers in memory, so they are read from the module's file.
int AddModule(dl_phdr_info* module, size_t /*size*/, void* /*data*/) {
  // The loader reports the main program with an empty name.
  std::ifstream file(*module->dlpi_name ? module->dlpi_name : "/proc/self/exe", std::ios::binary);
  Elf32_Ehdr header{};
  // A module without a readable ELF file is passed over. The answer is 0 even then, since any
  // other value would end the loader's walk over the modules.
  if (!ReadAt(file, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_shstrndx >= header.e_shnum) {
    return 0;
  }
  std::vector<Elf32_Shdr> sections(header.e_shnum);
  if (!ReadAt(file, header.e_shoff, sections.data(), sections.size())) return 0;
  const Elf32_Shdr& names = sections[header.e_shstrndx];
  // The extra byte ends the last name even if the table in the file does not.
  std::string text(names.sh_size + 1, '\0');
  if (!ReadAt(file, names.sh_offset, text.data(), names.sh_size)) return 0;

  for (const Elf32_Shdr& section : sections) {
    if (section.sh_name < names.sh_size &&
        text.c_str() + section.sh_name == std::string(kSection)) {
      // Section addresses are relative to the load address: 0x3000 in a module loaded at
      // 0xF7000000 is 0xF7003000.
      regions.emplace_back(reinterpret_cast<uint8_t*>(module->dlpi_addr + section.sh_addr),
                           section.sh_size);
    }
  }
  return 0;
}

// Regions lie in the shared block without gaps, in list order: sizes 100 and 40 start at 0 and
// 100. The list must therefore not change after Find.
template <typename Copy>
void EachRegion(Copy copy) {
  uint8_t* at = shared;
  for (const std::span<uint8_t> region : regions) {
    copy(region.data(), at, region.size());
    at += region.size();
  }
}

}  // namespace

void Find() {
  dl_iterate_phdr(AddModule, nullptr);
  size_t total = 0;
  for (const std::span<uint8_t> region : regions) total += region.size();
  // mmap refuses a length of 0. The shared pointer stays null, which no copy touches as there are
  // no regions.
  if (total == 0) return;
  void* memory = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    std::perror("no memory to share the coverage counters");
    std::abort();
  }
  shared = static_cast<uint8_t*>(memory);
}

void Clear() {
  EachRegion([](uint8_t* counts, uint8_t*, size_t size) { std::memset(counts, 0, size); });
}

void HandBack() {
  EachRegion([](uint8_t* counts, uint8_t* copy, size_t size) { std::memcpy(copy, counts, size); });
}

void TakeBack() {
  EachRegion([](uint8_t* counts, uint8_t* copy, size_t size) { std::memcpy(counts, copy, size); });
}

}  // namespace kdfuzz::counters
