// The drivers' platform layer on Linux, so that they can run under the sanitizers. A host's event
// or semaphore is a sem_t here.
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "driver/framework/base/allocation.h"
#include "driver/framework/base/platform.h"
#include "driver/framework/base/text.h"

namespace kd::platform {

struct Thread {
  void (*body)(void*);
  void* argument;
  pthread_t handle{};
  std::atomic<bool> running = false;
  std::atomic<bool> done = false;
  std::atomic<bool> joining = false;
  sem_t wake{};            // ends its sleep
  Thread* next = nullptr;  // of those not joined
};

namespace {

// The fuzz rounds fork a host between inputs, and the child carries on as that host.
const uint32_t hostProcess = getpid();

// Null on a thread that a driver did not start.
thread_local Thread* self = nullptr;

void* ThreadEntry(void* opaque) {
  auto* thread = static_cast<Thread*>(opaque);
  self = thread;
  thread->running = true;
  thread->body(thread->argument);
  thread->done = true;
  return nullptr;
}

// Twice what Windows gives a thread, for the sanitizers' larger frames. They prepare the whole
// stack at each start, which makes the usual 8 MB slow.
constexpr size_t kStackSize = 2 << 20;

bool Launch(Thread& thread) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackSize);
  const bool started = pthread_create(&thread.handle, &attributes, ThreadEntry, &thread) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}

// A child of fork() has only the thread that called it, so it starts the others afresh; so does a
// fuzz server that has put its memory back as it was before an input, when the threads that the
// memory lists have ended. That is sound where the fuzz rounds fork or restore: between inputs,
// every driver thread waits in its loop for work. A thread that is still starting holds the
// loader's lock, which the child would never get back.
pthread_mutex_t threadsLock = PTHREAD_MUTEX_INITIALIZER;
Thread* threads = nullptr;

void AwaitStarts() {
  pthread_mutex_lock(&threadsLock);
  for (Thread* thread = threads; thread; thread = thread->next) {
    while (!thread->running) sched_yield();
  }
}

void RestartThreads() {
  for (Thread* thread = threads; thread; thread = thread->next) {
    sem_init(&thread->wake, 0, 0);
    if (!thread->done) Launch(*thread);
  }
  pthread_mutex_unlock(&threadsLock);
}

[[maybe_unused]] const int forkHandlers = pthread_atfork(
    AwaitStarts, [] { pthread_mutex_unlock(&threadsLock); }, RestartThreads);

__attribute__((destructor)) void OnUnload() { DllEntryHook(EntryReason::Unload); }

}  // namespace

// A thread that is being joined sleeps no more: the loops of the drivers' threads check whether
// they are to end, and the one that joins need not wait out their sleeps.
void Sleep(uint32_t milliseconds) {
  if (!self) {
    const timespec duration{static_cast<time_t>(milliseconds / 1000),
                            static_cast<long>(milliseconds % 1000 * 1'000'000)};
    nanosleep(&duration, nullptr);
    return;
  }
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  const uint64_t nanoseconds = end.tv_nsec + uint64_t{milliseconds} * 1'000'000;
  end.tv_sec += static_cast<time_t>(nanoseconds / 1'000'000'000);
  end.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
  while (!self->joining && sem_clockwait(&self->wake, CLOCK_MONOTONIC, &end) != 0 &&
         errno == EINTR) {
    continue;
  }
}

uint32_t ProcessId() { return hostProcess; }

Thread* StartThread(void (*body)(void*), void* argument, Priority /*priority*/) {
  Owned<Thread> thread = Make<Thread>(body, argument);
  if (thread) sem_init(&thread->wake, 0, 0);
  pthread_mutex_lock(&threadsLock);
  const bool started = thread && Launch(*thread);
  if (started) thread->next = std::exchange(threads, thread.get());
  pthread_mutex_unlock(&threadsLock);
  if (!started && thread) sem_destroy(&thread->wake);
  return started ? thread.release() : nullptr;
}

bool WaitForThread(Thread* thread, uint32_t milliseconds) {
  for (; milliseconds > 0 && !thread->done; --milliseconds) Sleep(1);
  return thread->done;
}

void JoinThread(Thread* thread) {
  thread->joining = true;
  sem_post(&thread->wake);
  pthread_join(thread->handle, nullptr);
  sem_destroy(&thread->wake);
  pthread_mutex_lock(&threadsLock);
  Thread** link = &threads;
  while (*link != thread) link = &(*link)->next;
  *link = thread->next;
  pthread_mutex_unlock(&threadsLock);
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

// For the fuzz servers, which find them in each driver file.
extern "C" __attribute__((visibility("default"))) void kdPosixAwaitThreadStarts() {
  kd::platform::AwaitStarts();
  pthread_mutex_unlock(&kd::platform::threadsLock);
}

extern "C" __attribute__((visibility("default"))) void kdPosixRestartThreads() {
  pthread_mutex_lock(&kd::platform::threadsLock);
  kd::platform::RestartThreads();
}
