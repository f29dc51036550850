// Conversions and comparisons of 8-bit text in the system's code page.
#pragma once

#include <cstdint>
#include <string>

namespace kd {

std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

// Equal but for the case of letters, as the registry compares key names.
bool SameText(const std::string& a, const std::string& b);

// Without the leading blanks and control characters.
std::string TrimLeft(const std::string& text);

// A decimal number with an optional sign. Raises an Exception for anything else.
int32_t StrToInt(const std::string& text);

}  // namespace kd
