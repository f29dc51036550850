// GETDEVICEINFO's questions and service entries.
#include "tests/driver/zeta/zeta_test.h"

namespace kdtest {
namespace {

// Holds the device in an optional, because it can be opened only in SetUp and must be closed
// before the base class tears down what it runs on.
class ZetaInfo : public ZetaTest {
 protected:
  void SetUp() override { device_ = OpenZeta({kLogToFile}); }
  void TearDown() override {
    device_.reset();
    ZetaTest::TearDown();
  }
  // The answer is a plain 32-bit number even where it stands for a pointer, as with items 1 and
  // 40. An item that is not known gives -1.
  int32_t Info(uint16_t item, uint16_t sub = 0, uint32_t value = 0) {
    return CALL(*device_, GetDeviceInfo, item, sub, value);
  }

  std::optional<Device> device_;
};

TEST_F(ZetaInfo, ReportsTheStatusWords) {
  EXPECT_STREQ(reinterpret_cast<const char*>(Info(1)), "TessrZETA");
  // Bit 11 is reported inverted: 0x541 becomes 0xD41, and 0xA80 becomes 0x280. Between them the
  // two words show each of the bits 6 to 10 both set and clear.
  for (const auto& [word, reported] : {std::pair{0x541, 0xD41}, {0xA80, 0x280}}) {
    kdsim::SetLcaStatus(0, word, 0xABC);
    EXPECT_EQ(Info(2, 0), reported);
    for (int bit = 6; bit <= 10; ++bit) EXPECT_EQ(Info(bit), word >> bit & 1) << bit;
  }
  EXPECT_EQ(Info(3), 0xABC);
  EXPECT_EQ(Info(2, 2), kdsim::kVideoProcessorIdentity);

  // A frame of two fields is held up in its first, with the other one still requested.
  kdsim::SetFaults({.captureNeverEnds = true});
  Do(*device_, "SINGLESNAP 0");
  EXPECT_EQ(Info(11), 0);
  EXPECT_EQ(Info(2, 3), 0x600);
  kdsim::Step(kFrameTime);
  EXPECT_EQ(Info(11), 1);
  EXPECT_EQ(Info(12), 0);
  const kdsim::BoardState state = kdsim::Inspect();
  // Joins two registers into 19 bits: the low three of 0x48 stand above the 16 of 0x40.
  EXPECT_EQ(Info(2, 1) & 0x7FFFF, (state.Register(0x48) << 16 | state.Register(0x40)) & 0x7FFFF);

  for (const int item : {0, 4, 5, 13, 15, 29, 33, 41, 220, 226, 234, 240, 254}) {
    EXPECT_EQ(Info(item), -1) << item;
  }
  EXPECT_EQ(Info(2, 4), -1);
  EXPECT_EQ(device_->TakeError(), kOk);

  kdsim::SetFaults({.failTransfer = 1, .failCount = kdsim::kForever});
  // The value 0xBEEF serves to be recognised in the error text.
  EXPECT_EQ(Info(2, 2, 0xBEEF), -1);
  const Error error = device_->TakeError();
  EXPECT_EQ(error.code, 51);
  EXPECT_THAT(error.text, ::testing::StartsWith("GetDeviceInfo(..,2,$0002,$0000beef) - "));
}

TEST_F(ZetaInfo, GivesDirectAccessToLayerBridgeAndBus) {
  for (const int item : {30, 31, 32}) {
    // The sub-item lands in the upper half and the value in the lower one: item 31 gives
    // 0x13450202 + 0x30500 = 0x13480702.
    EXPECT_EQ(Info(item, 3, 0x500), 0x13450201 + (item - 30) + 0x30500);
  }
  EXPECT_EQ(Info(232), kdsim::kQueryValue);
  EXPECT_NEAR(Info(233), kdsim::Now() / kdsim::kMillisecond, 1);
  reinterpret_cast<KdPrintFunction>(Info(40))("from the host %d\n", 7);
  EXPECT_THAT(Log(), ::testing::EndsWith("from the host 7\n"));
  EXPECT_EQ(Info(221, 3), 0);
  EXPECT_EQ(Info(221, 7), -1);
  EXPECT_EQ(Info(222), -1);

  EXPECT_EQ(Info(223, 5), 0);
  EXPECT_EQ(Info(224) & 0x700, 0x500);
  EXPECT_EQ(Info(225), 0);
  EXPECT_EQ(Info(224) & 0x700, 0);
  EXPECT_EQ(Info(242, 4, 0x12345678), 0);
  EXPECT_EQ(kdsim::Inspect().Register(4), 0x12345678U);
  EXPECT_EQ(Info(241, 4), 0x12345678);
  // Beyond the window; the fixture would see the access.
  Info(241, 592);
  Info(242, 0xFFFC, 1);

  EXPECT_EQ(Info(243, 0x8A00), kdsim::kVideoProcessorIdentity & 0xFF);
  EXPECT_EQ(Info(243, 0x9A00), -1);
  // The item splits into device 8A and register 10, and of the value 0x155 only the low byte is
  // sent.
  EXPECT_EQ(Writes([&] { EXPECT_EQ(Info(244, 0x8A10, 0x155), 0); }), "8A:1055 ");
  EXPECT_EQ(Info(244, 0x9A10, 0x55), 46);
  EXPECT_EQ(Writes([&] {
              for (const int item : {245, 250, 251, 252, 253}) EXPECT_EQ(Info(item, 1), 0);
            }),
            "1A:0000 10:0821 10:0831 10:0871 10:0831 ");

  EXPECT_EQ(Info(247, 3), 0);
  EXPECT_EQ(Info(246), 3);
  // The failed accesses above answered with -1 or 46 and left no error behind.
  EXPECT_EQ(device_->TakeError(), kOk);
}

}  // namespace
}  // namespace kdtest
