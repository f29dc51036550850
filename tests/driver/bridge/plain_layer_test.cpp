// Without the layer's two register functions, as on a real machine, a driver uses the mapped window
// itself. This program lies beside the build of osport32 whose windows are only memory.
#include "driver/framework/base/osport.h"
#include "tests/driver/bridge/bridge_test.h"

namespace kdtest {
namespace {

using PlainLayer = DriverTest;

TEST_F(PlainLayer, TheDriverReadsAndWritesTheWindowItself) {
  for (const char* file : {"kdzeta32.dll", "ZETA1.BIN", "ZETA2.BIN", "LXVS.BIN"}) {
    std::filesystem::copy_file(BinFolder().parent_path() / file, file);
  }
  const Driver& driver = Start(BoardType::Zeta);
  void* mapping = osMapPhysical(osGetContext(), 0xF0000000, 592, 0);
  auto* window = static_cast<uint32_t*>(osGetLinearAddress(osGetContext(), mapping));

  BoardInfoRecord record;
  EXPECT_EQ(EXPORT(driver, kdGetBoardInfo)(0, &record), 0x104);
  EXPECT_EQ(window[kCapture / 4], 0x80C0U);
  EXPECT_EQ(window[kI2cControl / 4], 0x0CU);

  // In mere memory, the data line never comes up.
  window[kTrigger / 4] = 0xFFFFFFFF;
  EXPECT_EQ(driver.Open().TakeError(),
            (Error{0x8000 | 51, "ReadEEPROM - no i2c read data acknowledge"}));
  EXPECT_EQ(window[kTrigger / 4], 0xFFA0FFA0);
  EXPECT_EQ(window[kPhases / 4], 0x51212111U);
  EXPECT_EQ(kdsim::Inspect().Register(kPhases), 0U) << "the model saw the accesses";
  osUnmapPhysical(osGetContext(), mapping);
}

}  // namespace
}  // namespace kdtest
