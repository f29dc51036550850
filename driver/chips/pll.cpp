#include "driver/chips/pll.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "driver/framework/base/arithmetic.h"
#include "driver/framework/base/options.h"

namespace kd {
namespace {

constexpr double kMultiplier = 2.0;
constexpr double kLowestOutput = 0.38;
constexpr double kHighestOutput = 120;
constexpr double kLowestOscillator = 49.9;

constexpr uint32_t kMinQ = 15;
constexpr uint32_t kMaxQ = 71;
constexpr uint32_t kMinP = 4;
constexpr uint32_t kMaxP = 130;
constexpr uint32_t kMaxG = 7;

// The upper ends of the oscillator's ranges, in 0.1 MHz.
constexpr int32_t kPllRangeTable[] = {510, 532, 585, 607, 644,  668, 735,
                                      756, 809, 832, 915, 1000, 1200};

// The divider word: q - 2 in bits 0-6, g in bits 7-9, p - 3 in bits 10-16 and the range in bits
// 17-20. The register number goes out above it.
constexpr uint32_t kQOffset = 2;
constexpr unsigned kGShift = 7;
constexpr uint32_t kPOffset = 3;
constexpr unsigned kPShift = 10;
constexpr unsigned kRangeShift = 17;
constexpr unsigned kWordBits = 21;
constexpr unsigned kRegisterBits = 3;

// Pin states.
constexpr uint8_t kPrefix[] = {1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 1, 0, 2, 0, 2};
constexpr uint8_t kOneBit[] = {2, 0, 1, 3};
constexpr uint8_t kZeroBit[] = {3, 1, 0, 2};
constexpr uint8_t kSuffix[] = {3, 1, 3};

}  // namespace

PllDividers SearchPllDividers(double reference, double megahertz) {
  PllDividers best{};
  while (best.g < kMaxG && megahertz * (1 << best.g) <= kLowestOscillator) ++best.g;
  const uint32_t divider = 1 << best.g;

  // At the x87's own width throughout, so that equal ratios tie and the first of them wins.
  const long double target = megahertz / (kMultiplier * static_cast<long double>(reference));
  long double bestError = 1000;
  for (uint32_t q = kMinQ; q <= kMaxQ; ++q) {
    // Along a row the error falls until p passes the target and rises after it, so the best of
    // the row is one of the two p around it, the first of them where both are as near. Two more,
    // one on either side, make up for the rounding of the product.
    constexpr uint32_t kTriedPerRow = 4;
    const long double below = std::floor(target * (q * divider)) - 1;
    const uint32_t first =
        below > kMinP ? static_cast<uint32_t>(std::min<long double>(below, kMaxP)) : kMinP;
    for (uint32_t p = first; p <= std::min(first + kTriedPerRow - 1, kMaxP); ++p) {
      const long double ratio = static_cast<long double>(p) / (q * divider);
      if (const long double error = std::fabs(ratio - target); error < bestError) {
        bestError = error;
        best.p = p;
        best.q = q;
        best.reached = static_cast<double>(kMultiplier * ratio * reference);
      }
    }
  }
  const int32_t oscillator = TruncateToInt(best.reached * divider * 10);
  best.range = std::ranges::upper_bound(kPllRangeTable, oscillator) - std::begin(kPllRangeTable);
  return best;
}

uint32_t ComputePllWord(double reference, double megahertz) {
  if (megahertz > kHighestOutput || (megahertz < kLowestOutput && PixelClockChecked())) {
    megahertz = reference;
  }
  const PllDividers found = SearchPllDividers(reference, megahertz);
  return (found.q - kQOffset) | found.g << kGShift | (found.p - kPOffset) << kPShift |
         found.range << kRangeShift;
}

void LoadPllWord(DeviceHandle& handle, PllPinWriter writePins, uint32_t reg, uint32_t word) {
  const auto send = [&](std::span<const uint8_t> states) {
    for (const uint8_t state : states) writePins(handle, state);
  };
  const uint32_t data = reg << kWordBits | (word & ((1 << kWordBits) - 1));
  send(kPrefix);
  for (unsigned bit = 0; bit < kWordBits + kRegisterBits; ++bit) {
    send(Bit(data, bit) ? kOneBit : kZeroBit);
  }
  send(kSuffix);
}

}  // namespace kd
