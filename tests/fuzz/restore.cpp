// The restore runs over the memory that it puts back: the sanitizers' shadow, the heap, the C
// library's state. So this file is built without sanitizers (see CMakeLists.txt), calls nothing
// that they intercept, copies with its own string instructions, asks the kernel directly, and
// keeps all its own state in a store that is left out of the snapshot.
#include "tests/fuzz/restore.h"

#include <fcntl.h>
#include <linux/userfaultfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/rseq.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace kdfuzz::restore {
namespace {

constexpr uintptr_t kPage = 4096;
// The memory that one page table maps.
constexpr uintptr_t kTable = 2 << 20;
// The most unwritten memory that one protection spans between pages that it protects again.
constexpr uintptr_t kProtectGap = 64 * kPage;

// The pagemap's scan, which Debian's headers lack.
struct PageRegion {
  uint64_t start;
  uint64_t end;
  uint64_t categories;
};

struct PageScan {
  uint64_t size;
  uint64_t flags;
  uint64_t start;
  uint64_t end;
  uint64_t walkEnd;
  uint64_t vector;
  uint64_t vectorLength;
  uint64_t maxPages;
  uint64_t categoryInverted;
  uint64_t categoryMask;
  uint64_t categoryAnyOfMask;
  uint64_t returnMask;
};
static_assert(sizeof(PageRegion) == 24 && sizeof(PageScan) == 96);

constexpr unsigned long kPageMapScan = _IOWR('f', 16, PageScan);
constexpr uint64_t kScanCheckWriteProtectAsync = 1 << 1;
constexpr uint64_t kPageIsWritten = 1 << 1;
constexpr uint64_t kPageIsPresent = 1 << 3;
constexpr uint64_t kPageIsSwapped = 1 << 4;

constexpr uint64_t kAsyncWriteProtect = 1 << 15;
constexpr uint64_t kWriteProtectUnpopulated = 1 << 13;

// A line of /proc/self/maps.
struct Mapping {
  uintptr_t start;
  uintptr_t end;
  int protection;
  bool shared;
  uint64_t offset;
  uint32_t device;
  uint64_t inode;
  uint32_t name;  // in the store's names, 0 when it has none
  uint32_t nameLength;
  bool kept;  // left out of the snapshot
  bool gone;  // unmapped by the restore
  // The present pages of a writable one, in the store.
  uint32_t firstRun;
  uint32_t runs;
};

// Pages that were present, and where their copy is.
struct Run {
  uintptr_t start;
  uintptr_t end;
  uint8_t* copy;
};

constexpr size_t kMaxMappings = 16384;
constexpr size_t kMaxRuns = 1 << 18;
constexpr size_t kMapsText = 8 << 20;
constexpr size_t kNames = 4 << 20;
// The kernel gathers a scan's regions in a buffer as long as the vector, up to 512 regions; past
// 8 KB it takes whole pages for it, at every scan, and most scans find a few regions.
constexpr size_t kScanRegions = 8192 / sizeof(PageRegion);

struct Store {
  char maps[kMapsText];
  char names[kNames];
  uint32_t namesUsed;
  Mapping snapshot[kMaxMappings];
  uint32_t snapshotCount;
  Mapping current[kMaxMappings];
  uint32_t currentCount;
  Run runs[kMaxRuns];
  uint32_t runCount;
  PageRegion scan[kScanRegions];
  uint8_t* data;
  size_t dataSize;
  uintptr_t brk;
  // The range that the restore is yet to protect (see Protect).
  uintptr_t protectStart;
  uintptr_t protectEnd;
  int faults;   // the userfaultfd
  int pageMap;  // /proc/self/pagemap
  bool check;
};

Store* store = nullptr;

long Call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0) {
  return syscall(number, a, b, c, d, e, f);
}

void* MapMemory(uintptr_t address, size_t size, int protection, int flags, int file,
                uint64_t offset) {
#ifdef __i386__
  const long result = Call(SYS_mmap2, static_cast<long>(address), static_cast<long>(size),
                           protection, flags, file, static_cast<long>(offset / kPage));
#else
  const long result = Call(SYS_mmap, static_cast<long>(address), static_cast<long>(size),
                           protection, flags, file, static_cast<long>(offset));
#endif
  return result < 0 && result > -4096 ? MAP_FAILED : reinterpret_cast<void*>(result);
}

