// Bounded text handling. Letter case is ASCII's, whatever locale the host has set.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "driver/framework/base/allocation.h"

#ifdef __clang__
#define KD_PRINTF(position) __attribute__((format(printf, position, (position) + 1)))
#else
#define KD_PRINTF(position) __attribute__((format(gnu_printf, position, (position) + 1)))
#endif

namespace kd {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char ToUpper(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
constexpr bool IsLetter(char c) { return ToUpper(c) >= 'A' && ToUpper(c) <= 'Z'; }

// Leaves unchanged characters unwritten: a host may pass a literal that is in capitals already.
void MakeUpper(char* text);

bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EqualsNoCase(std::string_view a, std::string_view b);

// These two cut the text to fit and always terminate it. A null text is an empty one.
void CopyText(std::span<char> destination, const char* text);
KD_PRINTF(2) void FormatText(std::span<char> destination, const char* format, ...);

// The number at the start of the text, with a decimal point in every locale.
double ParseDouble(const char* text);

// Null when memory runs out.
Buffer<char> DuplicateText(const char* text);

// A terminated copy of a record's text field, which may fill the field to its end.
template <size_t size>
class FieldText {
 public:
  explicit FieldText(const char (&field)[size]) {
    for (size_t i = 0; i < size; ++i) text_[i] = field[i];
  }
  const char* Get() const { return text_; }

 private:
  char text_[size + 1] = {};
};

}  // namespace kd
