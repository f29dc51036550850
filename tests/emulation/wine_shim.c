// Preloaded into 32-bit Wine where it runs under qemu-i386 (see setup.sh).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <ucontext.h>
#include <unistd.h>

// The 64-bit programs that Wine starts could not load this library.
__attribute__((constructor)) static void StopPreloading(void) { unsetenv("LD_PRELOAD"); }

// The kernel cannot start Wine's own programs, so they go through the wrappers.
int execv(const char* path, char* const argv[]) {
  if (strcmp(path, "/usr/lib/wine/wine") == 0) path = TOOLS "/wine";
  if (strcmp(path, "/usr/lib/wine/wineserver") == 0) path = TOOLS "/wineserver";
  return execve(path, argv, environ);
}

// Wine tells faults apart by the processor's trap number, which QEMU leaves out.
enum { kDivide = 0, kBreakpoint = 3, kInvalidOpcode = 6, kProtection = 13, kPageFault = 14 };

static void (*faultHandlers[NSIG])(int, siginfo_t*, void*);

static int TrapNumber(const siginfo_t* info) {
  if (info->si_signo == SIGFPE) return kDivide;
  if (info->si_signo == SIGTRAP) return kBreakpoint;
  if (info->si_signo == SIGILL) return kInvalidOpcode;
  return info->si_code == SI_KERNEL ? kProtection : kPageFault;
}

static void OnFault(int number, siginfo_t* info, void* context) {
  greg_t* trap = &((ucontext_t*)context)->uc_mcontext.gregs[REG_TRAPNO];
  if (*trap == -1) *trap = TrapNumber(info);
  faultHandlers[number](number, info, context);
}

int sigaction(int number, const struct sigaction* action, struct sigaction* previous) {
  int (*next)(int, const struct sigaction*, struct sigaction*) = dlsym(RTLD_NEXT, "sigaction");
  const int isFault = number == SIGSEGV || number == SIGBUS || number == SIGILL ||
                      number == SIGFPE || number == SIGTRAP;
  if (!isFault || !action || !(action->sa_flags & SA_SIGINFO)) {
    return next(number, action, previous);
  }
  struct sigaction wrapped = *action;
  faultHandlers[number] = action->sa_sigaction;
  wrapped.sa_sigaction = OnFault;
  return next(number, &wrapped, previous);
}
