// What hosts see only in pieces: the whole error table, and the result text of every format.
#include <gmock/gmock.h>

#include <cstring>

#include "driver/framework/base/errors.h"
#include "driver/framework/commands/result_format.h"

namespace kd {
namespace {

// An expected row of the error table. The code is a plain int, compared with the driver's value
// after a cast.
struct TableEntry {
  int code;
  const char* text;
};

// By index.
constexpr TableEntry kErrorTable[] = {
    {0, "ok"},
    {0, "*** not ok ***"},
    {1, "out of memory"},
    {33, "VXD buffer request call failed"},
    {33, "misaligned capture buffer"},
    {33, "capture buffer empty"},
    {33, "video buffer (capture/display) undefined"},
    {33, "capture buffer undefined"},
    {33, "capture buffer not found"},
    {33, "image buffer too small"},
    {20, "illegal video format"},
    {15, "can't find PCI display board"},
    {15, "PCI device not found"},
    {34, "no PCI bios detected"},
    {34, "no PCI-IRQ reserved"},
    {34, "register base undefined"},
    {34, "PCI word read error"},
    {34, "PCI word write error"},
    {34, "ill vreg type"},
    {34, "ill vreg index"},
    {34, "ill vreg index"},
    {34, "capture timeout"},
    {34, "dma fifo overrun"},
    {34, "dma address overrun"},
    {20, "illegal run mode"},
    {20, "illegal color index"},
    {20, "illegal video input"},
    {20, "illegal video standard"},
    {20, "illegal video signal type"},
    {20, "illegal dac value"},
    {20, "illegal dac number"},
    {20, "capture window too big"},
    {20, "overlay window too big"},
    {20, "no field selected"},
    {20, "illegal display format, no overlay possible"},
    {20, "illegal color value"},
    {20, "illegal output field mode"},
    {20, "illegal lut mode"},
    {20, "illegal vertical filter mode"},
    {20, "illegal horizontal mode"},
    {20, "illegal filter parameter selection"},
    {20, "illegal vertical noise reduction mode"},
    {34, "irq not hooked"},
    {34, "overlay active"},
    {34, "overlay not active"},
    {15, "DMSD not found"},
    {51, "no i2c write acknowledge"},
    {51, "no i2c read address acknowledge"},
    {51, "no i2c read data acknowledge"},
    {51, "i2c read sub address not zero"},
    {51, "i2c write timeout"},
    {51, "i2c read timeout"},
    {51, "ill i2c shadow address"},
    {34, "error %u undefined"},
};

// Works on a handle that is built by hand, without a driver or a board. The error functions write
// through errorText, so SetUp() points it at the fixture's own buffer before each test.
class Errors : public ::testing::Test {
 protected:
  void SetUp() override {
    handle.errorText = text;
    handle.errorCode = 0;
  }

