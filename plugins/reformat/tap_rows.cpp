#include "plugins/reformat/tap_rows.h"

#include <tmmintrin.h>

#include <array>

// Only the functions marked so may use SSSE3. A Windows host aligns the stack to just 4 bytes.
#define KD_SSSE3 __attribute__((target("ssse3"), always_inline)) inline
#define KD_SSSE3_ENTRY __attribute__((target("ssse3"), force_align_arg_pointer))

namespace kd {
namespace {

template <int kTaps>
void PlainRow(const uint8_t* source, uint8_t* target, size_t distance, size_t length) {
  for (size_t x = 0; x < length; ++x) {
#pragma GCC unroll 4
    for (int tap = 0; tap < kTaps; ++tap) target[tap * distance + x] = *source++;
  }
}

constexpr size_t kVector = sizeof(__m128i);

KD_SSSE3 __m128i Load(const uint8_t* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

KD_SSSE3 void Store(uint8_t* bytes, __m128i vector) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), vector);
}

// Turns kTaps vectors of the source into one vector for each tap.
template <int kTaps>
void SplitVectors(const uint8_t* source, uint8_t* target, size_t distance);

template <>
KD_SSSE3 void SplitVectors<2>(const uint8_t* source, uint8_t* target, size_t distance) {
  const __m128i byTap = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
  const __m128i a = _mm_shuffle_epi8(Load(source), byTap);
  const __m128i b = _mm_shuffle_epi8(Load(source + kVector), byTap);
  Store(target, _mm_unpacklo_epi64(a, b));
  Store(target + distance, _mm_unpackhi_epi64(a, b));
}

// kThreeTapPicks[tap][part] fetches the bytes of a tap out of one of the three source vectors.
constexpr auto kThreeTapPicks = [] {
  constexpr uint8_t kNoByte = 0x80;
  std::array<std::array<std::array<uint8_t, kVector>, 3>, 3> picks{};
  for (size_t tap = 0; tap < 3; ++tap) {
    for (size_t part = 0; part < 3; ++part) {
      for (size_t x = 0; x < kVector; ++x) {
        const size_t at = x * 3 + tap;
        picks[tap][part][x] = at / kVector == part ? at % kVector : kNoByte;
      }
    }
  }
  return picks;
}();

template <>
KD_SSSE3 void SplitVectors<3>(const uint8_t* source, uint8_t* target, size_t distance) {
  const __m128i a = Load(source);
  const __m128i b = Load(source + kVector);
  const __m128i c = Load(source + 2 * kVector);
#pragma GCC unroll 3
  for (size_t tap = 0; tap < 3; ++tap) {
    const auto& picks = kThreeTapPicks[tap];
    Store(target + tap * distance, _mm_shuffle_epi8(a, Load(picks[0].data())) |
                                       _mm_shuffle_epi8(b, Load(picks[1].data())) |
                                       _mm_shuffle_epi8(c, Load(picks[2].data())));
  }
}

// Each vector is sorted into four 32-bit words, one for each tap; the words are then transposed.
template <>
KD_SSSE3 void SplitVectors<4>(const uint8_t* source, uint8_t* target, size_t distance) {
  const __m128i byTap = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m128i a = _mm_shuffle_epi8(Load(source), byTap);
  const __m128i b = _mm_shuffle_epi8(Load(source + kVector), byTap);
  const __m128i c = _mm_shuffle_epi8(Load(source + 2 * kVector), byTap);
  const __m128i d = _mm_shuffle_epi8(Load(source + 3 * kVector), byTap);
  const __m128i lowAB = _mm_unpacklo_epi32(a, b);
  const __m128i lowCD = _mm_unpacklo_epi32(c, d);
  const __m128i highAB = _mm_unpackhi_epi32(a, b);
  const __m128i highCD = _mm_unpackhi_epi32(c, d);
  Store(target, _mm_unpacklo_epi64(lowAB, lowCD));
  Store(target + distance, _mm_unpackhi_epi64(lowAB, lowCD));
  Store(target + 2 * distance, _mm_unpacklo_epi64(highAB, highCD));
  Store(target + 3 * distance, _mm_unpackhi_epi64(highAB, highCD));
}

template <int kTaps>
KD_SSSE3_ENTRY void Ssse3Row(const uint8_t* source, uint8_t* target, size_t distance,
                             size_t length) {
  if (length < kVector) return PlainRow<kTaps>(source, target, distance, length);

  // The last vector ends with the row, and may write some bytes a second time.
  const size_t last = length - kVector;
  for (size_t x = 0; x < last; x += kVector) {
    SplitVectors<kTaps>(source + x * kTaps, target + x, distance);
  }
  SplitVectors<kTaps>(source + last * kTaps, target + last, distance);
}

}  // namespace

TapRow PlainTapRow(int taps) {
  return taps == 4 ? PlainRow<4> : taps == 3 ? PlainRow<3> : PlainRow<2>;
}

TapRow FastTapRow(int taps) {
  if (!__builtin_cpu_supports("ssse3")) return PlainTapRow(taps);
  return taps == 4 ? Ssse3Row<4> : taps == 3 ? Ssse3Row<3> : Ssse3Row<2>;
}

}  // namespace kd
