// The options of kdConfig's command line.
#pragma once

#include <string>
#include <vector>

namespace kd {

struct CommandLineOption {
  enum class Action { StartConfig, DeleteRunEntry };  // -C and -R

  Action action;
  std::string name;  // the whole rest of the line, further options included

  bool operator==(const CommandLineOption&) const = default;
};

std::vector<CommandLineOption> ParseCommandLine(const std::string& line);

}  // namespace kd