void Copy(void* to, const void* from, size_t size) {
  asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(size) : : "memory");
}

bool Same(const char* a, const char* b, size_t size) {
  using Word [[gnu::may_alias, gnu::aligned(1)]] = uint32_t;
  size_t i = 0;
  for (; i + sizeof(Word) <= size; i += sizeof(Word)) {
    if (*reinterpret_cast<const Word*>(a + i) != *reinterpret_cast<const Word*>(b + i)) {
      return false;
    }
  }
  for (; i < size; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// For what goes wrong: the message, then the end.
[[noreturn]] void Die(const char* what, uintptr_t address = 0) {
  char text[160];
  std::snprintf(text, sizeof text, "==== the restore %s at %#lx\n", what,
                static_cast<unsigned long>(address));
  size_t length = 0;
  while (text[length]) ++length;
  Call(SYS_write, 2, reinterpret_cast<long>(text), static_cast<long>(length));
  Call(SYS_exit_group, kFailedExit);
  __builtin_unreachable();
}

void Fill(void* to, size_t size) {
  asm volatile("rep stosb" : "+D"(to), "+c"(size) : "a"(0) : "memory");
}

void Drop(uintptr_t start, uintptr_t end) {
  if (Call(SYS_madvise, static_cast<long>(start), static_cast<long>(end - start), MADV_DONTNEED) !=
      0) {
    Die("cannot drop pages", start);
  }
}

size_t ReadMaps() {
  const long file = Call(SYS_open, reinterpret_cast<long>("/proc/self/maps"), O_RDONLY | O_CLOEXEC);
  if (file < 0) Die("cannot read the mappings");
  size_t size = 0;
  for (;;) {
    const long read = Call(SYS_read, file, reinterpret_cast<long>(store->maps + size),
                           static_cast<long>(kMapsText - 1 - size));
    if (read < 0) Die("cannot read the mappings");
    if (read == 0) break;
    size += static_cast<size_t>(read);
    if (size == kMapsText - 1) Die("has no room for the mappings");
  }
  Call(SYS_close, file);
  store->maps[size] = '\0';
  return size;
}

uint64_t Hex(const char*& at) {
  uint64_t value = 0;
  for (;; ++at) {
    const char c = *at;
    if (c >= '0' && c <= '9') {
      value = value * 16 + static_cast<uint64_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value = value * 16 + static_cast<uint64_t>(c - 'a' + 10);
    } else {
      return value;
    }
  }
}

uint64_t Decimal(const char*& at) {
  uint64_t value = 0;
  for (; *at >= '0' && *at <= '9'; ++at) value = value * 10 + static_cast<uint64_t>(*at - '0');
  return value;
}

bool InStore(uintptr_t start, uintptr_t end) {
  const auto base = reinterpret_cast<uintptr_t>(store);
  const auto data = reinterpret_cast<uintptr_t>(store->data);
  return (start < base + sizeof(Store) && end > base) ||
         (data && start < data + store->dataSize && end > data);
}

const char* NameOf(const Mapping& mapping) { return store->names + mapping.name; }

bool Named(const Mapping& mapping, const char* name) {
  size_t length = 0;
  while (name[length]) ++length;
  return mapping.nameLength == length && Same(NameOf(mapping), name, length);
}

// Parses the mappings into `into`. The names of the snapshot stay in the store; those of a later
// reading go after them and are dropped again.
uint32_t Parse(Mapping* into, bool keepNames) {
  const size_t size = ReadMaps();
  uint32_t names = store->namesUsed;
  uint32_t count = 0;
  for (const char* at = store->maps; at < store->maps + size;) {
    if (count == kMaxMappings) Die("has no room for the mappings");
    Mapping& mapping = into[count++];
    mapping.start = static_cast<uintptr_t>(Hex(at));
    ++at;
    mapping.end = static_cast<uintptr_t>(Hex(at));
    ++at;
    mapping.protection = (at[0] == 'r' ? PROT_READ : 0) | (at[1] == 'w' ? PROT_WRITE : 0) |
                         (at[2] == 'x' ? PROT_EXEC : 0);
    mapping.shared = at[3] == 's';
    at += 5;
    mapping.offset = Hex(at);
    ++at;
    const uint64_t major = Hex(at);
    ++at;
    mapping.device = static_cast<uint32_t>(major << 20 | Hex(at));
    ++at;
    mapping.inode = Decimal(at);
    while (*at == ' ') ++at;
    const char* name = at;
    while (*at && *at != '\n') ++at;
    mapping.nameLength = static_cast<uint32_t>(at - name);
    if (names + mapping.nameLength + 1 > kNames) Die("has no room for the names");
    mapping.name = names;
    Copy(store->names + names, name, mapping.nameLength);
    store->names[names + mapping.nameLength] = '\0';
    names += mapping.nameLength + 1;
    if (*at) ++at;

    // The loop that restores has its frame on the main stack; the kernel's pages are its own.
    mapping.kept = mapping.shared || Named(mapping, "[stack]") ||
                   (mapping.nameLength > 2 && Same(NameOf(mapping), "[v", 2)) ||
                   InStore(mapping.start, mapping.end);
    mapping.gone = false;
    mapping.firstRun = 0;
    mapping.runs = 0;
  }
  if (keepNames) store->namesUsed = names;
  return count;
}

bool Tracked(const Mapping& mapping) {
  return !mapping.kept && (mapping.protection & PROT_WRITE) != 0;
}

bool Register(uintptr_t start, uintptr_t end) {
  uffdio_register range{};
  range.range.start = start;
  range.range.len = end - start;
  range.mode = UFFDIO_REGISTER_MODE_WP;
  return Call(SYS_ioctl, store->faults, static_cast<long>(UFFDIO_REGISTER),
              reinterpret_cast<long>(&range)) == 0;
}

void WriteProtect(uintptr_t start, uintptr_t end) {
  uffdio_writeprotect range{};
  range.range.start = start;
  range.range.len = end - start;
  range.mode = UFFDIO_WRITEPROTECT_MODE_WP;
  if (Call(SYS_ioctl, store->faults, static_cast<long>(UFFDIO_WRITEPROTECT),
           reinterpret_cast<long>(&range)) != 0) {
    Die("cannot write-protect", start);
  }
}

// Protects [start, end) of the pages put back, later: a range that follows one of the same
// mapping closely joins it, with the pages between, which the scans found unwritten and so
// protected. Each protection costs every processor that has run the process a flush of its TLB,
// and each page in its range a look; past a few pages between, two protections cost less. A hole
// that comes between ends the range first (see PutBack), and so does the end of the mapping.
void Protect(uintptr_t start, uintptr_t end) {
  if (store->protectEnd != 0 && start >= store->protectEnd &&
      start - store->protectEnd <= kProtectGap) {
    store->protectEnd = end;
    return;
  }
  if (store->protectEnd != 0) WriteProtect(store->protectStart, store->protectEnd);
  store->protectStart = start;
  store->protectEnd = end;
}

void EndProtect() {
  if (store->protectEnd != 0) WriteProtect(store->protectStart, store->protectEnd);
  store->protectEnd = 0;
}

// The pages of [start, end) that are in any of `categories`, with the categories of each run. With
// `registered`, -1 unless the whole range is registered.
long Scan(uintptr_t start, uintptr_t end, uint64_t categories, bool registered, uint64_t& walkEnd) {
  PageScan scan{};
  scan.size = sizeof scan;
  scan.flags = registered ? kScanCheckWriteProtectAsync : 0;
  scan.start = start;
  scan.end = end;
  scan.vector = reinterpret_cast<uintptr_t>(store->scan);
  scan.vectorLength = kScanRegions;
  scan.categoryAnyOfMask = categories;
  scan.returnMask = kPageIsWritten | kPageIsPresent | kPageIsSwapped;
  const long found = Call(SYS_ioctl, store->pageMap, static_cast<long>(kPageMapScan),
                          reinterpret_cast<long>(&scan));
  walkEnd = scan.walkEnd;
  return found;
}

bool IsZero(uintptr_t page) {
  const auto* words = reinterpret_cast<const uint32_t*>(page);
  for (size_t i = 0; i < kPage / sizeof(uint32_t); ++i) {
    if (words[i] != 0) return false;
  }
  return true;
}

// Copies the present pages of a writable mapping into the store, or counts them when there is no
// room yet. An anonymous page that holds only zeros is left out: it comes back as a fresh one.
void KeepPages(Mapping& mapping, size_t& pages, bool copy) {
  mapping.firstRun = store->runCount;
  const bool anonymous = mapping.inode == 0;
  for (uintptr_t at = mapping.start; at < mapping.end;) {
    uint64_t walkEnd = 0;
    const long found = Scan(at, mapping.end, kPageIsPresent | kPageIsSwapped, false, walkEnd);
    if (found < 0) Die("cannot scan", at);
    for (long i = 0; i < found; ++i) {
      const auto start = static_cast<uintptr_t>(store->scan[i].start);
      const auto end = static_cast<uintptr_t>(store->scan[i].end);
      if (!copy) {
        pages += (end - start) / kPage;
        continue;
      }
      Run* run = nullptr;
      for (uintptr_t page = start; page < end; page += kPage) {
        if (anonymous && IsZero(page)) {
          // Dropped, it reads the same, and no scan has to look at it again.
          Drop(page, page + kPage);
          run = nullptr;
          continue;
        }
        if ((pages + 1) * kPage > store->dataSize) Die("found the pages changing");
        if (!run) {
          if (store->runCount == kMaxRuns) Die("has no room for the runs");
          run = &store->runs[store->runCount++];
          run->start = page;
          run->copy = store->data + pages * kPage;
        }
        Copy(store->data + pages * kPage, reinterpret_cast<void*>(page), kPage);
        run->end = page + kPage;
        ++pages;
      }
    }
    at = walkEnd > at ? static_cast<uintptr_t>(walkEnd) : mapping.end;
  }
  mapping.runs = store->runCount - mapping.firstRun;
}

// A page that is not there reads as written, at every scan, and the holes among the snapshot's
// pages (those that it dropped, and those never touched) would each come back as a region of its
// own, hundreds at every restore. Protected, they read as unwritten. Only the parts that share a
// page table with a page are protected: those tables are there anyway, while protecting a hole
// that spans whole tables would make them, and every scan would walk them.
void ProtectHoles(const Mapping& mapping) {
  for (uintptr_t at = mapping.start; at < mapping.end;) {
    uint64_t walkEnd = 0;
    const long found = Scan(at, mapping.end, kPageIsWritten, true, walkEnd);
    if (found < 0) Die("cannot scan", at);
    for (long i = 0; i < found; ++i) {
      const auto start = static_cast<uintptr_t>(store->scan[i].start);
      const auto end = static_cast<uintptr_t>(store->scan[i].end);
      // Where a scan went on from the last, the page before may be part of the same hole.
      const bool pageBefore = start > mapping.start && (start != at || i > 0);
      uintptr_t done = start;
      if (pageBefore && start % kTable != 0) {
        const uintptr_t table = (start + kTable) / kTable * kTable;
        done = table < end ? table : end;
        WriteProtect(start, done);
      }
      if (end < mapping.end && end % kTable != 0) {
        const uintptr_t table = end / kTable * kTable;
        if ((table > done ? table : done) < end) WriteProtect(table > done ? table : done, end);
      }
    }
    at = walkEnd > at ? static_cast<uintptr_t>(walkEnd) : mapping.end;
  }
}

// How many of the first `count` items, in the order of their addresses, have a `key` at or
// before `address`.
template <typename Item, typename Key>
uint32_t CountUpTo(const Item* items, uint32_t count, uintptr_t address, Key key) {
  uint32_t low = 0;
  uint32_t high = count;
  while (low < high) {
    const uint32_t middle = (low + high) / 2;
    if (key(items[middle]) <= address) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// The first run that ends after `address`.
uint32_t RunAfter(uintptr_t address) {
  return CountUpTo(store->runs, store->runCount, address, [](const Run& run) { return run.end; });
}

// Puts the snapshot's pages of [start, end) back and protects them again: its copies where it had
// them, and where it had none, zeros in anonymous memory and the file's pages in a file's.
//
// Only pages are protected, never holes (ranges without pages): a hole reads as written anyway,
// and to protect holes would fill the page tables of every sparse range, which each scan then
// walks. So in a hole, only what the snapshot had comes back.
void PutBack(uintptr_t start, uintptr_t end, bool hole, bool anonymous) {
  const bool filled = anonymous && !hole;
  if (hole) EndProtect();
  uint32_t cursor = RunAfter(start);
  for (uintptr_t at = start; at < end;) {
    const Run* run = cursor < store->runCount ? &store->runs[cursor] : nullptr;
    if (run && run->start <= at) {
      const uintptr_t until = run->end < end ? run->end : end;
      Copy(reinterpret_cast<void*>(at), run->copy + (at - run->start), until - at);
      // In a hole, only the pages that come back are protected.
      if (hole) {
        WriteProtect(at, until);
      } else if (!filled) {
        Protect(at, until);
      }
      at = until;
      if (at == run->end) ++cursor;
    } else {
      const uintptr_t until = run && run->start < end ? run->start : end;
      if (filled) {
        Fill(reinterpret_cast<void*>(at), until - at);
      } else if (!hole) {
        Drop(at, until);
      }
      at = until;
    }
  }
  if (filled) Protect(start, end);
}

// Maps [start, end) of a mapping of the snapshot again, with its pages, protection and
// registration.
void MakeAgain(const Mapping& mapping, uintptr_t start, uintptr_t end) {
  const size_t size = end - start;
  const bool anonymous = mapping.inode == 0;
  long file = -1;
  if (!anonymous) {
    file = Call(SYS_open, reinterpret_cast<long>(NameOf(mapping)), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
      Call(SYS_write, 2, reinterpret_cast<long>(NameOf(mapping)), mapping.nameLength);
      Die(" cannot be opened for a mapping", start);
    }
  }
  const int flags = MAP_PRIVATE | MAP_FIXED | MAP_NORESERVE | (anonymous ? MAP_ANONYMOUS : 0);
  void* made = MapMemory(start, size, PROT_READ | PROT_WRITE, flags, static_cast<int>(file),
                         mapping.offset + (start - mapping.start));
  if (file >= 0) Call(SYS_close, file);
  if (made != reinterpret_cast<void*>(start)) Die("cannot map again", start);
  if (Tracked(mapping)) {
    if (!Register(start, end)) Die("cannot register again", start);
    PutBack(start, end, true, anonymous);
  }
  if (Call(SYS_mprotect, static_cast<long>(start), static_cast<long>(size), mapping.protection) !=
      0) {
    Die("cannot protect a mapping again", start);
  }
}

// The last mapping of the snapshot that starts at or before `address`, or the count.
uint32_t SnapshotAt(uintptr_t address) {
  const uint32_t before = CountUpTo(store->snapshot, store->snapshotCount, address,
                                    [](const Mapping& mapping) { return mapping.start; });
  return before == 0 ? store->snapshotCount : before - 1;
}

// Whether a mapping of now lies within mappings of the snapshot that it can be a part of: splits
// and merges leave the memory as it was.
bool Fits(const Mapping& now) {
  uint32_t i = SnapshotAt(now.start);
  for (uintptr_t at = now.start; at < now.end; ++i) {
    if (i >= store->snapshotCount) return false;
    const Mapping& then = store->snapshot[i];
    if (then.start > at || then.end <= at || then.kept || then.protection != now.protection ||
        then.shared != now.shared || then.device != now.device || then.inode != now.inode) {
      return false;
    }
    // A file is known by its inode: its name changes when it is deleted.
    if (then.inode != 0 ? then.offset - then.start != now.offset - now.start
                        : then.nameLength != now.nameLength ||
                              !Same(NameOf(then), NameOf(now), then.nameLength)) {
      return false;
    }
    at = then.end;
  }
  return true;
}

// The kernel writes the thread's restartable-sequence area whenever the thread moves to another
// processor, so a check cannot demand it as it was.
bool IsKernelWritten(uintptr_t address) {
  uintptr_t thread = 0;
  asm("mov %%gs:0, %0" : "=r"(thread));
  const uintptr_t area = thread + static_cast<uintptr_t>(__rseq_offset);
  return __rseq_size != 0 && address >= area && address < area + __rseq_size;
}

// Whether every part of the snapshot's mappings is mapped as it was, and nothing else is.
void CheckMappings() {
  const uint32_t count = Parse(store->current, false);
  uint32_t next = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!store->current[i].kept && !Fits(store->current[i])) {
      Die("left a mapping that the snapshot lacks", store->current[i].start);
    }
  }
  for (uint32_t i = 0; i < store->snapshotCount; ++i) {
    const Mapping& mapping = store->snapshot[i];
    if (mapping.kept) continue;
    while (next < count && store->current[next].end <= mapping.start) ++next;
    uintptr_t at = mapping.start;
    for (uint32_t j = next; j < count && store->current[j].start <= at && at < mapping.end; ++j) {
      at = store->current[j].end;
    }
    if (at < mapping.end) Die("left a mapping out", at);
  }
}

// A page that differs names its mapping and ends the process.
void CheckPage(const Mapping& mapping, uintptr_t page, const uint8_t* then) {
  const auto* now = reinterpret_cast<const char*>(page);
  if (then ? Same(now, reinterpret_cast<const char*>(then), kPage) : IsZero(page)) return;
  for (size_t at = 0; at < kPage; ++at) {
    const char expected = then ? static_cast<char>(then[at]) : '\0';
    if (now[at] != expected && !IsKernelWritten(page + at)) {
      Call(SYS_write, 2, reinterpret_cast<long>(NameOf(mapping)), mapping.nameLength);
      Die(" has a page that the restore left changed", page + at);
    }
  }
}

// Every page that the snapshot has a copy of holds it again; every other page of anonymous memory
// that is there holds zeros. A page of a file that the snapshot has no copy of is the file's,
// which the check does not read.
void CheckPages() {
  for (uint32_t i = 0; i < store->snapshotCount; ++i) {
    const Mapping& mapping = store->snapshot[i];
    if (!Tracked(mapping)) continue;
    for (uint32_t r = mapping.firstRun; r < mapping.firstRun + mapping.runs; ++r) {
      const Run& run = store->runs[r];
      for (uintptr_t page = run.start; page < run.end; page += kPage) {
        CheckPage(mapping, page, run.copy + (page - run.start));
      }
    }
    if (mapping.inode != 0) continue;
    for (uintptr_t at = mapping.start; at < mapping.end;) {
      uint64_t walkEnd = 0;
      const long found = Scan(at, mapping.end, kPageIsPresent | kPageIsSwapped, false, walkEnd);
      if (found < 0) Die("cannot scan", at);
      // The scan's vector is the restore's own; the regions are read before the next scan.
      for (long k = 0; k < found; ++k) {
        const auto start = static_cast<uintptr_t>(store->scan[k].start);
        const auto end = static_cast<uintptr_t>(store->scan[k].end);
        uint32_t cursor = RunAfter(start);
        for (uintptr_t page = start; page < end; page += kPage) {
          while (cursor < store->runCount && store->runs[cursor].end <= page) ++cursor;
          const bool copied = cursor < store->runCount && store->runs[cursor].start <= page;
          if (!copied) CheckPage(mapping, page, nullptr);
        }
      }
      at = walkEnd > at ? static_cast<uintptr_t>(walkEnd) : mapping.end;
    }
  }
}

// A userfaultfd with asynchronous write protection, or -1.
long OpenFaults() {
  const long faults = Call(SYS_userfaultfd, O_CLOEXEC | O_NONBLOCK);
  if (faults < 0) return -1;
  uffdio_api api{};
  api.api = UFFD_API;
  api.features = kAsyncWriteProtect | kWriteProtectUnpopulated;
  if (Call(SYS_ioctl, faults, static_cast<long>(UFFDIO_API), reinterpret_cast<long>(&api)) != 0) {
    Call(SYS_close, faults);
    return -1;
  }
  return faults;
}

// Whether the page map scans; an empty range is enough to tell.
bool Scans(long pageMap) {
  PageScan scan{};
  scan.size = sizeof scan;
  scan.returnMask = kPageIsWritten;
  return Call(SYS_ioctl, pageMap, static_cast<long>(kPageMapScan), reinterpret_cast<long>(&scan)) ==
         0;
}

long OpenPageMap() {
  const long pageMap =
      Call(SYS_open, reinterpret_cast<long>("/proc/self/pagemap"), O_RDONLY | O_CLOEXEC);
  if (pageMap >= 0 && !Scans(pageMap)) {
    Call(SYS_close, pageMap);
    return -1;
  }
  return pageMap;
}

// Whether a mapping of now has the bounds of one of the snapshot.
bool AsTaken(const Mapping& now) {
  const uint32_t i = SnapshotAt(now.start);
  return i < store->snapshotCount && store->snapshot[i].start == now.start &&
         store->snapshot[i].end == now.end;
}

// Puts back a region that the scan found written, in each mapping of the snapshot that it
// spans: a scan over neighbours joins their regions.
void PutBackRegion(const PageRegion& region) {
  const bool hole = (region.categories & (kPageIsPresent | kPageIsSwapped)) == 0;
  const auto end = static_cast<uintptr_t>(region.end);
  for (auto at = static_cast<uintptr_t>(region.start); at < end;) {
    const uint32_t i = SnapshotAt(at);
    if (i == store->snapshotCount || store->snapshot[i].end <= at) {
      Die("found a page written outside the snapshot", at);
    }
    const Mapping& mapping = store->snapshot[i];
    const uintptr_t until = mapping.end < end ? mapping.end : end;
    if (store->protectStart < mapping.start) EndProtect();
    PutBack(at, until, hole, mapping.inode == 0);
    at = until;
  }
}

// Puts back the written pages of [start, end), which holds only tracked mappings; false, with
// nothing done or some of it, where a part is not registered.
bool PutBackWritten(uintptr_t start, uintptr_t end) {
  for (uintptr_t at = start; at < end;) {
    uint64_t walkEnd = 0;
    const long found = Scan(at, end, kPageIsWritten, true, walkEnd);
    if (found < 0) {
      EndProtect();
      return false;
    }
    for (long r = 0; r < found; ++r) PutBackRegion(store->scan[r]);
    at = walkEnd > at ? static_cast<uintptr_t>(walkEnd) : end;
  }
  EndProtect();
  return true;
}

// The same for one mapping, which is registered again where it was mapped again alike since.
void PutBackWritten(const Mapping& mapping) {
  if (PutBackWritten(mapping.start, mapping.end)) return;
  if (!Register(mapping.start, mapping.end)) Die("cannot register again", mapping.start);
  Drop(mapping.start, mapping.end);
  PutBack(mapping.start, mapping.end, true, mapping.inode == 0);
}

}  // namespace

bool Available() {
  const long faults = OpenFaults();
  const long pageMap = OpenPageMap();
  if (faults >= 0) Call(SYS_close, faults);
  if (pageMap >= 0) Call(SYS_close, pageMap);
  return faults >= 0 && pageMap >= 0;
}

bool Owns(int descriptor) {
  return store && (descriptor == store->faults || descriptor == store->pageMap);
}

bool Take() {
  const long faults = OpenFaults();
  const long pageMap = OpenPageMap();
  void* memory = MapMemory(0, sizeof(Store), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (faults < 0 || pageMap < 0 || memory == MAP_FAILED) {
    std::fprintf(stderr, "==== no restore here: a process for each input\n");
    return false;
  }
  store = static_cast<Store*>(memory);
  store->faults = static_cast<int>(faults);
  store->pageMap = static_cast<int>(pageMap);
  store->brk = static_cast<uintptr_t>(Call(SYS_brk, 0));
  store->check = std::getenv("KDFUZZ_CHECK_RESTORE") != nullptr;

  // Registration may merge neighbours, so the snapshot is the reading after it.
  const uint32_t before = Parse(store->snapshot, false);
  for (uint32_t i = 0; i < before; ++i) {
    const Mapping& mapping = store->snapshot[i];
    if (Tracked(mapping) && !Register(mapping.start, mapping.end)) {
      std::fprintf(stderr,
                   "The mapping at %#lx takes no write protection: a process for each input\n",
                   static_cast<unsigned long>(mapping.start));
      return false;
    }
  }
  store->snapshotCount = Parse(store->snapshot, true);

  size_t pages = 0;
  for (uint32_t i = 0; i < store->snapshotCount; ++i) {
    Mapping& mapping = store->snapshot[i];
    if (Tracked(mapping)) KeepPages(mapping, pages, false);
  }
  store->dataSize = pages * kPage;
  void* data = MapMemory(0, store->dataSize, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (data == MAP_FAILED) Die("has no room for the pages");
  store->data = static_cast<uint8_t*>(data);
  pages = 0;
  store->runCount = 0;
  for (uint32_t i = 0; i < store->snapshotCount; ++i) {
    Mapping& mapping = store->snapshot[i];
    if (Tracked(mapping)) KeepPages(mapping, pages, true);
  }
  for (uint32_t i = 0; i < store->runCount; ++i)
    WriteProtect(store->runs[i].start, store->runs[i].end);
  for (uint32_t i = 0; i < store->snapshotCount; ++i) {
    if (Tracked(store->snapshot[i])) ProtectHoles(store->snapshot[i]);
  }
  return true;
}

void Restore() {
  Call(SYS_brk, static_cast<long>(store->brk));
  const uint32_t count = Parse(store->current, false);
  Mapping* const current = store->current;

  // What was mapped since, or changed, goes.
  for (uint32_t i = 0; i < count; ++i) {
    Mapping& mapping = current[i];
    if (mapping.kept || Fits(mapping)) continue;
    if (Call(SYS_munmap, static_cast<long>(mapping.start),
             static_cast<long>(mapping.end - mapping.start)) != 0) {
      Die("cannot unmap", mapping.start);
    }
    mapping.gone = true;
  }
  // What went comes back.
  uint32_t next = 0;
  for (uint32_t i = 0; i < store->snapshotCount; ++i) {
    const Mapping& mapping = store->snapshot[i];
    if (mapping.kept) continue;
    while (next < count && current[next].end <= mapping.start) ++next;
    uintptr_t at = mapping.start;
    for (uint32_t j = next; j < count && current[j].start < mapping.end; ++j) {
      if (current[j].gone) continue;
      if (current[j].start > at) MakeAgain(mapping, at, current[j].start);
      at = current[j].end;
    }
    if (at < mapping.end) MakeAgain(mapping, at, mapping.end);
  }
  // The pages written since come back: one scan for each run of tracked mappings that are as the
  // snapshot has them. A mapping that is not, is most likely a part mapped again alike since,
  // which a scan over its neighbours would fail on; it gets one of its own.
  for (uint32_t i = 0; i < count;) {
    if (current[i].gone || !Tracked(current[i])) {
      ++i;
      continue;
    }
    if (!AsTaken(current[i])) {
      PutBackWritten(current[i]);
      ++i;
      continue;
    }
    uint32_t last = i;
    for (uint32_t j = i + 1; j < count && (current[j].gone || Tracked(current[j])); ++j) {
      if (current[j].gone) continue;
      if (!AsTaken(current[j])) break;
      last = j;
    }
    if (!PutBackWritten(current[i].start, current[last].end)) {
      for (uint32_t j = i; j <= last; ++j) {
        if (!current[j].gone) PutBackWritten(current[j]);
      }
    }
    i = last + 1;
  }
  if (store->check) {
    CheckMappings();
    CheckPages();
  }
}

}  // namespace kdfuzz::restore