  char text[KD_ERROR_TEXT_SIZE] = {};
  DeviceHandle handle{};
};

TEST_F(Errors, EachIndexHasItsCodeAndText) {
  // The loop runs past the end of the table on purpose. The last row has index 53, and 54 to 59
  // have to give that same row instead of reading behind the array.
  for (int index = 0; index < 60; ++index) {
    const TableEntry& wanted = kErrorTable[std::min<int>(index, std::size(kErrorTable) - 1)];
    const ErrorTableEntry& entry = GetErrorTableEntry(Status{index});
    EXPECT_EQ(static_cast<int>(entry.code), wanted.code) << index;
    EXPECT_STREQ(entry.text, wanted.text) << index;
  }
}

TEST_F(Errors, ATableErrorNamesItsContextAndTheFirstOneStays) {
  // A success is recorded too, and leaves the handle free of errors.
  SetTableError(handle, Status::Ok, "Op(%d)", 7);
  // Code 0 is what marks the handle as free, so the text of a success does not keep the next error
  // out.
  EXPECT_EQ(handle.errorCode, 0);
  EXPECT_STREQ(text, "Op(7) - ok");
  // Status 99 is not in the table and gets its last row. The %u stays in the text as it is,
  // because a table text is inserted and not used as a format.
  SetTableError(handle, Status{99}, "Op(%d)", 7);
  EXPECT_EQ(handle.errorCode, 34);
  EXPECT_STREQ(text, "Op(7) - error %u undefined");
  // Neither call may change code or text while the first error is on the handle, no matter which
  // of the functions set it.
  SetTableError(handle, Status::OutOfMemory, "Other");
  SetErrorFmt(handle, ErrorCode::IllegalArgument, "later");
  EXPECT_EQ(handle.errorCode, 34);
  EXPECT_STREQ(text, "Op(7) - error %u undefined");

  // Clearing is what makes room for another error. Without it the next call would leave the old
  // one in place.
  ClearError(handle);
  // The context alone is longer than the text may become. It is cut at 255 characters, and the
  // text of the table no longer fits behind it.
  SetTableError(handle, Status::NoWriteAcknowledge, "%s", std::string(300, 'c').c_str());
  EXPECT_EQ(handle.errorCode, 51);
  EXPECT_EQ(std::strlen(text), 255U);

  ClearError(handle);
  SetErrorIfNone(handle, ErrorCode::OsModule, "whole");
  EXPECT_EQ(handle.errorCode, 0x80FA);
  // A handle may have no text buffer. Clearing and setting an error have to work all the same, and
  // the code is still recorded.
  handle.errorText = nullptr;
  ClearError(handle);
  SetErrorFmt(handle, ErrorCode::KernelNotRunning, "%s", "no text to keep it in");
  EXPECT_EQ(handle.errorCode, 0x40FB);
}

// One row: a format, the handler's result it is applied to, and the text expected from both.
struct Formatted {
  const char* format;
  HandlerResult result;
  std::string text;
};

// A result without a double is a word. Real() leaves the word at 0 and fills the optional, which
// tells the formatter which of the two to use.
HandlerResult Word(uint32_t word) { return {word, std::nullopt}; }
HandlerResult Real(double real) { return {0, real}; }

std::string Format(const char* format, const HandlerResult& result) {
  char text[KD_LINE_SIZE];
  // The buffer begins full of '#', so characters the formatter did not write would show up in the
  // comparison.
  std::memset(text, '#', sizeof text);
  FormatResult(text, format, result);
  EXPECT_EQ(std::strlen(text), std::string(text).size());
  return text;
}

// The format's first telling letter says how much of the result it shows. A format that is not
// one plain conversion of a suitable kind gives way to the default.
TEST(ResultText, EachFormatShowsWhatItsTypeSays) {
  // The address goes through a 32-bit word and back to a pointer inside the formatter, so the text
  // has to be still there when the rows are run.
  static const char kText[] = "a text";
  const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kText));
  // Without an l only the low 16 bits count: 0x12345 shows as 0x2345, or 9029 in decimal, while
  // %ld shows 74565. The default is "0x%04x" on the low half, so 0x10007 becomes 0x0007. It
  // replaces %s for a word that is no readable address, as well as %n, several conversions, a
  // star, positional arguments and the width 1000.
  const Formatted cases[] = {
      {"0x%04x", Word(0x12345), "0x2345"},
      {"%d", Word(0x12345), "9029"},
      {"%ld", Word(0x12345), "74565"},
      {"%c", Word(0x141), "A"},
      {"Gain=%d", Word(0x12345), "Gain=74565"},
      {"100%% %u", Word(5), "100% 5"},
      {"%6.2f", Real(14.75), " 14.75"},
      {"%f", Word(3), "3.000000"},
      {"%d", Real(14.75), "14"},
      {"%s", Word(address), "a text"},
      {"[%-8s]", Word(address), "[a text  ]"},
      {"%s", Word(0x1234), "0x1234"},
      {"%s", Real(2.5), "0x0002"},
      {"%n", Word(0x10007), "0x0007"},
      {"%s%n", Word(0x2A), "0x002a"},
      {"%d %d", Word(7), "0x0007"},
      {"%*d", Word(7), "0x0007"},
      {"%1$d", Word(7), "0x0007"},
      {"%hn", Word(7), "0x0007"},
      {"%lld", Word(7), "0x0007"},
      {"%1000d", Word(7), "0x0007"},
  };
  for (const auto& [format, result, text] : cases) {
    EXPECT_EQ(Format(format, result), text) << format;
  }
  // Width 999 is still accepted. The 7 would come after 998 blanks, so the 255 characters that fit
  // are all blank.
  EXPECT_EQ(Format("%999d", Word(7)), std::string(255, ' ')) << "cut to the buffer";
}

}  // namespace
}  // namespace kd
