#include "forms/text.h"

#include <windows.h>

#include <algorithm>
#include <charconv>

#include "forms/exception.h"

namespace kd {
namespace {

std::wstring UpperCase(std::wstring text) {
  CharUpperBuffW(text.data(), text.size());
  return text;
}

}  // namespace

std::wstring Widen(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_ACP, 0, text.data(), text.size(), wide.data(), wide.size()));
  return wide;
}

std::string Narrow(const std::wstring& text) {
  const auto convert = [&](char* buffer, int size) {
    return WideCharToMultiByte(CP_ACP, 0, text.data(), text.size(), buffer, size, nullptr, nullptr);
  };
  std::string narrow(convert(nullptr, 0), '\0');
  convert(narrow.data(), narrow.size());
  return narrow;
}

bool SameText(const std::string& a, const std::string& b) {
  return UpperCase(Widen(a)) == UpperCase(Widen(b));
}

std::string TrimLeft(const std::string& text) {
  const auto isVisible = [](unsigned char character) { return character > ' '; };
  return {std::find_if(text.begin(), text.end(), isVisible), text.end()};
}

int32_t StrToInt(const std::string& text) {
  std::string number = TrimLeft(text);
  if (number.starts_with('+') && !number.starts_with("+-")) number.erase(0, 1);

  int32_t value = 0;
  const char* const end = number.data() + number.size();
  const auto [stop, error] = std::from_chars(number.data(), end, value);
  if (error != std::errc() || stop != end) {
    throw Exception("'" + text + "' is not a valid integer value");
  }
  return value;
}

}  // namespace kd
