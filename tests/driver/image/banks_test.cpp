// Banks: the fixed views of the captured frame, and the host's own.
#include <filesystem>

#include "tests/driver/image/image_test.h"

namespace kdtest::image {
namespace {

using Banks = ImageTest;

struct Expected {
  int bank;
  uint32_t offset;
  uint16_t stride;
  uint16_t size;
};

TEST_F(Banks, FixedViewsLookIntoTheCapturedFrame) {
  const Device device = OpenCaptured(kRgb32);
  // Both fields start at the buffer's start: a field's origin is not part of its space's address.
  const Expected views[] = {
      {0, 0, 4, 4},  {1, 0, 4, 4},  {6, 0, 2, 2},  {7, 0, 4, 4},  {8, 2, 4, 1},  {9, 1, 4, 1},
      {10, 0, 4, 1}, {11, 0, 4, 3}, {12, 0, 2, 2}, {13, 0, 2, 1}, {14, 1, 2, 1}, {15, 0, 1, 1},
      {18, 0, 2, 2}, {19, 0, 0, 0}, {20, 0, 0, 0}, {27, 0, 0, 0},
  };
  for (const auto& [bank, offset, stride, size] : views) {
    SCOPED_TRACE(bank);
    const BankAccess* access = CALL(device, GetBankDefPtr, bank);
    ASSERT_NE(access, nullptr) << device.TakeError();
    EXPECT_EQ(access->address, device.CaptureBuffer() + offset);
    EXPECT_EQ(access->linePitch, 4U * kWidth);
    EXPECT_EQ(access->pixelStride, stride);
    EXPECT_EQ(access->pixelSize, size);
  }
  // One record serves them all, and the last call wins.
  EXPECT_EQ(CALL(device, GetBankDefPtr, 8), CALL(device, GetBankDefPtr, 14));
  EXPECT_EQ(CALL(device, GetBankDefPtr, 14)->address, device.CaptureBuffer() + 1);
  EXPECT_EQ(device.TakeError(), kOk);
}

TEST_F(Banks, SpacesFollowTheColourMode) {
  const Device device = OpenCaptured(kGrey);
  for (const auto& [mode, bytes] : {std::pair{kGrey, 1}, {kRgb555, 2}, {kRgb32, 4}}) {
    ASSERT_EQ(device.Run("SELCOLORMODE " + std::to_string(mode)), kOk);
    ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
    const BankAccess* access = CALL(device, GetBankDefPtr, 0);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->linePitch, uint32_t(bytes * kWidth)) << mode;
    EXPECT_EQ(access->pixelStride, bytes) << mode;
    EXPECT_EQ(access->pixelSize, bytes) << mode;
  }
}

TEST_F(Banks, RefusalsNameTheBank) {
  const Device device = OpenCaptured(kGrey);
  const struct {
    uint16_t bank;
    Error error;
  } refusals[] = {
      {16, OutOfRange("GetBank(..,16!,..), space undefined")},  // no second plane in grey
      {29, OutOfRange("GetBank(..,29!,..), space undefined")},
      {30, OutOfRange("GetBank(..,30!,..), bank undefined")},
      {49, OutOfRange("GetBank(..,49!,..), bank undefined")},
      {50, Illegal("GetBankDefPtr(,50!)")},
      {0xFFFF, Illegal("GetBankDefPtr(,65535!)")},
  };
  for (const auto& [bank, error] : refusals) {
    EXPECT_EQ(CALL(device, GetBankDefPtr, bank), nullptr) << bank;
    EXPECT_EQ(device.TakeError(), error);
  }
  // The pixel commands take a signed bank.
  for (const auto& [line, error] :
       {std::pair{"READPIXEL -1 0 0", "GetBank(..,-1!,..), illegal area"},
        {"WRITEPIXEL 50 0 0 7", "GetBank(..,50!,..), illegal area"},
        {"READPIXEL 29 0 0", "GetBank(..,29!,..), space undefined"}}) {
    EXPECT_EQ(device.Run(line), OutOfRange(error));
  }
}

TEST_F(Banks, AHostBankIsRelativeToTheBufferOrTheDisplayOrAbsolute) {
  const Device device = OpenCaptured(kGrey);
  auto* display = static_cast<uint8_t*>(device->accessLinear[KD_ACCESS_DISPLAY]);
  ASSERT_NE(display, nullptr);
  const struct {
    int bank;
    std::string definition;
    BankAccess access;
  } definitions[] = {
      {30, "0x80000100 1280 2 2", {display + 256, 1280, 2, 2}},
      {31, "4096 1024 1 1", {device.CaptureBuffer() + 4096, 1024, 1, 1}},
      {49, "0x12345 64 4 3", {reinterpret_cast<uint8_t*>(0x12344), 64, 4, 3}},
  };
  for (const auto& [bank, definition, access] : definitions) {
    SCOPED_TRACE(definition);
    ASSERT_EQ(device.Run("DEFINEBANK " + std::to_string(bank) + " " + definition), kOk);
    const BankAccess* defined = CALL(device, GetBankDefPtr, bank);
    ASSERT_NE(defined, nullptr);
    EXPECT_EQ(defined->address, access.address);
    EXPECT_EQ(defined->linePitch, access.linePitch);
    EXPECT_EQ(defined->pixelStride, access.pixelStride);
    EXPECT_EQ(defined->pixelSize, access.pixelSize);
  }
  EXPECT_EQ(device.Run("READPIXEL 31 5 1"), kOk);
  EXPECT_EQ(device.Run("DEFINEBANK 31 0 1024 1 0"), kOk);
  EXPECT_EQ(CALL(device, GetBankDefPtr, 31), nullptr);
  EXPECT_EQ(device.TakeError(), OutOfRange("GetBank(..,31!,..), bank undefined"));
}

TEST_F(Banks, OnlyHostBanksCanBeDefined) {
  const Device device = OpenCaptured(kGrey);
  const BankAccess* result = CALL(device, GetBankDefPtr, 0);
  const BankAccess before = *result;
  for (const int bank : {0, 29, 50}) {
    EXPECT_EQ(device.Run("DEFINEBANK " + std::to_string(bank) + " 0x1001 64 1 1"),
              Illegal("DefineBank(," + std::to_string(bank) + "!,,)"));
  }
  EXPECT_EQ(result->address, before.address);
  EXPECT_EQ(result->pixelSize, before.pixelSize);
}

// Without its memory, a relative bank would point anywhere.
TEST_F(Banks, ARelativeBankNeedsItsMemory) {
  const Device device = Open({.boards = {{}}, .display = std::nullopt, .freeRunning = false});
  ASSERT_EQ(device.Run("DEFINEBANK 30 0x1001 64 1 1"), kOk);
  EXPECT_EQ(device.Run("DEFINEBANK 30 0x80000000 64 1 1"),
            (Error{33, "DefineBank - video buffer (capture/display) undefined"}));
  EXPECT_EQ(CALL(device, GetBankDefPtr, 30)->address, reinterpret_cast<uint8_t*>(0x1000));
}

// Until a field is programmed a space has no lines, so neither it nor a view into it is defined.
TEST_F(Banks, NoSpaceIsDefinedBeforeTheFirstField) {
  const Device device = Open(BoardType::Zeta);
  for (const int bank : {0, 1, 6, 7, 11, 15, 28}) {
    EXPECT_EQ(CALL(device, GetBankDefPtr, bank), nullptr) << bank;
    EXPECT_EQ(device.TakeError(),
              OutOfRange("GetBank(..," + std::to_string(bank) + "!,..), space undefined"));
  }
  EXPECT_EQ(device.Run("READPIXEL 0 5 7"), OutOfRange("GetBank(..,0!,..), space undefined"));
  EXPECT_EQ(device.Run("SAVEIMAGE 11 0 0 64 64 early.bmp 2"),
            OutOfRange("GetBank(..,11!,..), space undefined"));
  EXPECT_FALSE(std::filesystem::exists("early.bmp"));

  ASSERT_EQ(device.HandBack(), kOk);
  ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
  const BankAccess* access = CALL(device, GetBankDefPtr, 11);
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->linePitch, 4U * kWidth);
}

// Before INITBOARD there is no memory to be relative to.
TEST_F(Banks, ARelativeBankBeforeInitBoardIsAnError) {
  const Driver& driver = Start(BoardType::Zeta);
  const Device absolute = driver.Open({"DEFINEBANK 30 0x1001 64 1 1"});
  ASSERT_EQ(absolute.OpenResult(), 0);
  EXPECT_EQ(CALL(absolute, GetBankDefPtr, 30)->address, reinterpret_cast<uint8_t*>(0x1000));

  const Device relative = driver.Open({"DEFINEBANK 31 0 64 1 1"});
  EXPECT_EQ(relative.OpenResult(), 34);
  EXPECT_EQ(relative.TakeError(), (Error{34, "DefineBank - register base undefined"}));
}

}  // namespace
}  // namespace kdtest::image
