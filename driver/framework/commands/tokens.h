// The words and numbers of a command line.
#pragma once

#include <cstdint>
#include <span>

namespace kd {

constexpr size_t kMaxTokens = 23;

enum class ArgumentClass { String, Byte, Word, Long, Float, BufferMarker };

// Splits the line in place at blanks and tabs; double quotes hold a token together. Returns the
// part of `tokens` that is used, and ignores what does not fit.
std::span<char*> TokenizeLine(char* line, std::span<char*> tokens);

ArgumentClass ClassifyArgument(const char* token);

// Decimal, "0x" hexadecimal, or "high:low" with two hexadecimal halves. Cuts an "L" off the token.
uint32_t ParseNumber(char* token);

}  // namespace kd
