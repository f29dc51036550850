#include <windows.h>

#include <atomic>
#include <cstring>

#include "driver/framework/base/allocation.h"
#include "driver/framework/base/platform.h"
#include "driver/framework/base/text.h"

namespace kd::platform {

struct Thread {
  ~Thread() {
    for (HANDLE owned : {handle, started, done}) {
      if (owned) CloseHandle(owned);
    }
  }

  void (*body)(void*);
  void* argument;
  HANDLE handle = nullptr;
  HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> claimed = false;  // by the thread, or by a JoinThread that came first
};

extern "C" __attribute__((used)) HANDLE RunThreadBody(Thread* thread) {
  if (thread->claimed.exchange(true)) return thread->done;
  SetEvent(thread->started);
  thread->body(thread->argument);
  return thread->done;
}

namespace {

// A thread cannot end while FreeLibrary holds the loader lock, so its end is an event instead.
// The library may be gone the moment that event is set. Hence SetEvent is jumped to, not called:
// it takes one argument as this function does, and returns straight to the system.
__attribute__((naked)) DWORD WINAPI ThreadEntry(void* /*thread*/) {
  asm("pushl 4(%esp)\n"
      "call _RunThreadBody\n"
      "addl $4, %esp\n"
      "movl %eax, 4(%esp)\n"
      "jmp *__imp__SetEvent@4");
}

bool IsReadable(const char* address) {
  constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                              PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  MEMORY_BASIC_INFORMATION region;
  return VirtualQuery(address, &region, sizeof region) && region.State == MEM_COMMIT &&
         (region.Protect & kReadable) && !(region.Protect & PAGE_GUARD);
}

HMODULE ThisModule(DWORD flags) {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | flags,
                     reinterpret_cast<const char*>(&RunThreadBody), &module);
  return module;
}

void FileNameOf(HMODULE module, std::span<char> path) {
  path[0] = '\0';
  GetModuleFileNameA(module, path.data(), path.size());
  path.back() = '\0';
}

}  // namespace

void Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

uint32_t ProcessId() { return GetCurrentProcessId(); }

Thread* StartThread(void (*body)(void*), void* argument, Priority priority) {
  Owned<Thread> thread = Make<Thread>(body, argument);
  if (!thread || !thread->started || !thread->done) return nullptr;
  thread->handle = CreateThread(nullptr, 0, ThreadEntry, thread.get(), CREATE_SUSPENDED, nullptr);
  if (!thread->handle) return nullptr;
  if (priority == Priority::Raised) SetThreadPriority(thread->handle, THREAD_PRIORITY_HIGHEST);
  ResumeThread(thread->handle);

  // Starting takes the loader lock too, so an unload must find the thread running. The limit is
  // for a host that opens its device while it holds that lock itself.
  constexpr DWORD kStartLimit = 5000;
  WaitForSingleObject(thread->started, kStartLimit);
  return thread.release();
}

bool WaitForThread(Thread* thread, uint32_t milliseconds) {
  // At process exit the system has ended the thread without its event.
  const HANDLE ends[] = {thread->done, thread->handle};
  return WaitForMultipleObjects(2, ends, FALSE, milliseconds) != WAIT_TIMEOUT;
}

void JoinThread(Thread* thread) {
  // A host that has held the loader lock since the open would wait for ever. The thread will start
  // later and do nothing, for which it needs its record and this library.
  if (!thread->claimed.exchange(true)) {
    ThisModule(GET_MODULE_HANDLE_EX_FLAG_PIN);
    return;
  }
  WaitForThread(thread, INFINITE);
  Release()(thread);
}

void SignalEvent(void* event) { SetEvent(event); }

bool ClearEvent(void* event) { return ResetEvent(event); }

void PostSemaphore(void* semaphore) { ReleaseSemaphore(semaphore, 1, nullptr); }

void* OpenConsole() {
  AllocConsole();
  HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // A redirected output is no console, and WriteConsole would lose the text.
  return GetConsoleMode(console, &mode) ? console : nullptr;
}

void WriteToConsole(void* console, const char* text) {
  DWORD written = 0;
  WriteConsoleA(console, text, std::strlen(text), &written, nullptr);
}

void WriteToDebugger(const char* text) {
  OutputDebugStringA(text);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void ProgramPath(std::span<char> path) { FileNameOf(nullptr, path); }

void ModuleFilePath(std::span<char> path, const char* name) {
  FileNameOf(ThisModule(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT), path);
  const char* separator = std::strrchr(path.data(), '\\');
  CopyText(path.subspan(separator ? separator + 1 - path.data() : 0), name);
}

Function FindOsportFunction(const char* name) {
  HMODULE osport = GetModuleHandleA("osport32.dll");
  return osport ? reinterpret_cast<Function>(GetProcAddress(osport, name)) : nullptr;
}

bool ReadText(uint32_t address, std::span<char> text) {
  constexpr uint32_t kPageSize = 4096;
  const auto* source = reinterpret_cast<const char*>(address);
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const bool newPage = i == 0 || (address + i) % kPageSize == 0;
    if (newPage && !IsReadable(source + i)) return false;
    text[i] = source[i];
    if (!text[i]) break;
  }
  text.back() = '\0';
  return true;
}

}  // namespace kd::platform

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, void* exiting) {
  using kd::EntryReason;
  const EntryReason detach = exiting ? EntryReason::ProcessExit : EntryReason::Unload;
  kd::DllEntryHook(reason == DLL_PROCESS_DETACH ? detach : EntryReason::Other);
  return TRUE;
}
