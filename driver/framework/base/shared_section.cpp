#include "driver/framework/base/shared_section.h"

#if defined(_WIN32) && !defined(__clang__)
#define KD_SHARED(name) __attribute__((section(name), shared, aligned(4)))
#else
#define KD_SHARED(name)
#endif

namespace kd {

static_assert(sizeof(BoardInfoCacheEntry) == 128 && offsetof(BoardInfoCacheEntry, valid) == 116 &&
              offsetof(BoardInfoCacheEntry, bus) == 120);
static_assert(sizeof(SharedSection) == 2060 && offsetof(SharedSection, boards) == 8 &&
              offsetof(SharedSection, lastHandle) == 2056);

KD_SHARED(".shared") constinit SharedSection sharedSection{};

// A section of its own, because the layout of the other one is fixed.
KD_SHARED(".showner") constinit uint32_t lastHandleOwner = 0;

}  // namespace kd
