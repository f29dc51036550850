// Image files: raw, KDIFF and BMP, written byte for byte and read back.
#include <filesystem>
#include <functional>

#include "tests/driver/image/bitmap_reader.h"
#include "tests/driver/image/image_test.h"

namespace kdtest::image {
namespace {

namespace fs = std::filesystem;

using Files = ImageTest;

// Formats as SaveImage and LoadImage take them. A load also accepts other numbers: with 100 it
// skips that many bytes and reads raw rows behind them, while 3 reads raw rows from the file's
// first byte.
constexpr uint16_t kRaw = 0;
constexpr uint16_t kKdiff = 1;
constexpr uint16_t kBmp = 2;
constexpr int kPitch32 = 4 * kWidth;

// The casts keep the low byte, so larger values are cut: Le16(0x12345) gives 45 23, and Le32 adds
// the upper half as 01 00.
std::string Le16(uint32_t value) { return {char(value), char(value >> 8)}; }
std::string Le32(uint32_t value) { return Le16(value) + Le16(value >> 16); }

// The header is 242 bytes long: the magic with its zero, 26 zeros, five 16-bit numbers from offset
// 32 on, and 200 zeros. The explicit length 6 keeps the zero after the magic, which a plain
// literal would lose.
std::string KdiffHeader(uint16_t colourMode, uint16_t width, uint16_t height, uint16_t bytes) {
  return std::string("KDIFF\0", 6) + std::string(26, '\0') + Le16(colourMode) + Le16(width) +
         Le16(height) + Le16(0) + Le16(bytes) + std::string(200, '\0');
}

std::string BmpHeaders(int width, int height, int bits) {
  // Only 8-bit files carry a palette, 256 entries of four bytes, which moves their pixels from
  // offset 54 to 1078.
  const uint32_t palette = bits == 8 ? 1024 : 0;
  // Rows are rounded up to whole 32-bit words: 3 pixels of 8 bits give 55 / 32 * 4 = 4 bytes, 5
  // pixels of 24 bits give 151 / 32 * 4 = 16.
  const uint32_t rowSize = (bits * width + 31) / 32 * 4;
  std::string headers = "BM" + Le32(54 + palette + rowSize * height) + Le32(0) +
                        Le32(54 + palette) + Le32(40) + Le32(width) + Le32(height) + Le16(1) +
                        Le16(bits) + Le32(0) + Le32(rowSize * height) + std::string(16, '\0');
  // Entry n holds n for blue, green and red with a zero behind, so that a pixel's value is its
  // grey.
  for (uint32_t grey = 0; grey < palette / 4; ++grey) {
    headers += {char(grey), char(grey), char(grey), '\0'};
  }
  return headers;
}

void Save(const Device& device, int bank, int x, int y, int w, int h, const char* file,
          uint16_t format) {
  CALL(device, SaveImage, bank, x, y, w, h, file, format);
}

struct Saved {
  int mode;
  int bank;
  // Start offset, bytes from line to line, bytes from pixel to pixel, and bytes taken of each: {2,
  // kPitch32, 4, 1} is the third byte of every 32-bit pixel.
  View view;
  int fileBytes;  // for each pixel
};

// Pixels larger than a byte keep their size; bank 11 is padded to four bytes.
constexpr Saved kSaved[] = {
    {kGrey, 0, {0, kWidth, 1, 1}, 1},       {kGrey, 15, {0, kWidth, 1, 1}, 1},
    {kRgb555, 0, {0, 2 * kWidth, 2, 2}, 2}, {kRgb555, 14, {1, 2 * kWidth, 2, 1}, 1},
    {kRgb32, 0, {0, kPitch32, 4, 4}, 4},    {kRgb32, 6, {0, kPitch32, 2, 2}, 2},
    {kRgb32, 7, {0, kPitch32, 4, 4}, 4},    {kRgb32, 8, {2, kPitch32, 4, 1}, 1},
    {kRgb32, 11, {0, kPitch32, 4, 3}, 4},   {kRgb32, 12, {0, kPitch32, 2, 2}, 2},
};

// The zeros stand at the end of each row, not behind each pixel: 37 pixels of bank 11 are 111
// packed bytes and then 37 zeros, 148 in all. For the other banks in kSaved nothing is added.
std::string Rows(const Device& device, const Saved& saved, int x, int y, int w, int h) {
  std::string rows;
  for (int row = y; row < y + h; ++row) {
    rows += Pixels(device.CaptureBuffer(), saved.view, x, row, w, 1);
    rows.append(w * (saved.fileBytes - saved.view.size), '\0');
  }
  return rows;
}

// Each entry of kSaved is saved in both formats and compared with bytes built from the capture
// buffer; then the KDIFF file is loaded over spoilt pixels. The load must restore the whole
// buffer, so bytes outside the bank's pixels count too.
TEST_F(Files, RawAndKdiffFilesHoldTheBanksPixelsAndLoadBackUnchanged) {
  const Device device = Open(BoardType::Zeta);
  ASSERT_EQ(device.HandBack(), kOk);
  for (const Saved& saved : kSaved) {
    SCOPED_TRACE(testing::Message() << "mode " << saved.mode << ", bank " << saved.bank);
    Capture(device, saved.mode);
    const uint16_t colourMode = CALL(device, SelColorMode, KD_QUERY);
    const std::string rows = Rows(device, saved, 3, 2, 37, 5);
    Save(device, saved.bank, 3, 2, 37, 5, "a.kdf", kKdiff);
    Save(device, saved.bank, 3, 2, 37, 5, "a.raw", kRaw);
    ASSERT_EQ(device.TakeError(), kOk);
    // Compared with == inside EXPECT_TRUE, so that a mismatch does not print two long binary
    // strings.
    EXPECT_TRUE(ReadBytes("a.kdf") == KdiffHeader(colourMode, 37, 5, saved.fileBytes) + rows);
    EXPECT_TRUE(ReadBytes("a.raw") == rows);

    // Overwrite the bank's pixels, and nothing else, then load them back.
    const std::string before = Memory(device);
    // Step 0 writes the buffer's first pixel everywhere, and four equal bytes serve banks of one
    // to four bytes a pixel.
    const uint32_t ones = 0x01010101;
    CALL(device, WriteBlock, saved.bank, 3, 2, 37, 5, 0, &ones);
    // Without this check, a write and a load that both do nothing would pass.
    ASSERT_FALSE(Memory(device) == before);
    CALL(device, LoadImage, saved.bank, 3, 2, 37, 5, "a.kdf", kKdiff);
    EXPECT_EQ(device.TakeError(), kOk);
    EXPECT_TRUE(Memory(device) == before);
  }
}

// The framework's files are the same on every board.
class FilesOnEveryBoard : public ImageTest, public ::testing::WithParamInterface<BoardType> {};

TEST_P(FilesOnEveryBoard, KdiffFilesLoadBackUnchanged) {
  const Device device = Open(GetParam());
  ASSERT_EQ(device.HandBack(), kOk);
  ASSERT_EQ(device.Run("SINGLESNAP 1"), kOk);
  const BankAccess* bank = CALL(device, GetBankDefPtr, 0);
  ASSERT_NE(bank, nullptr);
  // The view below starts at offset 0, which is right only if the bank begins where the buffer
  // does.
  ASSERT_EQ(bank->address, device.CaptureBuffer());
  const View view{0, int(bank->linePitch), bank->pixelStride, bank->pixelSize};
  FillPattern(device);
  Save(device, 0, 30, 40, 101, 7, "a.kdf", kKdiff);
  const std::string before = Memory(device);
  const uint16_t colourMode = CALL(device, SelColorMode, KD_QUERY);
  EXPECT_TRUE(ReadBytes("a.kdf") == KdiffHeader(colourMode, 101, 7, view.size) +
                                        Pixels(device.CaptureBuffer(), view, 30, 40, 101, 7));
  const uint32_t ones = 0x01010101;
  CALL(device, WriteBlock, 0, 30, 40, 101, 7, 0, &ones);
  CALL(device, LoadImage, 0, 30, 40, 101, 7, "a.kdf", kKdiff);
  EXPECT_EQ(device.TakeError(), kOk);
  EXPECT_TRUE(Memory(device) == before);
}

INSTANTIATE_TEST_SUITE_P(, FilesOnEveryBoard,
                         ::testing::Values(BoardType::Zeta, BoardType::Lx, BoardType::Dx),
                         ::testing::PrintToStringParamName());

TEST_F(Files, BitmapsAreLaidOutByteForByte) {
  const Device device = OpenCaptured(kRgb32);
  const uint8_t* image = device.CaptureBuffer();
  Save(device, 8, 3, 2, 3, 5, "grey.bmp", kBmp);
  Save(device, 11, 3, 2, 5, 3, "colour.bmp", kBmp);
  ASSERT_EQ(device.TakeError(), kOk);

  // Rows bottom up, padded to four bytes.
  std::string grey = BmpHeaders(3, 5, 8);
  // One zero fills either row, since 3 + 1 = 4 here and 5 * 3 + 1 = 16 below; other widths would
  // need another count.
  for (int y = 6; y >= 2; --y) grey += Pixels(image, {2, kPitch32, 4, 1}, 3, y, 3, 1) + '\0';
  EXPECT_TRUE(ReadBytes("grey.bmp") == grey);
  // Literal sizes, so that a slip in BmpHeaders' own arithmetic shows as well: 1078 is 54 bytes of
  // headers and 1024 of palette.
  EXPECT_EQ(grey.size(), 1078U + 4 * 5);
  std::string colour = BmpHeaders(5, 3, 24);
  for (int y = 4; y >= 2; --y) colour += Pixels(image, {0, kPitch32, 4, 3}, 3, y, 5, 1) + '\0';
  EXPECT_TRUE(ReadBytes("colour.bmp") == colour);
  EXPECT_EQ(colour.size(), 54U + 16 * 3);
}

// Rows wider than the area of interest end in zeros, and their size needs more than 16 bits.
TEST_F(Files, WideBitmapRowsKeepTheirSize) {
  const Device device = OpenCaptured(kRgb32);
  // 65535 pixels of 8 bits round up to 65536 bytes, one more than 16 bits can hold; 30000 pixels
  // of 24 bits are 90000 bytes and need no padding.
  for (const auto& [bank, width, rowSize] : {std::tuple{8, 65535, 65536}, {11, 30000, 90000}}) {
    Save(device, bank, 0, 0, width, 2, "wide.bmp", kBmp);
    ASSERT_EQ(device.TakeError(), kOk);
    const std::string file = ReadBytes("wide.bmp");
    const std::string headers = BmpHeaders(width, 2, bank == 11 ? 24 : 8);
    EXPECT_EQ(file.size(), headers.size() + 2 * rowSize) << bank;
    EXPECT_TRUE(file.substr(0, headers.size()) == headers) << bank;
    const int bytes = bank == 11 ? 3 : 1;
    // The pattern has no zero byte, so the first other byte from column 4095 on must be the start
    // of the second row; an earlier one would mean that the first row's end was not cleared.
    EXPECT_EQ(file.find_first_not_of('\0', headers.size() + 4095 * bytes),
              headers.size() + rowSize);
  }
}

TEST_F(Files, BitmapsShowTheirPixelsInAnIndependentReader) {
  const Device device = OpenCaptured(kRgb32);
  const uint8_t* image = device.CaptureBuffer();
  // Widths 1, 2 and 3 need 3, 2 and 1 bytes of padding at 8 bits, and 1, 2 and 3 at 24 bits, so
  // each length occurs in both kinds of file.
  const struct {
    int bank;
    int x, y, w, h;
  } cases[] = {
      {8, 0, 0, 1, 1},      {8, 5, 7, 2, 3},
      {8, 1, 1, 3, 2},      {9, 100, 0, 5, 5},
      {11, 0, 0, 1, 1},     {11, 3, 2, 2, 3},
      {11, 10, 20, 3, 7},   {11, 7, 1, 767, 3},
      {10, 1, 0, 767, 575}, {11, 0, 0, kWidth, kHeight},
  };
  for (const auto& [bank, x, y, w, h] : cases) {
    SCOPED_TRACE(testing::Message() << "bank " << bank << ", " << w << " x " << h);
    Save(device, bank, x, y, w, h, "a.bmp", kBmp);
    ASSERT_EQ(device.TakeError(), kOk);
    std::string rgb;
    for (int row = y; row < y + h; ++row) {
      for (int column = x; column < x + w; ++column) {
        const uint8_t* pixel = image + row * kPitch32 + column * 4;
        if (bank == 11) {
          rgb += {char(pixel[2]), char(pixel[1]), char(pixel[0])};
        } else {
          // Banks 8, 9 and 10 are the bytes at offsets 2, 1 and 0, and a grey pixel decodes to the
          // same value three times.
          rgb.append(3, char(pixel[10 - bank]));
        }
      }
    }
    const Decoded decoded = DecodeBitmap("a.bmp");
    EXPECT_EQ(decoded.width, w);
    EXPECT_EQ(decoded.height, h);
    EXPECT_TRUE(decoded.rgb == rgb);
  }
}

// An 8-bit file has no room for them, and only bank 11 makes a 24-bit one.
TEST_F(Files, BitmapsOfWiderPixelsAreRefused) {
  const Device device = OpenCaptured(kRgb32);
  for (const int bank : {0, 6, 7, 12}) {
    Save(device, bank, 0, 0, 4, 4, "a.bmp", kBmp);
    EXPECT_EQ(device.TakeError(), Illegal("SaveImage(," + std::to_string(bank) +
                                          "!,..), pixels too large for a BMP file"));
    EXPECT_FALSE(fs::exists("a.bmp"));
  }
}

// A refused row leaves the row buffer as it was, and saving goes on.
TEST_F(Files, RowsOutsideTheAreaOfInterestRepeatTheLastOne) {
  const Device device = OpenCaptured(kGrey);
  const uint8_t* image = device.CaptureBuffer();
  const View view{0, kWidth, 1, 1};
  CALL(device, SetAOI, 0, 0, 100, 3);
  // Rows 2 to 5 are asked for. The area reaches to row 3, so rows 4 and 5 are refused, row 3 is
  // written in their place, and the error names row 4 because the first one is kept.
  Save(device, 15, 0, 2, 4, 4, "a.raw", kRaw);
  EXPECT_EQ(device.TakeError(), OutOfRange("ReadRow(..,15,[0,4]!,4,1,..)"));
  const std::string row3 = Pixels(image, view, 0, 3, 4, 1);
  EXPECT_TRUE(ReadBytes("a.raw") == Pixels(image, view, 0, 2, 4, 1) + row3 + row3 + row3);

  // Columns beyond it stay zero.
  CALL(device, SetAOI, 0, 0, 2, 10);
  // A width of 2 leaves columns 0 and 1 readable, and a row that is merely cut raises no error.
  Save(device, 15, 0, 0, 4, 2, "a.raw", kRaw);
  EXPECT_EQ(device.TakeError(), kOk);
  EXPECT_TRUE(ReadBytes("a.raw") == Pixels(image, view, 0, 0, 2, 1) + std::string(2, '\0') +
                                        Pixels(image, view, 0, 1, 2, 1) + std::string(2, '\0'));
}

// A save that is refused at its bank or its origin creates no file and keeps the one there. So
// does one on a handle whose open failed: its banks view nothing, but its row reads are still the
// driver's.
TEST_F(Files, ARefusedSaveLeavesTheFileAlone) {
  const Device captured = OpenCaptured(kGrey);
  CALL(captured, SetAOI, 10, 20, 100, 50);
  const Device failed = TheDriver().Open({"SELINPUT 1"});
  ASSERT_EQ(failed.OpenResult(), 34);
  // Drops whatever the open left, since an unread error would stay and hide the save's.
  failed.TakeError();
  const struct {
    const Device& device;
    int bank, x, y;
    Error error;
  } refusals[] = {
      {captured, 33, 0, 0, OutOfRange("GetBank(..,33!,..), bank undefined")},
      {captured, 50, 0, 0, OutOfRange("GetBank(..,50!,..), illegal area")},
      {captured, 16, 0, 0, OutOfRange("GetBank(..,16!,..), space undefined")},  // grey: no plane
      {captured, 15, 101, 0, OutOfRange("ReadRow(..,15,[101,0]!,4,1,..)")},
      {captured, 15, 0, 51, OutOfRange("ReadRow(..,15,[0,51]!,4,1,..)")},
      {captured, 15, -1, 0, OutOfRange("ReadRow(..,15,[-1,0]!,4,1,..)")},
      {captured, 15, 0, -3, OutOfRange("ReadRow(..,15,[0,-3]!,4,1,..)")},
      {failed, 0, 0, 0, OutOfRange("GetBank(..,0!,..), space undefined")},
      {failed, 6, 0, 0, OutOfRange("GetBank(..,6!,..), space undefined")},
      {failed, 33, 0, 0, OutOfRange("GetBank(..,33!,..), bank undefined")},
  };
  WriteBytes("frame.img", "an earlier picture");
  for (const auto& [device, bank, x, y, error] : refusals) {
    for (const uint16_t format : {kRaw, kKdiff, kBmp}) {
      SCOPED_TRACE(testing::Message() << (&device == &failed ? "failed open, " : "") << "bank "
                                      << bank << " at " << x << ", " << y << ", format " << format);
      Save(device, bank, x, y, 4, 2, "frame.img", format);
      EXPECT_EQ(device.TakeError(), error);
      EXPECT_EQ(ReadBytes("frame.img"), "an earlier picture");
      Save(device, bank, x, y, 4, 2, "new.img", format);
      EXPECT_EQ(device.TakeError(), error);
      EXPECT_FALSE(fs::exists("new.img"));
    }
  }
}

// Before INITBOARD no bank views memory: a save in the INI section creates nothing.
TEST_F(Files, ASaveBeforeInitBoardCreatesNoFile) {
  const Driver& driver = Start(BoardType::Zeta);
  for (const char* format : {"0", "1", "2"}) {
    const Device device = driver.Open({std::string("SAVEIMAGE 6 0 0 4000 3 early.img ") + format});
    EXPECT_EQ(device.OpenResult(), 23) << format;
    EXPECT_FALSE(fs::exists("early.img")) << format;
  }
}

// i * 7 alone repeats every 256 bytes, since 7 * 256 is a multiple of 256. The i / 251 shifts it:
// with seed 1, byte 0 is 1 and byte 256 is 2, so a row taken from a wrong offset is noticed.
std::string Ramp(size_t bytes, int seed) {
  std::string ramp(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) ramp[i] = static_cast<char>(seed + i * 7 + i / 251);
  return ramp;
}

// Loads go to host banks of 1024-byte lines, so that a row cannot run into the next one.
TEST_F(Files, LoadsTakeTheFilesSizeOrTheRequestedOne) {
  const Device device = OpenCaptured(kGrey);
  ASSERT_EQ(device.Run("DEFINEBANK 30 0 1024 1 1"), kOk);
  ASSERT_EQ(device.Run("DEFINEBANK 31 0 1024 2 2"), kOk);
  ASSERT_EQ(device.Run("DEFINEBANK 32 0 1024 4 3"), kOk);
  const View bytes{0, 1024, 1, 1};
  const View words{0, 1024, 2, 2};
  const View triples{0, 1024, 4, 3};
  const struct {
    const char* what;
    std::string file;
    int bank;
    uint16_t format;
    // The load takes the smaller of the file's and the requested size on each axis: a file of 800
    // x 3 asked for as 640 x 5 gives 640 x 3. Raw files carry no size, so the request stands.
    int requestWidth, requestHeight;
    View view;
    // width and height are what arrives in the bank; fileWidth * fileBytes is the step from row to
    // row in the file, and skip is where its pixels begin, 242 for KDIFF.
    int width, height, fileWidth, fileBytes, skip;
  } cases[] = {
      {"narrower", KdiffHeader(0, 800, 3, 1) + Ramp(800 * 3, 1), 30, kKdiff, 640, 5, bytes, 640, 3,
       800, 1, 242},
      {"wider", KdiffHeader(0, 800, 3, 1) + Ramp(800 * 3, 2), 30, kKdiff, 1000, 2, bytes, 800, 2,
       800, 1, 242},
      {"16-bit", KdiffHeader(18, 300, 4, 2) + Ramp(600 * 4, 3), 31, kKdiff, 299, 4, words, 299, 4,
       300, 2, 242},
      {"24-bit", KdiffHeader(17, 200, 2, 4) + Ramp(800 * 2, 4), 32, kKdiff, 200, 2, triples, 200, 2,
       200, 4, 242},
      {"raw", Ramp(50 * 6, 5), 30, kRaw, 50, 6, bytes, 50, 6, 50, 1, 0},
      {"raw of 16 bits", Ramp(50 * 6, 5), 31, 3, 25, 6, words, 25, 6, 25, 1, 0},
      {"behind a header", Ramp(100 + 60 * 4, 6), 30, 100, 60, 4, bytes, 60, 4, 60, 1, 100},
  };
  for (const auto& [what, file, bank, format, requestWidth, requestHeight, view, width, height,
                    fileWidth, fileBytes, skip] : cases) {
    SCOPED_TRACE(what);
    WriteBytes("in.img", file);
    std::string expected = Memory(device);
    for (int row = 0; row < height; ++row) {
      // The bank takes the file's row as packed pixels of its own size, with zeros behind.
      std::string pixels = file.substr(skip + row * fileWidth * fileBytes, width * fileBytes);
      // resize cuts as well as pads. The 24-bit case reads 200 * 4 = 800 bytes a row and keeps the
      // first 600; the raw case for bank 31 reads 25 bytes and fills up to 50.
      pixels.resize(width * view.size, '\0');
      Place(expected, view, 5, 7 + row, width, pixels);
    }
    CALL(device, LoadImage, bank, 5, 7, requestWidth, requestHeight, "in.img", format);
    EXPECT_EQ(device.TakeError(), kOk);
    EXPECT_TRUE(Memory(device) == expected);
  }
}

TEST_F(Files, BrokenFilesEndTheLoadWithAnError) {
  const Device device = OpenCaptured(kGrey);
  ASSERT_EQ(device.Run("DEFINEBANK 30 0 1024 1 1"), kOk);
  const std::string row = Ramp(20, 9);
  const struct {
    const char* what;
    std::string file;
    uint16_t format;
    // 24 stands for a header that is no valid KDIFF one, 6 for a file that ends too early.
    int code;
    // Whole rows ahead of the break stay loaded. In the short tail case the file's rows are 30
    // wide and 20 are wanted: the second row delivers its 20 pixels, and only the 10 bytes to skip
    // are missing, so two rows count.
    int rowsLoaded;
  } cases[] = {
      {"no magic", "KDIFG" + KdiffHeader(0, 20, 2, 1).substr(5) + row + row, kKdiff, 24, 0},
      {"no zero after the magic", "KDIFFF" + KdiffHeader(0, 20, 2, 1).substr(6) + row + row, kKdiff,
       24, 0},
      {"no pixel size", KdiffHeader(0, 20, 2, 0) + row + row, kKdiff, 24, 0},
      {"short header", KdiffHeader(0, 20, 2, 1).substr(0, 241), kKdiff, 6, 0},
      {"short row", KdiffHeader(0, 20, 3, 1) + row + row.substr(0, 19), kKdiff, 6, 1},
      {"short tail", KdiffHeader(0, 30, 3, 1) + row + std::string(10, 'x') + row, kKdiff, 6, 2},
      {"short raw row", row + row + row.substr(0, 5), kRaw, 6, 2},
      {"absurd sizes", KdiffHeader(0, 65535, 65535, 65535) + row, kKdiff, 6, 0},
      {"a header longer than the file", row, 4000, 6, 0},
  };
  for (const auto& [what, file, format, code, rowsLoaded] : cases) {
    SCOPED_TRACE(what);
    WriteBytes("bad.img", file);
    std::string expected = Memory(device);
    for (int y = 0; y < rowsLoaded; ++y) Place(expected, {0, 1024, 1, 1}, 0, y, 20, row);
    CALL(device, LoadImage, 30, 0, 0, 20, 3, "bad.img", format);
    EXPECT_EQ(device.TakeError(), (Error{code, "bad.img"}));
    EXPECT_TRUE(Memory(device) == expected);
  }
  CALL(device, LoadImage, 30, 0, 0, 20, 3, "none.img", kKdiff);
  EXPECT_EQ(device.TakeError(), (Error{5, "none.img"}));
}

// A load goes on after a row that the area of interest or the bank refuses, and the first error
// stays, whatever the later rows or the end of the file would say.
TEST_F(Files, LoadsGoOnPastARefusedRowAndKeepItsError) {
  const Device device = OpenCaptured(kGrey);
  // Leaves bank 31 two lines of memory, so its rows 0 and 1 fit and row 2 is refused.
  constexpr uint32_t kNearTheEnd = kCaptureBytes - 2 * 1024;
  ASSERT_EQ(device.Run("DEFINEBANK 30 0 1024 1 1"), kOk);
  ASSERT_EQ(device.Run("DEFINEBANK 31 " + std::to_string(kNearTheEnd) + " 1024 1 1"), kOk);
  const View bank30{0, 1024, 1, 1};
  const View bank31{kNearTheEnd, 1024, 1, 1};
  const std::string raw = Ramp(20 * 8, 11);
  const std::string kdiff = KdiffHeader(0, 30, 6, 1) + Ramp(30 * 6, 12);
  const struct {
    const char* what;
    std::string file;
    uint16_t format;
    // The last row inside the area: with 3, a load from y = 0 stores rows 0 to 3, four in all, and
    // one from y = 2 stores just two.
    int aoiHeight;
    int bank, x, y, height;
    bool earlierError;
    // In the case cut to 107 bytes, five rows and 7 bytes, the file also ends too soon, but the
    // refusal of row 4 came first and is the one reported.
    Error error;
    View view;
    int rowsLoaded, fileWidth, skip;
  } cases[] = {
      {"taller than the area of interest", raw, kRaw, 3, 30, 0, 0, 8, false,
       OutOfRange("WriteRow(..,30,[0,4]!,20,1,..)"), bank30, 4, 20, 0},
      {"then shorter than asked", raw.substr(0, 20 * 5 + 7), kRaw, 3, 30, 0, 0, 8, false,
       OutOfRange("WriteRow(..,30,[0,4]!,20,1,..)"), bank30, 4, 20, 0},
      {"with row tails, from a lower origin", kdiff, kKdiff, 3, 30, 0, 2, 6, false,
       OutOfRange("WriteRow(..,30,[0,4]!,20,1,..)"), bank30, 2, 30, 242},
      {"left of the area of interest", raw, kRaw, 4095, 30, -1, 0, 8, false,
       OutOfRange("WriteRow(..,30,[-1,0]!,20,1,..)"), bank30, 0, 20, 0},
      {"into an undefined bank", raw, kRaw, 4095, 33, 0, 0, 8, false,
       OutOfRange("GetBank(..,33!,..), bank undefined"), bank30, 0, 20, 0},
      {"taller than its bank's memory", raw, kRaw, 4095, 31, 0, 0, 8, false,
       OutOfRange("WriteRow(..,31,[0,2]!,20,1,..)"), bank31, 2, 20, 0},
      {"after an error that no one read", raw, kRaw, 3, 30, 0, 0, 8, true,
       OutOfRange("ReadPixel(..,30,[-1,0]!)"), bank30, 4, 20, 0},
  };
  for (const auto& [what, file, format, aoiHeight, bank, x, y, height, earlierError, error, view,
                    rowsLoaded, fileWidth, skip] : cases) {
    SCOPED_TRACE(what);
    ASSERT_EQ(CALL(device, SetAOI, 0, 0, 4095, aoiHeight), 0);
    WriteBytes("in.img", file);
    std::string expected = Memory(device);
    for (int row = 0; row < rowsLoaded; ++row) {
      // Only 20 bytes of a row are stored, while the step is fileWidth: the KDIFF case passes over
      // 10 bytes at each row's end.
      Place(expected, view, 0, y + row, 20, file.substr(skip + row * fileWidth, 20));
    }
    if (earlierError) CALL(device, ReadPixel, bank, -1, 0);
    CALL(device, LoadImage, bank, x, y, 20, height, "in.img", format);
    EXPECT_EQ(device.TakeError(), error);
    EXPECT_TRUE(Memory(device) == expected);
  }
}

TEST_F(Files, SaveFailuresNameTheFile) {
  const Device device = OpenCaptured(kGrey);
  // An unknown format makes a save do nothing, without an error.
  Save(device, 0, 0, 0, 4, 4, "a.img", 3);
  EXPECT_EQ(device.TakeError(), kOk);
  EXPECT_FALSE(fs::exists("a.img"));

  for (const uint16_t format : {kRaw, kKdiff, kBmp}) {
    Save(device, 0, 0, 0, 4, 4, "none/a.img", format);
    EXPECT_EQ(device.TakeError(), (Error{2, "none/a.img"}));
  }
  const std::string longName = "none/" + std::string(300, 'n');
  Save(device, 0, 0, 0, 4, 4, longName.c_str(), kRaw);
  // The name has 305 characters, of which the error keeps at most KD_ERROR_TEXT_SIZE - 1, leaving
  // a place for the closing zero.
  EXPECT_EQ(device.TakeError(), (Error{2, longName.substr(0, KD_ERROR_TEXT_SIZE - 1)}));
}

// The disk fills up in a row, or once the last bytes go out at the close. Under Wine the scratch
// folder's drive is the root of the Unix files, so the name finds the same device there.
TEST_F(Files, AFullDiskIsAWriteError) {
  const Device device = OpenCaptured(kRgb32);
  for (const auto& [bank, w, h, format] : {std::tuple{8, 4, 4, kRaw},
                                           {0, kWidth, kHeight, kKdiff},
                                           {8, 4, 4, kBmp},
                                           {11, kWidth, kHeight, kBmp}}) {
    Save(device, bank, 0, 0, w, h, "/dev/full", format);
    EXPECT_EQ(device.TakeError(), (Error{4, "/dev/full"})) << bank << " " << w;
  }
}

// Fails the first, second ... allocation of the command until it succeeds.
void FailEachAllocation(const Device& device, const std::function<void()>& command,
                        const std::function<void()>& afterFailure = {}) {
  // A command with three allocations runs four times: n = 1, 2 and 3 each refuse one, and at n = 4
  // nothing is refused, which ends the loop.
  for (uint32_t n = 1;; ++n) {
    FailAllocations(n);
    command();
    const Error error = device.TakeError();
    const uint32_t refused = RefusedAllocations();
    FailAllocations(0);
    if (refused == 0) {
      EXPECT_EQ(error, kOk);
      return;
    }
    EXPECT_EQ(error, (Error{1, ""})) << "allocation " << n;
    if (afterFailure) afterFailure();
  }
}

// The fixture finds anything left behind.
TEST_F(Files, EveryFailedAllocationIsReported) {
  const Device device = OpenCaptured(kGrey);
  for (const uint16_t format : {kRaw, kKdiff, kBmp}) {
    FailEachAllocation(
        device, [&] { Save(device, 0, 0, 0, 16, 8, "a.img", format); },
        [] { EXPECT_FALSE(fs::exists("a.img")); });
    // For the BMP file, 54 skips its first headers. What is then read are palette bytes, but there
    // are enough of them for 16 x 8 pixels, and only errors are checked here.
    const uint16_t loadFormat = format == kBmp ? 54 : format;
    FailEachAllocation(device,
                       [&] { CALL(device, LoadImage, 0, 0, 0, 16, 8, "a.img", loadFormat); });
    // Otherwise the next format's failed saves would find this file, and their check would fail.
    fs::remove("a.img");
  }
}

}  // namespace
}  // namespace kdtest::image
