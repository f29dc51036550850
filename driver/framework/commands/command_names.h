// The command words of the slots, the same in every driver.
#pragma once

#include <array>

#include "tessara.h"

namespace kd {

// A name is the command word and, behind "@", one letter for each argument: String, Byte, Word,
// Long, Float or P for anything. Without "@" the arguments are not checked. Null ends the table.
using CommandNameTable = std::array<const char*, KD_SLOT_COUNT + 1>;

// The name of a slot that cannot be typed.
inline constexpr const char* kUnnamed = " ";

extern const CommandNameTable kCommandNames;

}  // namespace kd
