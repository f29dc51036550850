// usage: ask_board_info NUMBER
//
// A second host of the DX driver in the current folder. It writes the board's record to RECORD.BIN
// and ends with kdGetBoardInfo's result.
#include "tests/support/host.h"
#include "tests/support/scratch.h"

int main(int argc, char** argv) {
  if (argc != 2) return -1;
  const kdtest::Driver driver(kdsim::BoardType::Dx);
  BoardInfoRecord record{};
  const int result = EXPORT(driver, kdGetBoardInfo)(std::stoi(argv[1]), &record);
  kdtest::WriteBytes("RECORD.BIN", {reinterpret_cast<const char*>(&record), sizeof record});
  return result;
}
