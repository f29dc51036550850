// The drivers' platform layer on Linux, so that they can run under the sanitizers. A host's event
// or semaphore is a sem_t here.
#include <dlfcn.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/rseq.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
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

// A fuzz server that puts its memory back after each input keeps the threads of its snapshot: at
// the end of its body such a thread waits for the next start of the same record instead of ending,
// which spares the start and the end of a thread, with all that the sanitizers do for them, in
// every round. While it waits, the restore rewrites its stack underneath it, as the snapshot had
// it; so it waits in the kernel with nothing in memory that it needs again, and what it waits on
// lies in a shared page, which the restore leaves alone.
struct SequenceArea {
  void* area;
  uint32_t size;
};

struct Parking {
  std::atomic<uint32_t> state;  // first, so that a place is known by it
  pthread_t handle;
  Thread* next;           // the record that it runs next
  SequenceArea sequence;  // left while it waits
};
constexpr uint32_t kRunning = 0;
constexpr uint32_t kParked = 1;

// More than the drivers start for all their boards; a thread beyond them ends as it would.
constexpr uint32_t kMostKept = 16;

struct ParkingLot {
  uint32_t count;
  Parking places[kMostKept];
};
ParkingLot* lot = nullptr;

Parking* PlaceOf(pthread_t handle) {
  for (uint32_t i = 0; lot && i < lot->count; ++i) {
    if (pthread_equal(lot->places[i].handle, handle)) return &lot->places[i];
  }
  return nullptr;
}

void Futex(std::atomic<uint32_t>* word, int operation, uint32_t value) {
  syscall(SYS_futex, word, operation | FUTEX_PRIVATE_FLAG, value, nullptr);
}

// Says that the thread is parked, wakes the one that joins it, and waits until it is handed a
// record: in registers alone, and with the kernel's own call, which leaves nothing on the stack.
// Nothing that the caller had before may serve after: the place comes back from the registers.
[[gnu::always_inline]] inline Parking* WaitParked(std::atomic<uint32_t>* state) {
#ifdef __i386__
  asm volatile(
      "movl %[parked], (%%edi)\n\t"
      "xchgl %%ebx, %%edi\n\t"
      "movl %[futex], %%eax\n\t"
      "movl %[wake], %%ecx\n\t"
      "movl $1, %%edx\n\t"
      "int $0x80\n"
      "1:\n\t"
      "movl %[futex], %%eax\n\t"
      "movl %[wait], %%ecx\n\t"
      "movl %[parked], %%edx\n\t"
      "xorl %%esi, %%esi\n\t"
      "int $0x80\n\t"
      "cmpl %[parked], (%%ebx)\n\t"
      "je 1b\n\t"
      "xchgl %%ebx, %%edi"
      : "+D"(state)
      : [parked] "i"(kParked), [futex] "i"(SYS_futex), [wake] "i"(FUTEX_WAKE | FUTEX_PRIVATE_FLAG),
        [wait] "i"(FUTEX_WAIT | FUTEX_PRIVATE_FLAG)
      : "eax", "ecx", "edx", "esi", "memory", "cc");
#else
  state->store(kParked);
  Futex(state, FUTEX_WAKE, 1);
  while (state->load() == kParked) Futex(state, FUTEX_WAIT, kParked);
#endif
  return reinterpret_cast<Parking*>(state);
}

// The kernel writes a thread's restartable-sequence area when the thread returns from a call on
// another processor; a parked thread leaves it for the time it waits, so that nothing writes its
// memory under a restore.
SequenceArea LeaveSequenceArea() {
  uintptr_t thread = 0;
  asm("mov %%gs:0, %0" : "=r"(thread));
  void* area = reinterpret_cast<char*>(thread) + __rseq_offset;
  // The C library may have registered more than the size it reports: the area's first size.
  constexpr uint32_t kFirstSize = 32;
  for (const uint32_t size : {static_cast<uint32_t>(__rseq_size), kFirstSize}) {
    if (size != 0 && syscall(SYS_rseq, area, size, RSEQ_FLAG_UNREGISTER, RSEQ_SIG) == 0) {
      return {area, size};
    }
  }
  return {nullptr, 0};
}

void EnterSequenceArea(const SequenceArea& sequence) {
  if (sequence.area) syscall(SYS_rseq, sequence.area, sequence.size, 0, RSEQ_SIG);
}

// The record that a kept thread runs next, or null for one that ends.
[[gnu::always_inline]] inline Thread* Park() {
  Parking* place = PlaceOf(pthread_self());
  if (!place) return nullptr;
  place->sequence = LeaveSequenceArea();
  place = WaitParked(&place->state);
  EnterSequenceArea(place->sequence);
  return place->next;
}

void* ThreadEntry(void* opaque) {
  for (auto* thread = static_cast<Thread*>(opaque); thread; thread = Park()) {
    self = thread;
    thread->running = true;
    thread->body(thread->argument);
    thread->done = true;
  }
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
// fuzz server that has put its memory back as it was before an input, for the threads that the
// memory lists and that have ended, and it hands those that it kept their records again. That is
// sound where the fuzz rounds fork or restore: between inputs, every driver thread waits in its
// loop for work. A thread that is still starting holds the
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
    if (thread->done) continue;
    Parking* place = PlaceOf(thread->handle);
    if (place && place->state.load() == kParked) {
      place->next = thread;
      place->state.store(kRunning);
      Futex(&place->state, FUTEX_WAKE, INT_MAX);
    } else {
      Launch(*thread);
    }
  }
  pthread_mutex_unlock(&threadsLock);
}

// Every thread started so far is kept from now on; each waits for its record when it is joined.
// Or, for a server that forks a child for each input after all, no thread is kept any more: each
// child starts its own, and would find the records of the kept ones shared with every other.
void KeepThreads(bool keep) {
  if (!keep) {
    if (lot) munmap(lot, sizeof(ParkingLot));
    lot = nullptr;
    return;
  }
  void* page =
      mmap(nullptr, sizeof(ParkingLot), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return;
  auto* kept = static_cast<ParkingLot*>(page);
  for (Thread* thread = threads; thread; thread = thread->next) {
    if (kept->count == std::size(kept->places)) break;
    Parking& place = kept->places[kept->count++];
    place.handle = thread->handle;
    place.next = nullptr;
  }
  lot = kept;
}

uint32_t ParkedThreads() {
  uint32_t parked = 0;
  for (uint32_t i = 0; lot && i < lot->count; ++i) parked += lot->places[i].state.load() == kParked;
  return parked;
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
  if (Parking* place = PlaceOf(thread->handle)) {
    for (uint32_t state; (state = place->state.load()) != kParked;) {
      Futex(&place->state, FUTEX_WAIT, state);
    }
  } else {
    pthread_join(thread->handle, nullptr);
  }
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

extern "C" __attribute__((visibility("default"))) void kdPosixKeepThreads(bool keep) {
  pthread_mutex_lock(&kd::platform::threadsLock);
  kd::platform::KeepThreads(keep);
  pthread_mutex_unlock(&kd::platform::threadsLock);
}

extern "C" __attribute__((visibility("default"))) uint32_t kdPosixParkedThreads() {
  return kd::platform::ParkedThreads();
}
