// A command's result as text, in a format that the command line may choose.
#pragma once

#include <span>

#include "driver/framework/commands/handler_call.h"

namespace kd {

inline constexpr const char* kDefaultResultFormat = "0x%04x";

enum class ResultType { String, Byte, Word, Long, Double };

// Decided by the first telling letter, even one in the text before the conversion.
ResultType ResultTypeOfFormat(const char* format);

// The format is typed text and is not trusted. Unless it holds exactly one plain conversion that
// suits the result, the default format takes its place.
void FormatResult(std::span<char> text, const char* format, const HandlerResult& result);

}  // namespace kd
