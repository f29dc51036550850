#include "driver/framework/commands/tokens.h"

#include <cstring>

#include "driver/framework/base/text.h"

namespace kd {
namespace {

constexpr const char* kDelimiters = " \t";
constexpr uint32_t kNoDigit = 16;

uint32_t DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  return ToUpper(c) >= 'A' && ToUpper(c) <= 'F' ? ToUpper(c) - 'A' + 10 : kNoDigit;
}

// Terminates the token before `end` and returns the rest of the line.
char* CutAt(char* end) {
  if (*end == '\0') return end;
  *end = '\0';
  return end + 1;
}

}  // namespace

std::span<char*> TokenizeLine(char* line, std::span<char*> tokens) {
  size_t count = 0;
  while (line && count < tokens.size()) {
    line += std::strspn(line, kDelimiters);
    if (*line == '\0') break;
    char* wordEnd = line + std::strcspn(line, kDelimiters);
    if (*line == '"') {
      // Between quotes, only the first tab becomes a blank.
      if (*wordEnd) *wordEnd = ' ';
      ++line;
      wordEnd = line + std::strcspn(line, "\"");
    }
    tokens[count++] = line;
    line = CutAt(wordEnd);
  }
  return tokens.first(count);
}

ArgumentClass ClassifyArgument(const char* token) {
  if (!IsDigit(token[token[0] == '-' ? 1 : 0])) {
    if (EqualsNoCase(token, "@buf")) return ArgumentClass::BufferMarker;
    return token[0] == '\'' ? ArgumentClass::Byte : ArgumentClass::String;
  }
  if (std::strchr(token, '.')) return ArgumentClass::Float;
  return ToUpper(token[std::strlen(token) - 1]) == 'L' ? ArgumentClass::Long : ArgumentClass::Word;
}

uint32_t ParseNumber(char* token) {
  if (!token) return 0;
  CutAt(token + std::strcspn(token, "lL"));

  const bool negative = *token == '-';
  const char* text = token + negative;
  const bool prefixed = StartsWithNoCase(text, "0x");
  const uint32_t base = prefixed || std::strchr(text, ':') ? 16 : 10;

  uint32_t high = 0;
  uint32_t value = 0;
  for (text += prefixed ? 2 : 0; *text == ':' || DigitValue(*text) < base; ++text) {
    if (*text == ':') {
      high = value << 16;
      value = 0;
    } else {
      value = value * base + DigitValue(*text);
    }
  }
  return negative ? 0 - (high | value) : high | value;
}

}  // namespace kd
