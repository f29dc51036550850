// The drivers' platform layer on Linux, so that they can run under the sanitizers. A host's event
// or semaphore is a sem_t here.
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "driver/framework/base/allocation.h"
#include "driver/framework/base/platform.h"
#include "driver/framework/base/text.h"

namespace kd::platform {

struct Thread {
  void (*body)(void*);
  void* argument;
  pthread_t handle{};
  std::atomic<bool> done = false;
};

namespace {

void* ThreadEntry(void* opaque) {
  auto* thread = static_cast<Thread*>(opaque);
  thread->body(thread->argument);
  thread->done = true;
  return nullptr;
}

__attribute__((destructor)) void OnUnload() { DllEntryHook(EntryReason::Unload); }

}  // namespace

void Sleep(uint32_t milliseconds) {
  const timespec duration{static_cast<time_t>(milliseconds / 1000),
                          static_cast<long>(milliseconds % 1000 * 1'000'000)};
  nanosleep(&duration, nullptr);
}

uint32_t ProcessId() { return getpid(); }

Thread* StartThread(void (*body)(void*), void* argument, Priority /*priority*/) {
  Owned<Thread> thread = Make<Thread>(body, argument);
  if (!thread || pthread_create(&thread->handle, nullptr, ThreadEntry, thread.get()) != 0) {
    return nullptr;
  }
  return thread.release();
}

bool WaitForThread(Thread* thread, uint32_t milliseconds) {
  for (; milliseconds > 0 && !thread->done; --milliseconds) Sleep(1);
  return thread->done;
}

void JoinThread(Thread* thread) {
  pthread_join(thread->handle, nullptr);
  Release()(thread);
}

void SignalEvent(void* event) { PostSemaphore(event); }

bool ClearEvent(void* event) {
  while (event && sem_trywait(static_cast<sem_t*>(event)) == 0) continue;
  return event != nullptr;
}

void PostSemaphore(void* semaphore) { sem_post(static_cast<sem_t*>(semaphore)); }

void* OpenConsole() { return nullptr; }

void WriteToConsole(void* /*console*/, const char* /*text*/) {}

void WriteToDebugger(const char* text) { std::fputs(text, stderr); }

void ProgramPath(std::span<char> path) {
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  path[length > 0 ? length : 0] = '\0';
}

void ModuleFilePath(std::span<char> path, const char* name) {
  Dl_info module{};
  dladdr(reinterpret_cast<void*>(&ThreadEntry), &module);
  CopyText(path, module.dli_fname);
  const char* separator = std::strrchr(path.data(), '/');
  CopyText(path.subspan(separator ? separator + 1 - path.data() : 0), name);
}

Function FindOsportFunction(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// The kernel does the reading, through a pipe: it answers a bad address with an error, and the
// sanitizers do not see it.
bool ReadText(uint32_t address, std::span<char> text) {
  int ends[2];
  if (pipe(ends) != 0) return false;
  bool readable = true;
  for (size_t i = 0; readable && i + 1 < text.size(); ++i) {
    readable = syscall(SYS_write, ends[1], address + i, 1) == 1 && read(ends[0], &text[i], 1) == 1;
    if (readable && !text[i]) break;
  }
  text.back() = '\0';
  close(ends[0]);
  close(ends[1]);
  return readable;
}

}  // namespace kd::platform
