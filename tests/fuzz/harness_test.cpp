// Which lines of a fuzzer's text reach the driver: those that a host is not trusted with, and on
// the ZETA those that would load a wide table, are left out, and every other line stays as it is.
#include "tests/fuzz/harness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kdfuzz {
namespace {

using testing::ElementsAreArray;

struct Decision {
  const char* line;
  bool kept;
};

// An open board of the type, with a colour mode of its starts or the open's own.
Start OpenBoard(BoardType board, std::optional<uint16_t> colourMode = {}) {
  return {.board = board, .open = true, .colourMode = colourMode, .videoMode = {}};
}

std::string TextOf(std::span<const Decision> decisions) {
  std::string text;
  for (const Decision& decision : decisions) text += std::string(decision.line) + '\n';
  return text;
}

std::vector<std::string> KeptOf(std::span<const Decision> decisions) {
  std::vector<std::string> kept;
  for (const Decision& decision : decisions) {
    if (decision.kept) kept.emplace_back(decision.line);
  }
  return kept;
}

// What the host alone may do, on every board and in every stage.
constexpr Decision kHostsOwn[] = {
    {"", true},
    {"SELINPUT 1", true},
    {"DEFINEBANK 30 0 1024 1 1", true},
    {"DEFINEBANK 30 4096 1024 1 1", true},
    {"DEFINEBANK 30 1 1024 1 1", false},
    {"definebank 31 4097 1024 1 1", false},
    {"DEFINEB 30 3 1024 1 1", false},
    {"WRITEREGISTERWORD 4 5", false},
    {"writereg 4 5", false},
    {"WRITEREGISTERDWORD 4 5", false},
    {"CHIPWRITEDATA 1 2 3", false},
    {"READREGISTERWORD 4", true},
    {"GETDEVICEINFO 141 0 0", true},
    {"GETDEVICEINFO 142 0 0", false},
    {"GETDEVICEINFO 242 0 0", false},
    {"GETDEVICEINFO 243 0 0", true},
    {"getdev 244 0 0", false},
    {"GETDEVICEINFO 247", false},
    {"GETDEVICEINFO 248 0 0", false},
    {"GETDEVICEINFO 249 300 0", false},
    {"GETDEVICEINFO 250 0 0", true},
    {"SETFASTI2CDELAY 5", false},
    {"setfast", false},
    {"SETFASTI2CDELAYS 5", true},
    {"SAVEIMAGE 0 0 0 4 4 frame.raw 0", true},
    {"SAVEIMAGE 0 0 0 4 4 ..\\frame.raw 0", false},
    {"LOADIMAGE 0 0 0 4 4 \\frame.raw 1", false},
    {"LOADIMAGE 0 0 0 4 4 C:frame.raw 1", false},
    {"INTERPRETINI A.INI 0 ZETA", true},
    {"INTERPRETINI A.INI 0 a:b", false},
    // A comment ends the line before the interpreter reads it: here the name is "..".
    {"SAVEIMAGE 0 0 0 4 4 ../frame.raw 0", true},
    {"SELINPUT 1 ; WRITEREGISTERWORD 4 5", true},
    {"; WRITEREGISTERWORD 4 5", true},
    {"WRITEREGISTERWORD 4 5 ; the host's", false},
    // Not a command, and not a name the interpreter has.
    {"NOSUCHCOMMAND 1", true},
};

TEST(HostSafeLines, LeaveOutWhatTheHostIsTrustedWith) {
  const std::string text = TextOf(kHostsOwn);
  EXPECT_THAT(HostSafeLines(text, SIZE_MAX), ElementsAreArray(KeptOf(kHostsOwn)));
  for (const BoardType board : kAllBoards) {
    SCOPED_TRACE(static_cast<int>(board));
    EXPECT_THAT(LinesFor(OpenBoard(board), text), ElementsAreArray(KeptOf(kHostsOwn)));
  }
}

// A line ends at a line end or a zero byte, and a long one is judged in pieces of the length.
TEST(HostSafeLines, CutLinesAsTheDriverReadsThem) {
  using Lines = std::vector<std::string>;
  const std::string zero("SELINPUT 1\0WRITEREGISTERWORD 4 5\0\0SELINPUT 2", 44);
  EXPECT_THAT(HostSafeLines(zero, SIZE_MAX),
              ElementsAreArray(Lines{"SELINPUT 1", "", "SELINPUT 2"}));
  EXPECT_THAT(HostSafeLines("ab\ncdefg\n\nhi", 3),
              ElementsAreArray(Lines{"ab", "cde", "fg", "", "hi"}));
  EXPECT_THAT(HostSafeLines("SELINPUT 1WRITEREGISTERWORD 4 5", 10),
              ElementsAreArray(Lines{"SELINPUT 1", "TERWORD 4 ", "5"}));
  EXPECT_THAT(HostSafeLines("SELINPUT 1\r\nSELINPUT 2", SIZE_MAX),
              ElementsAreArray(Lines{"SELINPUT 1\r", "SELINPUT 2"}));
}

// On the ZETA the start decides which wide table is loaded; a line may change what a later one
// costs.
TEST(LinesFor, LeaveOutTheZetasWideTableLoads) {
  constexpr Decision kNoStartMode[] = {
      {"WRITELUTLIN 0", true},
      {"WRITELUTLIN 3", false},
      {"writelutlin 15", false},
      {"WRITELUTLININV 3", false},
      {"WRITELUTBIN 15 4", false},
      {"WRITELUTBININV 3 4", false},
      {"WRITELUTSTRETCH 15 0 255 0 255", false},
      {"WRITELUT332 3", false},
      {"WRITELUT332 4", true},
      {"WRITELUTEGACOL 3", true},
      {"SELCOLORMODE 0", true},
      {"SELCOLORMODE 7", false},
      {"SELCOLORMODE 10", false},
      {"SELCOLORMODE 15", false},
      {"SELCOLORMODE 17", true},
      {"SELCOLORMODE 8", true},
      {"SELCOLORMODE 11", false},
  };
  constexpr Decision kStartMode10[] = {
      {"SELCOLORMODE 10", true},
      {"SELCOLORMODE 7", true},
      {"SELCOLORMODE 11", true},
      {"SELCOLORMODE 15", false},
      {"SELCOLORMODE 17", true},
      {"SELCOLORMODE 7", true},
      {"WRITEREGISTERWORD 4 5", false},
      // Mode 8 loads tables of its own: the wide table is no longer the start's.
      {"SELCOLORMODE 8", true},
      {"SELCOLORMODE 10", false},
      {"SELCOLORMODE 0", true},
      {"SELCOLORMODE 7", false},
  };
  constexpr Decision kStartMode15[] = {
      {"SELCOLORMODE 15", true},
      {"SELCOLORMODE 10", false},
      {"SELCOLORMODE 8", true},
      {"SELCOLORMODE 15", false},
  };
  for (const BoardType board : {BoardType::Zeta, BoardType::ZetaNoMsvp}) {
    EXPECT_THAT(LinesFor(OpenBoard(board), TextOf(kNoStartMode)),
                ElementsAreArray(KeptOf(kNoStartMode)));
    EXPECT_THAT(LinesFor(OpenBoard(board, 10), TextOf(kStartMode10)),
                ElementsAreArray(KeptOf(kStartMode10)));
    EXPECT_THAT(LinesFor(OpenBoard(board, 15), TextOf(kStartMode15)),
                ElementsAreArray(KeptOf(kStartMode15)));
  }
  // The other boards load no such table.
  for (const BoardType board : {BoardType::Lx, BoardType::LxVs, BoardType::LxA, BoardType::Dx}) {
    for (const std::span<const Decision> decisions :
         {std::span<const Decision>(kNoStartMode), std::span<const Decision>(kStartMode10)}) {
      std::vector<std::string> all;
      for (const Decision& decision : decisions) {
        if (std::string_view(decision.line) != "WRITEREGISTERWORD 4 5")
          all.emplace_back(decision.line);
      }
      EXPECT_THAT(LinesFor(OpenBoard(board), TextOf(decisions)), ElementsAreArray(all));
    }
  }
}

}  // namespace
}  // namespace kdfuzz
