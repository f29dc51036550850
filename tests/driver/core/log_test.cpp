// The log devices, the header, the directives and indentation, written through the print function
// that GETDEVICEINFO hands to hosts.
#include <cstdio>
#include <regex>

#include "tests/driver/core/core_test.h"

#ifdef _WIN32
#include <io.h>
// The Windows runtime has these functions under names with an underscore. The macros come after
// the includes, so the headers themselves are not rewritten.
#define dup _dup
#define dup2 _dup2
#define fileno _fileno
#define close _close
#else
#include <unistd.h>
#endif

namespace kdtest {
namespace {

// The index at which GetDeviceInfo returns the address of the print function as a number.
constexpr int kLogFunction = 40;
const std::string kDashes = "\n" + std::string(66, '-') + "\n";

// Opens the board on the first call of Board() or Print() and keeps it for the rest of the test,
// together with the print function fetched from it.
class Log : public CoreTest {
 protected:
  const Device& Board() {
    if (!device_) {
      device_.emplace(Open(BoardType::Zeta));
      print_ = reinterpret_cast<KdPrintFunction>(
          static_cast<uintptr_t>(CALL(*device_, GetDeviceInfo, kLogFunction, 0, 0)));
    }
    return *device_;
  }
  KdPrintFunction Print() {
    // Opens the board if need be; before that, print_ is still null.
    Board();
    return print_;
  }

  // Lands the model's clock on a whole millisecond, `milliseconds` on.
  static void Advance(kdsim::Nanoseconds milliseconds) {
    // At 7.4 ms, Advance(3) steps 3 - 0.4 = 2.6 ms and lands on 10 ms. The argument must be at
    // least 1, as 0 would step backwards from a time between two milliseconds.
    kdsim::Step(milliseconds * kdsim::kMillisecond - kdsim::Now() % kdsim::kMillisecond);
  }

  void TearDown() override {
    // The members outlive TearDown(), so the handle has to be closed by hand before the base class
    // finishes.
    device_.reset();
    CoreTest::TearDown();
  }

