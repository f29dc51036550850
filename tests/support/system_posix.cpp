#include <dlfcn.h>
#include <semaphore.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/system.h"

namespace kdtest {

std::filesystem::path BinFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

unsigned ProcessId() { return getpid(); }

namespace {

size_t EntriesOf(const std::filesystem::path& folder) {
  const std::filesystem::directory_iterator entries(folder);
  return std::distance(begin(entries), end(entries));
}

}  // namespace

// The folder's own descriptor while it is read is one of them, the same every time.
size_t OpenHandles() { return EntriesOf("/proc/self/fd"); }

size_t RunningThreads() { return EntriesOf("/proc/self/task"); }

void* LoadModule(const std::filesystem::path& file) {
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) throw std::runtime_error(dlerror());
  return module;
}

void UnloadModule(void* module) { dlclose(module); }

void* FindExport(void* module, const char* name) { return dlsym(module, name); }

// See tests/posix/allocator_hooks.cpp.
void ReplaceImport(void* module, const char* name, void* replacement) {
  *static_cast<void**>(FindExport(module, (std::string("kdImported_") + name).c_str())) =
      replacement;
}

Waitable::Waitable(Kind /*kind*/) : handle_(new sem_t) {
  sem_init(static_cast<sem_t*>(handle_), 0, 0);
}

Waitable::~Waitable() { delete static_cast<sem_t*>(handle_); }

bool Waitable::Wait(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (sem_trywait(static_cast<sem_t*>(handle_)) != 0) {
    if (std::chrono::steady_clock::now() >= end) return false;
    usleep(200);
  }
  return true;
}

}  // namespace kdtest
