#include "config/command_line.h"

namespace kd {

std::vector<CommandLineOption> ParseCommandLine(const std::string& line) {
  using Action = CommandLineOption::Action;
  std::vector<CommandLineOption> options;
  for (size_t at = 0; at + 1 < line.size(); ++at) {
    if (line[at] != '-') continue;
    // Inside a name, as in "Cam-Right", a dash is just a dash.
    if (!options.empty() && line[at - 1] != ' ') continue;

    const char letter = line[at + 1];
    if (letter == 'C' || letter == 'c') {
      options.push_back({Action::StartConfig, line.substr(at + 2)});
    } else if (letter == 'R' || letter == 'r') {
      options.push_back({Action::DeleteRunEntry, line.substr(at + 2)});
    }
  }
  return options;
}

}  // namespace kd
