#include "driver/framework/base/text.h"

#include <algorithm>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kd {

void MakeUpper(char* text) {
  for (; *text; ++text) {
    if (ToUpper(*text) != *text) *text = ToUpper(*text);
  }
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return ToUpper(a) == ToUpper(b); });
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

void CopyText(std::span<char> destination, const char* text) {
  size_t length = 0;
  for (; text && text[length] && length + 1 < destination.size(); ++length) {
    destination[length] = text[length];
  }
  destination[length] = '\0';
}

void FormatText(std::span<char> destination, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(destination.data(), destination.size(), format, arguments);
  va_end(arguments);
}

// A host that shares the C library with the driver also sets the separator that strtod expects.
double ParseDouble(const char* text) {
  char number[256];
  CopyText(number, text);
  if (char* point = std::strchr(number, '.')) *point = *std::localeconv()->decimal_point;
  return std::strtod(number, nullptr);
}

Buffer<char> DuplicateText(const char* text) {
  const size_t size = std::strlen(text) + 1;
  Buffer<char> copy = MakeBuffer<char>(size);
  if (copy) std::memcpy(copy.get(), text, size);
  return copy;
}

}  // namespace kd
