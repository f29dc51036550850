// careless_host SCENE unload|exit: a host that leaves with its devices open. It prints what it
// sees, for host_program_test.cpp to judge.
#include <windows.h>

#include <tlhelp32.h>

#include <string_view>

#include "tests/driver/zeta/marker.h"

namespace kdtest {
namespace {

// Works while the process is ending, too.
void Say(std::string_view text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), text.size(), &written, nullptr);
}

// The loader would swallow a fault in a library's entry point.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* /*exception*/) {
  Say("crashed ");
  return TerminateProcess(GetCurrentProcess(), 1);
}

int ThreadCount() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 thread{};
  thread.dwSize = sizeof thread;
  int count = 0;
  for (BOOL found = Thread32First(snapshot, &thread); found;
       found = Thread32Next(snapshot, &thread)) {
    count += thread.th32OwnerProcessID == GetCurrentProcessId();
  }
  CloseHandle(snapshot);
  return count;
}

KdCloseBoardHandler closeBoard;

void KD_CDECL CloseBoardAloud(DeviceHandle* handle) {
  closeBoard(handle);
  Say("closed ");
}

Device OpenBoard(const Driver& driver, int board) {
  EXPORT(driver, kdSelBoard)(nullptr, board);
  Device device = driver.Open();
  if (device.HandBack() != kOk) Say("not open ");
  closeBoard = KD_CALL(device.Handle(), CloseBoard);
  device->slots[KD_SLOT_CloseBoard] = reinterpret_cast<KdHandler>(CloseBoardAloud);
  return device;
}

void Capture(Device device) {
  if (device.Run("CONTINOUSSNAP") != kOk) Say("no capture ");
  device.Abandon();
}

// As a library does that opens and closes a device in its entry point.
void OpenAndCloseUnderLoaderLock(const Driver& driver) {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  const auto find = [&](const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(ntdll, name));
  };
  using Lock = LONG WINAPI(ULONG flags, ULONG * result, ULONG_PTR * cookie);
  using Unlock = LONG WINAPI(ULONG flags, ULONG_PTR cookie);
  ULONG_PTR cookie = 0;
  reinterpret_cast<Lock*>(find("LdrLockLoaderLock"))(0, nullptr, &cookie);
  OpenBoard(driver, 0);
  reinterpret_cast<Unlock*>(find("LdrUnlockLoaderLock"))(0, cookie);
}

void Play(const Driver& driver, std::string_view scene) {
  if (scene == "LoaderLock") return OpenAndCloseUnderLoaderLock(driver);
  Device device = OpenBoard(driver, 0);
  if (scene == "MarkerWait") {
    CALL(device, RequestSnapEvent, nullptr);
    while (!IsMarked(device, 572, 768 * 4)) Sleep(1);  // in the default mode's 32-bit pixels
    device.Abandon();
    return;
  }
  if (scene == "TwoBoards") Capture(OpenBoard(driver, 1));
  if (scene == "Duplicate") device.Duplicate().Abandon();
  Capture(std::move(device));
}

}  // namespace
}  // namespace kdtest

int main(int argc, char** argv) {
  using namespace kdtest;
  if (argc != 3) return 2;
  AddVectoredExceptionHandler(TRUE, ReportCrash);
  const std::string_view scene = argv[1];
  // The DX opens fastest, but its worker takes no requests.
  const auto type = scene == "MarkerWait" ? kdsim::BoardType::Zeta : kdsim::BoardType::Dx;
  kdsim::Install({.boards = {{.type = type}, {.type = type}}, .freeRunning = false});

  const int threads = ThreadCount();
  Driver driver(type);
  Play(driver, scene);
  if (std::string_view(argv[2]) == "exit") std::exit(0);

  driver.Unload();
  if (GetModuleHandleA(driver.Name().c_str())) Say("still loaded ");
  while (ThreadCount() > threads) Sleep(1);
  if (kdsim::Inspect(0).BusMastering() || kdsim::Inspect(1).BusMastering()) Say("DMA goes on ");
  return 0;
}