 private:
  std::optional<Device> device_;
  KdPrintFunction print_ = nullptr;
};

// What the driver writes to the standard output while `action` runs.
std::string StandardOutput(const std::function<void()>& action) {
  std::fflush(stdout);
  // Keeps a copy of descriptor 1, which is then pointed at the file and later put back.
  const int saved = dup(1);
  FILE* file = std::fopen("STDOUT.TXT", "w");
  dup2(fileno(file), 1);
  action();
  // Must come before descriptor 1 is restored, or text still in the buffer would go to the real
  // output.
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::fclose(file);
  return ReadText("STDOUT.TXT");
}

std::string WithoutHeader(const std::string& text) {
  // The search starts behind the dashes because they contain line ends too. Text without a header
  // comes back unchanged.
  const size_t end = text.find('\n', kDashes.size());
  return text.starts_with(kDashes) && end != std::string::npos ? text.substr(end + 1) : text;
}

TEST_F(Log, AFileBeginsWithAHeaderThatNamesItsDevice) {
  const Device& device = Board();
  // The name is given in lower case, but both the file and its header have it in upper case.
  EXPECT_EQ(device.Run("SETLOGDEVICE first.log"), kOk);
  Print()("a line\n");
  const std::string text = ReadText("FIRST.LOG");
  ASSERT_TRUE(text.starts_with(kDashes)) << text;
  const std::regex header(
      "Filename: FIRST\\.LOG created at \\d\\d:\\d\\d:\\d\\d \\d\\d/\\d\\d/\\d\\d by .+\n");
  const std::string second =
      text.substr(kDashes.size(), text.find('\n', kDashes.size()) + 1 - kDashes.size());
  EXPECT_TRUE(std::regex_match(second, header)) << second;
  EXPECT_EQ(WithoutHeader(text), "a line\n");

  // Switching the device closes the file, and NULL writes nothing at all.
  EXPECT_EQ(device.Run("SETLOGDEVICE NULL"), kOk);
  Print()("lost\n");
  EXPECT_EQ(WithoutHeader(ReadText("FIRST.LOG")), "a line\n");
  EXPECT_FALSE(std::filesystem::exists("NULL"));
}

TEST_F(Log, TimeStampsCountMillisecondsSinceTheFirstAndThePreviousLine) {
  ASSERT_EQ(Board().Run("SETLOGDEVICE TIME.LOG"), kOk);
  const KdPrintFunction print = Print();
  // The clock moves before the first line, yet that line is stamped 0:0, so counting starts with
  // the line and not with the device.
  Advance(3);
  print("$time %s\n", 1, "on");
  Advance(5);
  print("a\n");
  Advance(7);
  // Lines that begin with a blank or a tab get no stamp and do not count as the previous line: "b"
  // at 12 ms shows 7, the time since "a" at 5 ms.
  print(" continued\n");
  print("\tcontinued\n");
  print("b %d\n", 12);
  Advance(1000);
  print("c\n");
  print("$TIME\n", 0);
  print("d\n");
  // As wide as a stamp: brace, 6 digits, colon, 4 digits, brace and blank make 14.
  const std::string noStamp(14, ' ');
  EXPECT_EQ(WithoutHeader(ReadText("TIME.LOG")),
            "{     0:   0} $time on\n"
            "{     5:   5} a\n" +
                noStamp + " continued\n" + noStamp +
                "\tcontinued\n"
                "{    12:   7} b 12\n"
                "{  1012:1000} c\n"
                "$TIME\n"
                "d\n");
}

// "$time" with 0 turns flushing on: the file is closed between lines, and a host may move it.
TEST_F(Log, WithFlushingEachLineOpensTheFileAgain) {
  ASSERT_EQ(Board().Run("SETLOGDEVICE FLUSH.LOG"), kOk);
  const KdPrintFunction print = Print();
  for (const char* directive : {"$flush\n", "$time\n"}) {
    // Flushing is turned on by 1 after "$flush" but by 0 after "$time".
    print(directive, directive[1] == 'f' ? 1 : 0);
    print("one\n");
    std::filesystem::rename("FLUSH.LOG", "OLD.LOG");
    print("two\n");
    // The file opened again gets no second header, just the line.
    EXPECT_EQ(ReadText("FLUSH.LOG"), "two\n") << directive;
    EXPECT_TRUE(ReadText("OLD.LOG").ends_with(std::string(directive) + "one\n")) << directive;
    std::filesystem::remove("OLD.LOG");
    print("$flush\n", 0);
  }
}

TEST_F(Log, IndentationFollowsPlusAndMinusWithinItsLimits) {
  ASSERT_EQ(Board().Run("SETLOGDEVICE INDENT.LOG"), kOk);
  const KdPrintFunction print = Print();
  // A '+' line is written first and then indents what follows by two. A '-' line moves back before
  // it is written, and at 0 it stays there.
  for (const char* line : {"+ open\n", "inside\n", "+ deeper\n", "deepest\n", "- out\n",
                           "- out again\n", "- never below 0\n", "flat\n"}) {
    print(line);
  }
  EXPECT_EQ(WithoutHeader(ReadText("INDENT.LOG")),
            "+ open\n  inside\n  + deeper\n    deepest\n  - out\n- out again\n- never below 0\n"
            "flat\n");

  ASSERT_EQ(Board().Run("SETLOGDEVICE DEEP.LOG"), kOk);
  // 60 steps of two would give 120 blanks, but the indentation stops at 100.
  for (int i = 0; i < 60; ++i) print("+\n");
  print("x\n");
  for (int i = 0; i < 60; ++i) print("-\n");
  print("y\n");
  const std::string text = WithoutHeader(ReadText("DEEP.LOG"));
  EXPECT_NE(text.find("\n" + std::string(100, ' ') + "x\n"), std::string::npos);
  EXPECT_EQ(text.find(std::string(101, ' ')), std::string::npos);
  EXPECT_TRUE(text.ends_with("\n-\ny\n"));
}

// Both screens write every line to the standard output once, "$dup" or not.
TEST_F(Log, TheScreensWriteEachLineOnce) {
  const Device& device = Board();
  // Fetched before the capture starts, so that output from opening the board stays out of the
  // text.
  const KdPrintFunction print = Print();
  for (const char* screen : {"SCREEN", "TWSCREEN"}) {
    const std::string text = StandardOutput([&] {
      EXPECT_EQ(device.Run(std::string("SETLOGDEVICE ") + screen), kOk);
      print("one\n");
      print("$dup\n", 1);
      print("two\n");
      print("$dup\n", 0);
    });
    EXPECT_TRUE(text.starts_with(kDashes + "Filename: " + screen + " created at ")) << text;
    EXPECT_EQ(WithoutHeader(text), "one\n$dup\ntwo\n$dup\n") << screen;
  }
  // With a file as the device, "$dup" sends the lines to the standard output as well, including
  // the directive itself.
  const std::string text = StandardOutput([&] {
    EXPECT_EQ(device.Run("SETLOGDEVICE BOTH.LOG"), kOk);
    print("$dup\n", 1);
    print("three\n");
    print("$sync\n", 1);
  });
  EXPECT_EQ(WithoutHeader(text), "$dup\nthree\n$sync\n");
  EXPECT_EQ(WithoutHeader(ReadText("BOTH.LOG")), "$dup\nthree\n$sync\n");
}

}  // namespace
}  // namespace kdtest
