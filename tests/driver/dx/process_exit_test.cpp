// At process exit Windows ends a sequence's thread wherever it is, and only then tells the driver.
#include <process.h>

#include "tests/support/driver_test.h"

namespace kdtest {
namespace {

TEST(DxProcessExit, ClosesTheBoardUnderARunningSequence) {
  const std::filesystem::path host = BinFolder() / "dx_exiting_host.exe";
  for (const wchar_t* mode : {L"signal", L"none"}) {
    const Scratch scratch;
    EXPECT_EQ(_wspawnl(_P_WAIT, host.c_str(), L"host", mode, nullptr), 0) << mode;
    EXPECT_EQ(ReadText("CLOSED.TXT"), "clean") << mode;
  }
}

}  // namespace
}  // namespace kdtest
