#include "driver/framework/commands/interpreter.h"

#include <bit>
#include <cstring>
#include <optional>
#include <string_view>

#include "driver/framework/base/errors.h"
#include "driver/framework/commands/command_names.h"
#include "driver/framework/commands/result_format.h"
#include "driver/framework/commands/tokens.h"

namespace kd {
namespace {

using enum ArgumentClass;

struct Argument {
  char* text;
  ArgumentClass kind;
};

// The first name that begins with the word. An unnamed slot takes addresses and is never found.
std::optional<size_t> FindCommand(const CommandTables& tables, char* word) {
  MakeUpper(word);
  const std::string_view wanted = word;
  if (wanted.empty()) return std::nullopt;
  for (size_t index = 0; tables.names[index]; ++index) {
    const char* name = tables.names[index];
    // Most names part at their first letter; each line would otherwise compare the word with all.
    if (*name != wanted[0]) continue;
    if (std::string_view(name).starts_with(wanted) && name != std::string_view(kUnnamed)) {
      return index;
    }
  }
  return std::nullopt;
}

// The class that an argument takes on for a signature letter, if it fits. '\0' stands for every
// position behind the signature.
std::optional<ArgumentClass> Adapt(const Argument& argument, char letter) {
  const ArgumentClass kind = argument.kind;
  const bool isInteger = kind != String && kind != Float;
  const auto when = [](bool fits, ArgumentClass adapted) {
    return fits ? std::optional(adapted) : std::nullopt;
  };
  const auto atMost = [&](uint32_t limit) { return ParseNumber(argument.text) <= limit; };
  switch (letter) {
    case 'B':
      return when(isInteger && ((kind != Word && kind != Long) || atMost(0xFF)), Byte);
    case 'W':
      return when(isInteger && (kind != Long || atMost(0xFFFF)), Word);
    case 'L':
      return when(isInteger, Long);
    case 'F':
      return when(kind == Float || (kind != String && ToUpper(argument.text[1]) != 'X'), Float);
    case 'S':
      return when(kind == String, String);
    case '\0':
      return when(kind == BufferMarker, BufferMarker);
    default:
      return kind;
  }
}

// Returns the position of the last argument that does not fit, or else of the first missing one.
std::optional<size_t> ApplySignature(std::span<Argument> arguments, std::string_view signature) {
  std::optional<size_t> misfit;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (const auto kind = Adapt(arguments[i], i < signature.size() ? signature[i] : '\0')) {
      arguments[i].kind = *kind;
    } else {
      misfit = i;
    }
  }
  if (!misfit && signature.size() > arguments.size()) misfit = arguments.size();
  return misfit;
}

ArgumentWords ConvertArguments(std::span<const Argument> arguments) {
  // Words without an argument get a pattern that stands out in a debugger.
  constexpr uint32_t kFiller = 0x11111111;
  ArgumentWords words;
  for (size_t i = 0; i < words.size(); ++i) words[i] = kFiller * (i + 2);

  size_t used = 0;
  const auto append = [&](uint32_t word) {
    if (used < words.size()) words[used++] = word;
  };
  for (const auto& [text, kind] : arguments) {
    if (kind == String) append(reinterpret_cast<uintptr_t>(text));
    if (kind == Byte) append(ParseNumber(text) & 0xFF);
    if (kind == Word) append(ParseNumber(text) & 0xFFFF);
    if (kind == Long) append(ParseNumber(text));
    if (kind == Float) {
      const auto bits = std::bit_cast<uint64_t>(ParseDouble(text));
      append(static_cast<uint32_t>(bits));
      append(static_cast<uint32_t>(bits >> 32));
    }
  }
  return words;
}

bool CallCommand(DeviceHandle& handle, const CommandTables& tables, std::span<char*> tokens,
                 std::span<char> result) {
  if (tokens.empty()) {
    CopyText(result, "usage: <func name> [args...] [%mask] ");
    return true;
  }
  const char* format = kDefaultResultFormat;
  if (std::strchr(tokens.back(), '%')) {
    format = tokens.back();
    tokens = tokens.first(tokens.size() - 1);
  }
  const std::optional<size_t> index =
      tokens.empty() ? std::nullopt : FindCommand(tables, tokens[0]);
  const KdHandler handler = index ? tables.handler(handle, *index) : nullptr;
  if (!handler) return false;

  Argument storage[kMaxTokens] = {};
  const std::span<Argument> arguments(storage, tokens.size() - 1);
  for (size_t i = 0; i < arguments.size(); ++i) {
    arguments[i] = {tokens[i + 1], ClassifyArgument(tokens[i + 1])};
  }
  const char* name = tables.names[*index];
  const char* signature = std::strchr(name, '@');
  if (const auto misfit = signature ? ApplySignature(arguments, signature + 1) : std::nullopt) {
    FormatText(result, "in function: %s argument #%d (%.30s) should be %s", tokens[0],
               static_cast<int>(*misfit + 1),
               *misfit < arguments.size() ? arguments[*misfit].text : "", name);
    SetErrorIfNone(handle, ErrorCode::ArgumentMismatch, result.data());
    return false;
  }

  const ArgumentWords words = ConvertArguments(arguments);
  const bool refused = tables.refuses && tables.refuses(handle, *index, words);
  FormatResult(result, format, refused ? HandlerResult{} : CallHandler(handler, handle, words));
  return true;
}

}  // namespace

bool ExecuteCommandLine(DeviceHandle& handle, const CommandTables& tables, char* line,
                        std::span<char> result) {
  char* tokens[kMaxTokens];
  return CallCommand(handle, tables, TokenizeLine(line, tokens), result);
}

}  // namespace kd
