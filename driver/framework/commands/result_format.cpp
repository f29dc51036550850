#include "driver/framework/commands/result_format.h"

#include <cstring>
#include <string_view>

#include "driver/framework/base/arithmetic.h"
#include "driver/framework/base/platform.h"
#include "driver/framework/base/text.h"

namespace kd {
namespace {

bool IsOneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// Three digits are more than the result buffer holds.
const char* SkipNumber(const char* text) {
  return text + std::min<size_t>(std::strspn(text, "0123456789"), 3);
}

// The letter of the format's only conversion; 0 when there is none, or several, or an odd one.
char OnlyConversion(const char* format) {
  char letter = 0;
  for (const char* at = std::strchr(format, '%'); at; at = std::strchr(at + 1, '%')) {
    if (*++at == '%') continue;
    if (letter) return 0;
    at = SkipNumber(at + std::strspn(at, "-+ 0"));
    if (*at == '.') at = SkipNumber(at + 1);
    if (at[0] == 'l' && IsOneOf(at[1], "diouxXeEfgG")) ++at;
    if (!IsOneOf(*at, "diouxXeEfgGcsp")) return 0;
    letter = *at;
  }
  return letter;
}

uint32_t Narrow(uint32_t word, ResultType type) {
  if (type == ResultType::Byte) return word & 0xFF;
  return type == ResultType::Word ? word & 0xFFFF : word;
}

}  // namespace

ResultType ResultTypeOfFormat(const char* format) {
  for (; *format; ++format) {
    if (IsOneOf(*format, "EGefg")) return ResultType::Double;
    if (IsOneOf(*format, "IOUlp")) return ResultType::Long;
    if (*format == 'c') return ResultType::Byte;
    if (*format == 's') return ResultType::String;
  }
  return ResultType::Word;
}

void FormatResult(std::span<char> text, const char* format, const HandlerResult& result) {
  const uint32_t word = result.real ? TruncateToInt(*result.real) : result.word;
  const char letter = OnlyConversion(format);
  char resultText[KD_LINE_SIZE];

  if (IsOneOf(letter, "eEfgG")) {
    FormatText(text, format, result.real.value_or(static_cast<int32_t>(word)));
  } else if (IsOneOf(letter, "diouxXcp")) {
    FormatText(text, format, Narrow(word, ResultTypeOfFormat(format)));
  } else if (letter == 's' && !result.real && platform::ReadText(word, resultText)) {
    FormatText(text, format, resultText);
  } else {
    FormatText(text, kDefaultResultFormat, Narrow(word, ResultType::Word));
  }
}

}  // namespace kd
