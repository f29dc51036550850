// Colour modes, look-up tables and the colour-space switch.
#include "tests/driver/zeta/zeta_test.h"

namespace kdtest {
namespace {

using namespace ::testing;
using kdsim::Rgb;
using ZetaColour = ZetaTest;

// Bits 2 and 3 of the first LCA 1 register. The tests see 1 there after mode 7, which converts to
// 16-bit pixels, and 0 after mode 8.
int ColourSpaceBits() { return kdsim::Inspect().lca[1][0] >> 2 & 3; }
// Bits 3 and 4 of port 50: 0x20, which SELINPUTLUT 0 leaves there, reads as 0, and 0xA8 reads as
// 1, the path through the tables.
int TablePath() { return kdsim::Inspect().port50 >> 3 & 3; }

// Takes the difference of the running count, so that the tables loaded by the open or by earlier
// lines do not count.
uint32_t TableWrites(const Device& device, const char* line) {
  const uint32_t before = Counters().tableWrites;
  Do(device, line);
  return Counters().tableWrites - before;
}

// Green keeps five bits, like red and blue, and sits at bits 6 to 10, so bit 5 of the pixel stays
// 0.
uint32_t As565(Rgb c, int /*x*/) {
  return (c.red >> 3) * 2048 + (c.green >> 3) * 64 + (c.blue >> 3);
}

// Takes a new picture first, so a change of mode or table made just before shows in the buffer
// that is compared.
AssertionResult Snaps(const Device& device, int bytesPerPixel, const Encode& encode) {
  Do(device, "SINGLESNAP 1");
  return ShowsPicture({device.CaptureBuffer(), bytesPerPixel}, encode);
}

// The steps build on each other: what one line writes into the tables is still there for the
// pictures after it.
TEST_F(ZetaColour, TablesActOnThePicture) {
  const Device device = OpenZeta();
  // The open has loaded the tables of the default mode, and grey did not need others.
  EXPECT_EQ(TableWrites(device, "SELCOLORMODE 8"), 0U);
  EXPECT_TRUE(Snaps(device, 4, AsRgb32));

  // Inverting table 0 flips the red byte alone. Table 2 adds the blue byte to it, so the second
  // mask is 0xFF00FF and not 0x0000FF.
  Do(device, "WRITELUTLININV 0");
  EXPECT_TRUE(Snaps(device, 4, [](Rgb c, int) { return kdsim::Rgb32(c) ^ 0xFF0000; }));
  Do(device, "WRITELUTLININV 2");
  EXPECT_TRUE(Snaps(device, 4, [](Rgb c, int) { return kdsim::Rgb32(c) ^ 0xFF00FF; }));
  // Grey comes out inverted, so it passes through a table that was inverted above and the change
  // of mode has not reloaded it.
  Do(device, "SELCOLORMODE 0");
  EXPECT_TRUE(Snaps(device, 1, [](Rgb c, int) { return 255 - kdsim::Grey(c); }));

  // Mode 17 goes round the tables, so their inversion does not show. The return to mode 8 writes
  // no entry; the path alone tells that the tables are in use again.
  Do(device, "SELCOLORMODE 17");
  EXPECT_TRUE(Snaps(device, 4, AsRgb32));
  EXPECT_EQ(TableWrites(device, "SELCOLORMODE 8"), 0U);
  EXPECT_EQ(TablePath(), 1);
}

// The wide table has 0x8000 entries, one for each 5-5-5 colour. Each is written as a low and a
// high byte, which makes 0x10000 writes.
TEST_F(ZetaColour, ConvertedModesLoadTheWideTableOnce) {
  const Device device = OpenZeta();
  EXPECT_EQ(TableWrites(device, "SELCOLORMODE 7"), 0x10000U);
  EXPECT_EQ(ColourSpaceBits(), 1);
  EXPECT_TRUE(Snaps(device, 2, AsRgb555));
  for (const char* line : {"SELCOLORMODE 10", "SELCOLORMODE 11"}) {
    // Takes the table out of the path, so that the 1 expected below must come from the mode
    // itself. Modes 10 and 11 find the table of mode 7 loaded and write nothing.
    Do(device, "SELINPUTLUT 0");
    EXPECT_EQ(TableWrites(device, line), 0U);
    EXPECT_EQ(TablePath(), 1);
  }

  EXPECT_EQ(TableWrites(device, "SELCOLORMODE 15"), 0x10000U);
  // The last entry is 5-5-5 white: 31 * 2048 + 31 * 64 + 31 = 0xFFDF.
  EXPECT_EQ(device->block->luts[15].values[0x7FFF], 0xFFDF);
  EXPECT_TRUE(Snaps(device, 2, As565));

  // The wide table has overwritten the three byte tables, so mode 8 must load them all again, and
  // it also switches the conversion off.
  EXPECT_EQ(TableWrites(device, "SELCOLORMODE 8"), 3 * 256U);
  EXPECT_EQ(ColourSpaceBits(), 0);
  EXPECT_TRUE(Snaps(device, 4, AsRgb32));
}

TEST_F(ZetaColour, EachModeHasItsFormatOrIsRefused) {
  const Device device = Open({.boards = {{}}, .display = {}, .freeRunning = false});
  ASSERT_EQ(device.HandBack(), kOk);
  // 16-bit pixels need the colour-space conversion, which these modes leave as they find it.
  for (const int mode : {18, 25}) {
    CALL(device, SelColorMode, mode);
    EXPECT_EQ(device.Run("SINGLESNAP 1"),
              Illegal("Snap(1,0)sc - colour format 0! not possible on this board"));
  }
  // Both refusals came before the board was started, not after a picture in a wrong format.
  EXPECT_EQ(Counters().fieldsCaptured, 0U);

  for (const auto& [mode, bytes] : {std::pair{9, 1}, {13, 2}, {14, 1}, {0x2001, 4}}) {
    CALL(device, SelColorMode, mode);
    Do(device, "SINGLESNAP 1");
    EXPECT_EQ(CALL(device, GetBankDefPtr, 0)->pixelSize, bytes) << mode;
    // Mode 14 spreads the colours over several banks of one byte per pixel. In the other modes
    // there is no bank 2 to ask for.
    const bool planar = CALL(device, GetBankDefPtr, 2) != nullptr;
    EXPECT_EQ(planar, mode == 14);
    // Drops an error that the question about bank 2 may have left, so that it cannot show up in a
    // later check.
    device.TakeError();
  }
  // The call returns the previous mode. That is 14 and not 0x2001, which came last: a raw format
  // does not replace the mode that is reported.
  EXPECT_EQ(CALL(device, SelColorMode, 0xC000), 14);

  // A mode without a format raises an error and still changes the answer to the query: 12 comes
  // back as 12, while 26 and 0x2063 come back as 16.
  for (const int mode : {1, 6, 12, 16, 26, 0x2063}) {
    CALL(device, SelColorMode, mode);
    EXPECT_EQ(device.TakeError(), (Error{0x4014, "SelColorMode(" + std::to_string(mode) + "!)"}));
    EXPECT_EQ(CALL(device, SelColorMode, KD_QUERY), std::min(mode, 16));
  }
  EXPECT_EQ(device.Run("SELCOLORMODE 0x8000"),
            (Error{33, "SelColorMode(0) - video buffer (capture/display) undefined"}));
  EXPECT_TRUE(Snaps(device, 4, AsRgb32));
}

// Without INITBOARD the open ends with error 33, because the mode finds no video buffer. The query
// still returns 0 and not the default of 8, so the choice was kept. With INITBOARD after it, the
// same line raises no error.
TEST_F(ZetaColour, AModeBeforeInitBoardIsKeptWithoutAProgram) {
  const Device refused = Start(BoardType::Zeta).Open({"SELCOLORMODE 0"});
  EXPECT_EQ(refused.OpenResult(), 33);
  EXPECT_EQ(refused.TakeError(),
            (Error{33, "SelColorMode(0) - video buffer (capture/display) undefined"}));
  EXPECT_EQ(CALL(refused, SelColorMode, KD_QUERY), 0);

  const Device device = TheDriver().Open({"SELCOLORMODE 0", "INITBOARD"});
  EXPECT_EQ(device.TakeError(), kOk);
  EXPECT_EQ(CALL(device, SelColorMode, KD_QUERY), 0);
}

// The picture of a mode, from the model's own functions.
struct ModePicture {
  int bytesPerPixel;
  Encode encode;
};

// Knows the modes 0, 7, 8, 15 and 17. Another mode would fall through to 32-bit colour, so a new
// mode in the tests below may need its own branch here.
ModePicture PictureOf(int mode) {
  if (mode == 0) return {1, AsGrey};
  if (mode == 7) return {2, AsRgb555};
  if (mode == 15) return {2, As565};
  return {4, AsRgb32};  // 8 and 17
}

// The mode may come from the default, from a line that the open runs, or from a line after the
// open, also one that repeats the mode in force. The driver's report, the bank's pixel size and
// the picture must agree in each case.
TEST_F(ZetaColour, TheBoardCapturesInTheModeThatItReportsWhereverTheModeWasChosen) {
  struct Path {
    std::vector<std::string> section;
    // Null when nothing is run after the open.
    const char* after;
    int mode;
  };
  const Path paths[] = {
      {{}, nullptr, 8},
      {{}, "SELCOLORMODE 8", 8},
      {{"SELCOLORMODE 7", "INITBOARD"}, nullptr, 7},
      {{"SELCOLORMODE 7", "INITBOARD"}, "SELCOLORMODE 7", 7},
      {{"SELCOLORMODE 15", "INITBOARD"}, nullptr, 15},
      {{"SELCOLORMODE 17", "INITBOARD"}, nullptr, 17},
      {{"SELCOLORMODE 0", "INITBOARD"}, nullptr, 0},
      {{"SELCOLORMODE 0", "INITBOARD"}, "SELCOLORMODE 15", 15},
  };
  for (const Path& path : paths) {
    // The short form of the conditional puts an empty text in place of a null pointer, from which
    // no string may be built.
    const std::string name = ::testing::PrintToString(path.section) + " " + (path.after ?: "");
    const Device device = Open(BoardType::Zeta, path.section);
    if (path.after) Do(device, path.after);
    ASSERT_EQ(device.HandBack(), kOk) << name;
    Do(device, "SINGLESNAP 1");

    const int mode = CALL(device, SelColorMode, KD_QUERY);
    EXPECT_EQ(mode, path.mode) << name;
    const ModePicture picture = PictureOf(mode);
    EXPECT_EQ(CALL(device, GetBankDefPtr, 0)->pixelSize, picture.bytesPerPixel) << name;
    EXPECT_TRUE(ShowsPicture({device.CaptureBuffer(), picture.bytesPerPixel}, picture.encode))
        << name;
    if (mode == 8) {  // linear tables leave the picture as it is, so only the board shows them
      EXPECT_EQ(TablePath(), 1) << name;
      for (const int channel : {0, 1, 2}) EXPECT_EQ(kdsim::LookUpTable(0, channel)[200], 200);
    }
  }
}

// Each open loads the board's LCAs, which empties their tables: what another board, or an earlier
// open of the same one, loaded says nothing about them.
TEST_F(ZetaColour, EachOpenLoadsTheTablesOfItsMode) {
  Start({.boards = {{.type = BoardType::Zeta}, {.type = BoardType::Zeta}}, .freeRunning = false});
  // The device closes at the end of each call, so every call is a new open. A failed ASSERT leaves
  // the lambda alone, and the remaining combinations still run.
  const auto snapOn = [&](int board, int mode) {
    SCOPED_TRACE(::testing::Message() << "board " << board << ", colour mode " << mode);
    const Device device = TheDriver().Open(
        {"SELBOARD " + std::to_string(board), "SELCOLORMODE " + std::to_string(mode), "INITBOARD"});
    ASSERT_EQ(device.TakeError(), kOk);
    ASSERT_EQ(device.HandBack(), kOk);
    Do(device, "SINGLESNAP 1");
    const ModePicture picture = PictureOf(mode);
    EXPECT_TRUE(ShowsPicture(
        {.pixels = device.CaptureBuffer(), .bytesPerPixel = picture.bytesPerPixel, .board = board},
        picture.encode));
    if (mode == 8) {  // linear tables leave the picture as it is
      for (const int channel : {0, 1, 2}) EXPECT_EQ(kdsim::LookUpTable(board, channel)[200], 200);
    }
  };
  // The second open of board 0 fails if the driver takes the tables of the first for still loaded.
  // Board 1 fails if it takes those of board 0 for its own.
  for (const int mode : {7, 8}) {
    snapOn(0, mode);
    snapOn(0, mode);
    snapOn(1, mode);
  }
}

// The open returns 20, which is 0x14, while the error to be taken is 0x4014: the same number with
// bit 0x4000 added. The mode stays selected although it has no format.
TEST_F(ZetaColour, AModeWithoutAFormatChosenAheadIsReportedByTheOpen) {
  const Device device = Start(BoardType::Zeta).Open({"SELCOLORMODE 3", "INITBOARD"});
  EXPECT_EQ(device.OpenResult(), 20);
  EXPECT_EQ(device.TakeError(), (Error{0x4014, "SelColorMode(3!)"}));
  EXPECT_EQ(CALL(device, SelColorMode, KD_QUERY), 3);
}

// Formats 0 and 6 share one mode word. What arrives follows the colour space of LCA 1 alone, not
// the window that the driver armed, or a wrong format would pass unseen. The conversion is switched
// off behind the driver's back, which would refuse a 16-bit window without it.
TEST_F(ZetaColour, TheColourSpaceAloneDecidesBytesOrWords) {
  // Each case pairs a window with the pixel size that it was not made for. The size and encoding
  // given here are those of the pixels that really arrive.
  const struct {
    const char* window;
    const char* colourSpace;
    int bytesPerPixel;
    Encode encode;
  } cases[] = {
      {"SELCOLORMODE 0x2000", "CHIPWRITEDATA 6 0 12 2 1 0", 1, AsGrey},
      {"SELCOLORMODE 0x2006", "CHIPWRITEDATA 6 0 12 2 1 1", 2, AsRgb555},
  };
  for (const auto& [window, colourSpace, bytesPerPixel, encode] : cases) {
    SCOPED_TRACE(window);
    const Device device = OpenZeta();
    // The order matters: mode 7 switches the conversion on, the table then leaves the path, and
    // the raw format arms its window. The chip write has to come last, or the driver would see the
    // changed colour space.
    Do(device, "SELCOLORMODE 7");
    Do(device, "SELINPUTLUT 0");
    Do(device, window);
    Do(device, colourSpace);
    const bool words = bytesPerPixel == 2;
    const Error overrun{34, "SingleSnap() - dma address overrun"};
    // Words need twice the room of the byte window and run over its end, so the snap fails. Bytes
    // fit into the window made for words, so that snap succeeds.
    EXPECT_EQ(device.Run("SINGLESNAP 1"), words ? overrun : kOk);

    const kdsim::CapturedField field = kdsim::CapturedFields().back();
    EXPECT_EQ(field.cut, words);
    // Reads one line straight from the field's place in memory. The rows of the buffer are laid
    // out for the window's pixel size, not for the size that arrived.
    const uint8_t* line = kdsim::Memory(field.address, 768 * bytesPerPixel);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(ShowsField({line, bytesPerPixel, 1, 768, 1}, field, encode));
  }
}

TEST_F(ZetaColour, EntriesTravelToAndFromTheirChannels) {
  const Device device = OpenZeta();
  const uint16_t values[] = {0x1234, 0x56F8};
  // The low bytes of both entries go first, then the high bytes. Register 2 takes the upper part
  // of the index, and register 6 the lower part together with the data: 255 is sent as 0000 and
  // FF34, 256 as 0001 and 00F8.
  EXPECT_EQ(Writes([&] { CALL(device, WriteLUTEntries, 15, 255, 2, values); }),
            "00:0000 00:0008 00:0008 02:0000 06:FF34 02:0001 06:00F8 00:0000 "
            "00:0020 00:0028 00:0028 02:0000 06:FF12 02:0001 06:0056 00:0020 ");
  // The third element lies beyond the count of two and must keep its 0xEEEE.
  uint16_t read[3] = {0xEEEE, 0xEEEE, 0xEEEE};
  CALL(device, ReadLUTEntries, 15, 255, 2, read);
  EXPECT_THAT(read, ElementsAre(0x1234, 0x56F8, 0xEEEE));

  // Tables 0 and 2 change places on the board, as channels 2 and 0. The indices 254 and 0x7FFE
  // make the second value land in the last entry.
  for (const auto& [lut, channel, index] :
       {std::tuple{0, 2, 10}, {1, 1, 20}, {2, 0, 254}, {3, 3, 0x7FFE}}) {
    CALL(device, WriteLUTEntries, lut, index, 2, values);
    // The board keeps the low byte, 0xF8, while the driver's block keeps the whole 0x56F8. Reading
    // back returns the board's bytes.
    EXPECT_EQ(kdsim::LookUpTable(0, channel)[index + 1], 0xF8);
    EXPECT_EQ(device->block->luts[lut].values[index + 1], 0x56F8);
    CALL(device, ReadLUTEntries, lut, index, 2, read);
    EXPECT_THAT(read, ElementsAre(0x34, 0xF8, 0xEEEE));
    EXPECT_EQ(ColourSpaceBits(), 0);
  }
  EXPECT_EQ(device.TakeError(), kOk);

  // Taken before five calls that must not reach the board: an unknown table and two empty counts,
  // which pass without an error, and two calls that are refused.
  const uint32_t transfers = Counters().transfers;
  CALL(device, WriteLUTEntries, 7, 0, 2, values);
  CALL(device, WriteLUTEntries, 0, 0, 0, values);
  CALL(device, ReadLUTEntries, 0, 0, 0, read);
  EXPECT_EQ(device.TakeError(), kOk);
  // Entries 255 and 256 are asked for, but the table ends at 255.
  CALL(device, WriteLUTEntries, 0, 255, 2, values);
  EXPECT_EQ(device.TakeError(), Illegal("WriteLUTEntries(,#0,255,2!,..)"));
  CALL(device, ReadLUTEntries, 14, 0, 2, read);
  EXPECT_EQ(device.TakeError(), Illegal("LUT $e"));
  EXPECT_EQ(Counters().transfers, transfers);
}

// In mode 2 a table access no longer switches the conversion off: the bits set by hand survive
// WRITELUTLIN. Mode 0 ends the override and clears them.
TEST_F(ZetaColour, AnOverrideLeavesTheColourSpaceToTheHost) {
  const Device device = OpenZeta();
  EXPECT_EQ(CALL(device, SelCSCMode, 2), 0);
  // The value 1 shifted up by 2 gives the 4 that is written.
  EXPECT_EQ(Writes(device, "SetCSCReg 0 12 2 1"), "00:0004 ");
  EXPECT_EQ(TableWrites(device, "WRITELUTLIN 0"), 256U);
  EXPECT_EQ(ColourSpaceBits(), 1);

  EXPECT_EQ(CALL(device, SelCSCMode, KD_QUERY), 2);
  EXPECT_EQ(CALL(device, SelCSCMode, 0), 2);
  EXPECT_EQ(ColourSpaceBits(), 0);
}

// Grey after a converted mode: the colour space stays on until a table access or SELCSCMODE, and
// the wide table has left its high bytes in the table of grey.
TEST_F(ZetaColour, GreyComesBackAfterAConvertedMode) {
  // The first recipe rewrites the table of grey, and that access also ends the conversion. The
  // second leaves the spoilt table as it is, ends the conversion by hand and goes round the table.
  const std::vector<std::vector<std::string>> recipes = {{"WRITELUTLIN 0"},
                                                         {"SELCSCMODE 0", "SELINPUTLUT 0"}};
  for (const char* mode : {"7", "10", "11", "15"}) {
    for (const std::vector<std::string>& recipe : recipes) {
      SCOPED_TRACE(std::string("SELCOLORMODE ") + mode + ", then " + recipe.front());
      const Device device = OpenZeta();
      Do(device, std::string("SELCOLORMODE ") + mode);
      Do(device, "SELCOLORMODE 0");
      for (const std::string& line : recipe) Do(device, line);
      EXPECT_EQ(ColourSpaceBits(), 0);
      EXPECT_TRUE(Snaps(device, 1, AsGrey));
    }
  }
}

}  // namespace
}  // namespace kdtest
