// All that the drivers need of Windows. platform_win32.cpp is the real thing; the tests have a
// POSIX version for the sanitizers.
#pragma once

#include <cstdint>
#include <span>

namespace kd::platform {

constexpr size_t kMaxPath = 260;

void Sleep(uint32_t milliseconds);
uint32_t ProcessId();

struct Thread;
enum class Priority { Normal, Raised };

// Null when the thread cannot be created.
Thread* StartThread(void (*body)(void*), void* argument, Priority priority);
// True once the thread runs no more code of this library.
bool WaitForThread(Thread* thread, uint32_t milliseconds);
// Waits without limit, then frees the thread. Safe while the library is being unloaded.
void JoinThread(Thread* thread);

// The host's synchronisation objects.
void SignalEvent(void* event);
bool ClearEvent(void* event);
void PostSemaphore(void* semaphore);

// Null when the process gets no console.
void* OpenConsole();
void WriteToConsole(void* console, const char* text);
// Also dispatches the calling thread's window messages.
void WriteToDebugger(const char* text);

void ProgramPath(std::span<char> path);
// The file `name` in the folder of this driver.
void ModuleFilePath(std::span<char> path, const char* name);

// An optional export of the loaded kernel-driver layer, or null.
using Function = void (*)();
Function FindOsportFunction(const char* name);

// Copies the text at an address that may be anything. False when it cannot be read.
bool ReadText(uint32_t address, std::span<char> text);

}  // namespace kd::platform

namespace kd {

// The platform calls this from the library's entry point; the framework defines it.
enum class EntryReason { Other, Unload, ProcessExit };
void DllEntryHook(EntryReason reason);

}  // namespace kd
