/*
 * Checks the options that ParseCommandLine finds in a line, in their order.
 */
#include "config/command_line.h"

#include <gmock/gmock.h>

namespace kd {
namespace {

// Finding one option does not end the search, so "-Cfoo -Rbar" gives two. A dash directly after a
// letter, as in "Cam-Right", belongs to the name.
TEST(CommandLine, EachNameIsTheWholeRestOfTheLine) {
  constexpr auto kStart = CommandLineOption::Action::StartConfig;
  constexpr auto kRemove = CommandLineOption::Action::DeleteRunEntry;
  const std::pair<const char*, std::vector<CommandLineOption>> cases[] = {
      {"", {}},
      {"-x /Cfoo -", {}},
      {"-C", {{kStart, ""}}},
      {"-cDEFAULT", {{kStart, "DEFAULT"}}},
      {"-C default ", {{kStart, " default "}}},
      {"x--rstartup", {{kRemove, "startup"}}},
      {"-Cfoo -Rbar", {{kStart, "foo -Rbar"}, {kRemove, "bar"}}},
      {"-CCam-Right", {{kStart, "Cam-Right"}}},
      {"-Rold-cam -cnew", {{kRemove, "old-cam -cnew"}, {kStart, "new"}}},
  };
  for (const auto& [line, options] : cases) EXPECT_EQ(ParseCommandLine(line), options) << line;
}

}  // namespace
}  // namespace kd
