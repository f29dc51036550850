// Puts a process's memory back as it was at one moment, so that a server runs each input in its
// own process on the same fresh state, without a fork.
//
// The snapshot holds every private mapping with its permissions, and the present pages of the
// writable ones. The kernel tracks the pages written since (userfaultfd's asynchronous write
// protection, read through /proc/self/pagemap), and a restore copies only those back, then unmaps
// what was mapped since and makes again what was unmapped. Left out: the main thread's stack, the
// kernel's own pages, shared mappings, and the restorer's own store. Every thread but the one that
// restores must have ended before a restore, or wait in the kernel with nothing in memory that it
// needs again and nothing there that the kernel writes for it meanwhile; the caller starts again
// those that the memory says are running.
#pragma once

namespace kdfuzz::restore {

// Whether this kernel has what a restore needs.
bool Available();

// Takes the snapshot. False, with nothing changed but the reason on stderr, where the kernel lacks
// what a restore needs.
bool Take();

// The exit code of a process whose restore failed.
constexpr int kFailedExit = 70;

// Back to the snapshot; a restore that fails ends the process. With KDFUZZ_CHECK_RESTORE set,
// every writable private page is compared with the snapshot afterwards, and a difference aborts
// the process.
void Restore();

// The descriptors that the restorer holds open.
bool Owns(int descriptor);

}  // namespace kdfuzz::restore
