// Pixels, rows, columns, blocks and lines, relative to the area of interest and kept inside memory.
#include "tests/driver/image/image_test.h"

namespace kdtest::image {
namespace {

using ::testing::ElementsAreArray;

using Access = ImageTest;

constexpr int kPacked = 1;
constexpr char kUntouched = '\xEE';

// The views of a 32-bit frame, as the bank table describes them.
constexpr int kPitch32 = 4 * kWidth;
constexpr struct {
  int bank;
  View view;
} kViews32[] = {
    {7, {0, kPitch32, 4, 4}},  {8, {2, kPitch32, 4, 1}},  {9, {1, kPitch32, 4, 1}},
    {10, {0, kPitch32, 4, 1}}, {11, {0, kPitch32, 4, 3}}, {6, {0, kPitch32, 2, 2}},
    {13, {0, kPitch32, 2, 1}}, {14, {1, kPitch32, 2, 1}}, {15, {0, kPitch32, 1, 1}},
};

std::string Inverse(std::string bytes) {
  for (char& byte : bytes) byte = static_cast<char>(~byte);
  return bytes;
}

TEST_F(Access, EveryHandlerMovesThePixelsOfTheBanksView) {
  const Device device = OpenCaptured(kRgb32);
  const uint8_t* image = device.CaptureBuffer();
  for (const auto& [bank, view] : kViews32) {
    SCOPED_TRACE(bank);
    const int size = view.size;
    std::string buffer(7 * 4 * size, kUntouched);
    CALL(device, ReadBlock, bank, 5, 3, 7, 4, kPacked, buffer.data());
    EXPECT_EQ(buffer, Pixels(image, view, 5, 3, 7, 4));

    // A step wider than a pixel leaves gaps in the buffer.
    const int step = size + 2;
    std::string row(9 * step, kUntouched);
    CALL(device, ReadRow, bank, 600, 9, 9, step, row.data());
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(row.substr(i * step, step),
                Pixels(image, view, 600 + i, 9, 1, 1) + std::string(2, kUntouched));
    }
    std::string column(6 * size, kUntouched);
    CALL(device, ReadCol, bank, 5, 500, 6, kPacked, column.data());
    EXPECT_EQ(column, Pixels(image, view, 5, 500, 1, 6));
    EXPECT_EQ(CALL(device, ReadPixel, bank, 700, 20),
              image[view.start + 20 * kPitch32 + 700 * view.stride]);

    std::string expected = Memory(device);
    const std::string block = Inverse(Pixels(image, view, 10, 10, 5, 3));
    CALL(device, WriteBlock, bank, 10, 10, 5, 3, kPacked, block.data());
    Place(expected, view, 10, 10, 5, block);
    const std::string pixel = Inverse(Pixels(image, view, 0, 0, 1, 1));
    CALL(device, WriteRow, bank, 20, 30, 4, 0, pixel.data());
    Place(expected, view, 20, 30, 4, pixel + pixel + pixel + pixel);
    const std::string spread = Inverse(Pixels(image, view, 0, 1, 3, 1));
    std::string stepped;
    for (int i = 0; i < 3; ++i) stepped += spread.substr(i * size, size) + "--";
    CALL(device, WriteCol, bank, 40, 50, 3, size + 2, stepped.data());
    Place(expected, view, 40, 50, 1, spread);
    CALL(device, WritePixel, bank, 60, 70, 0xA55A);
    expected[view.start + 70 * kPitch32 + 60 * view.stride] = '\x5A';
    EXPECT_TRUE(Memory(device) == expected);
    EXPECT_EQ(device.TakeError(), kOk);
  }
}

TEST_F(Access, TheAreaOfInterestMovesAndCutsEveryTransfer) {
  const Device device = OpenCaptured(kGrey);
  const uint8_t* image = device.CaptureBuffer();
  const View view{0, kWidth, 1, 1};
  ASSERT_EQ(CALL(device, SetAOI, 100, 50, 200, 100), 0);

  std::string buffer(500, kUntouched);
  CALL(device, ReadRow, 0, 150, 10, 500, kPacked, buffer.data());
  EXPECT_EQ(buffer, Pixels(image, view, 250, 60, 50, 1) + std::string(450, kUntouched));
  buffer.assign(10, kUntouched);
  CALL(device, ReadRow, 0, 200, 10, 5, kPacked, buffer.data());
  EXPECT_EQ(buffer, std::string(10, kUntouched));
  CALL(device, ReadCol, 0, 3, 90, 50, kPacked, buffer.data());
  EXPECT_EQ(buffer, Pixels(image, view, 103, 140, 1, 10));
  buffer.assign(60, kUntouched);
  CALL(device, ReadBlock, 0, 190, 95, 50, 50, kPacked, buffer.data());
  EXPECT_EQ(buffer, Pixels(image, view, 290, 145, 10, 5) + std::string(10, kUntouched));
  EXPECT_EQ(CALL(device, ReadPixel, 0, 200, 100), image[150 * kWidth + 300]);
  EXPECT_EQ(CALL(device, GetRowAdr, 0, 7), device.CaptureBuffer() + 57 * kWidth + 100);
  EXPECT_EQ(device.TakeError(), kOk);
}

// One call of a transfer handler, with the buffer as its last argument.
enum class Handler { ReadRow, WriteRow, ReadCol, WriteCol, ReadBlock, WriteBlock, Pixel, Row };

struct Transfer {
  Handler handler;
  int bank;
  int x;
  int y;
  int count;  // of a row or column, or a block's width
  int height = 1;
  int step = kPacked;
};

// ReadPixel puts its byte into the buffer, and GetRowAdr the address's offset in the capture
// buffer.
void Run(const Device& device, const Transfer& t, char* buffer) {
  switch (t.handler) {
    case Handler::ReadRow:
      return CALL(device, ReadRow, t.bank, t.x, t.y, t.count, t.step, buffer);
    case Handler::WriteRow:
      return CALL(device, WriteRow, t.bank, t.x, t.y, t.count, t.step, buffer);
    case Handler::ReadCol:
      return CALL(device, ReadCol, t.bank, t.x, t.y, t.count, t.step, buffer);
    case Handler::WriteCol:
      return CALL(device, WriteCol, t.bank, t.x, t.y, t.count, t.step, buffer);
    case Handler::ReadBlock:
      return CALL(device, ReadBlock, t.bank, t.x, t.y, t.count, t.height, t.step, buffer);
    case Handler::WriteBlock:
      return CALL(device, WriteBlock, t.bank, t.x, t.y, t.count, t.height, t.step, buffer);
    case Handler::Pixel: {
      const auto byte = static_cast<char>(CALL(device, ReadPixel, t.bank, t.x, t.y));
      if (device->errorCode == 0) *buffer = byte;
      return;
    }
    case Handler::Row:
      if (const uint8_t* row = CALL(device, GetRowAdr, t.bank, t.y)) {
        *reinterpret_cast<ptrdiff_t*>(buffer) = row - device.CaptureBuffer();
      }
      return;
  }
}

struct Refusal {
  Transfer transfer;
  std::string text;
};

// A refused transfer moves nothing, in either direction.
void ExpectRefused(const Device& device, std::initializer_list<Refusal> refusals) {
  const std::string before = Memory(device);
  for (const auto& [transfer, text] : refusals) {
    std::string buffer(8192, kUntouched);
    Run(device, transfer, buffer.data());
    EXPECT_EQ(device.TakeError(), OutOfRange(text));
    EXPECT_EQ(buffer, std::string(8192, kUntouched)) << text;
  }
  EXPECT_TRUE(Memory(device) == before);
}

struct Read {
  Transfer transfer;
  std::string bytes;
};

void ExpectRead(const Device& device, std::initializer_list<Read> reads) {
  for (const auto& [transfer, bytes] : reads) {
    std::string buffer(8192, kUntouched);
    Run(device, transfer, buffer.data());
    EXPECT_EQ(device.TakeError(), kOk);
    EXPECT_TRUE(buffer.substr(0, bytes.size()) == bytes) << transfer.x << ", " << transfer.y;
    EXPECT_EQ(buffer.find_first_not_of(kUntouched, bytes.size()), std::string::npos);
  }
}

TEST_F(Access, PlacesOutsideTheAreaAreRefusedByName) {
  const Device device = OpenCaptured(kGrey);
  ASSERT_EQ(CALL(device, SetAOI, 100, 50, 200, 100), 0);
  using enum Handler;
  ExpectRefused(device, {
                            {{ReadRow, 0, -1, 0, 4}, "ReadRow(..,0,[-1,0]!,4,1,..)"},
                            {{WriteRow, 0, 0, 101, 4}, "WriteRow(..,0,[0,101]!,4,1,..)"},
                            {{ReadCol, 0, 201, 0, 4, 1, 2}, "ReadCol(..,0,[201,0]!,4,0,..)"},
                            {{WriteCol, 0, 0, -3, 4}, "WriteCol(..,0,[0,-3],4,1,..)"},
                            {{ReadBlock, 0, -1, -1, 4, 4}, "ReadBlock(,0,[-1,-1]!,4,4,1,)"},
                            {{WriteBlock, 0, 3, 200, 4, 4}, "WriteBlock(,0,[3,200]!,4,4,1,)"},
                            {{Pixel, 0, 201, 0, 1}, "ReadPixel(..,0,[201,0]!)"},
                            {{Row, 0, 0, 101, 1}, "GetRowAdr(..,0,101!)"},
                        });
  CALL(device, WritePixel, 0, 0, -2, 0x1234);
  EXPECT_EQ(device.TakeError(), OutOfRange("WritePixel(..,0,[0,-2]!,4660)"));
}

TEST_F(Access, SetAoiKeepsTheAreaOnTheBoard) {
  const Device device = OpenCaptured(kGrey);
  const struct {
    int16_t x, y;
    uint16_t w, h;
    std::array<uint16_t, 4> stored;
    int result;
  } cases[] = {
      {10, 20, 30, 40, {10, 20, 30, 40}, 0},         {4000, 0, 200, 100, {4000, 0, 95, 100}, 1000},
      {-5, 0, 10, 10, {0, 0, 10, 10}, 1000},         {5000, 4095, 0, 10, {4095, 4095, 0, 0}, 1000},
      {0, -1, 4095, 4095, {0, 0, 4095, 4095}, 1000},
  };
  for (const auto& [x, y, w, h, stored, result] : cases) {
    EXPECT_EQ(CALL(device, SetAOI, x, y, w, h), result);
    EXPECT_EQ((std::array{device->aoiX, device->aoiY, device->aoiWidth, device->aoiHeight}),
              stored);
    EXPECT_EQ(device.TakeError(), (Error{result, ""}));
  }
  // An error that is pending stays.
  CALL(device, ReadPixel, 50, 0, 0);
  EXPECT_EQ(CALL(device, SetAOI, 4000, 0, 200, 100), 1000);
  EXPECT_EQ(device.TakeError(), OutOfRange("GetBank(..,50!,..), illegal area"));
}

// Under AddressSanitizer a byte beyond the buffer would end the test; elsewhere the fixture's
// checks and the untouched buffer show the refusals.
TEST_F(Access, TransfersEndAtTheLastByteOfTheCaptureBuffer) {
  const Device device = OpenCaptured(kRgb32);
  const uint8_t* image = device.CaptureBuffer();
  // 32-bit rows of 3072 bytes fill 682 rows and 512 pixels of row 682.
  constexpr int kLast = 682;
  const View bank7{0, kPitch32, 4, 4};
  const View bank8{2, kPitch32, 4, 1};
  const View bank11{0, kPitch32, 4, 3};
  using enum Handler;
  ExpectRead(device, {
                         {{ReadRow, 7, 0, kLast, 512}, Pixels(image, bank7, 0, kLast, 512, 1)},
                         {{ReadRow, 8, 0, kLast, 512}, Pixels(image, bank8, 0, kLast, 512, 1)},
                         {{ReadRow, 11, 0, kLast, 512}, Pixels(image, bank11, 0, kLast, 512, 1)},
                         {{ReadCol, 7, 511, 0, 683}, Pixels(image, bank7, 511, 0, 1, 683)},
                         {{ReadBlock, 11, 0, 681, 512, 2}, Pixels(image, bank11, 0, 681, 512, 2)},
                         {{Pixel, 8, 511, kLast, 1}, Pixels(image, bank8, 511, kLast, 1, 1)},
                     });
  ExpectRefused(device, {
                            {{ReadRow, 7, 1, kLast, 512}, "ReadRow(..,7,[1,682]!,512,1,..)"},
                            {{ReadRow, 8, 0, kLast, 513}, "ReadRow(..,8,[0,682]!,513,1,..)"},
                            {{WriteRow, 11, 0, kLast, 513}, "WriteRow(..,11,[0,682]!,513,1,..)"},
                            {{WriteCol, 7, 512, 0, 683}, "WriteCol(..,7,[512,0],683,1,..)"},
                            {{ReadBlock, 11, 0, 681, 513, 2}, "ReadBlock(,11,[0,681]!,513,2,1,)"},
                            {{WriteBlock, 7, 0, 681, 1, 3}, "WriteBlock(,7,[0,681]!,1,3,1,)"},
                            {{Pixel, 10, 512, kLast, 1}, "ReadPixel(..,10,[512,682]!)"},
                            {{Row, 0, 0, kLast + 1, 1}, "GetRowAdr(..,0,683!)"},
                            // The default area of interest is far larger than the buffer.
                            {{Pixel, 0, 4095, 4095, 1}, "ReadPixel(..,0,[4095,4095]!)"},
                            {{Pixel, 0, 4096, 0, 1}, "ReadPixel(..,0,[4096,0]!)"},
                        });
  CALL(device, WritePixel, 10, 512, kLast, 1);
  EXPECT_EQ(device.TakeError(), OutOfRange("WritePixel(..,10,[512,682]!,1)"));
  EXPECT_EQ(CALL(device, GetRowAdr, 0, kLast), device.CaptureBuffer() + kLast * kPitch32);

  // The last bytes can be written.
  std::string expected = Memory(device);
  const std::string pixels = Inverse(Pixels(image, bank11, 0, kLast, 512, 1));
  CALL(device, WriteRow, 11, 0, kLast, 512, kPacked, pixels.data());
  Place(expected, bank11, 0, kLast, 512, pixels);
  EXPECT_EQ(device.TakeError(), kOk);
  EXPECT_TRUE(Memory(device) == expected);
}

TEST_F(Access, HostBanksStayInsideTheirMemory) {
  const Device device = OpenCaptured(kGrey);
  const uint8_t* image = device.CaptureBuffer();
  // Four rows at the end of the buffer, and the whole buffer upside down.
  const uint32_t lastRows = kCaptureBytes - 4 * 1024;
  ASSERT_EQ(device.Run("DEFINEBANK 30 " + std::to_string(lastRows) + " 1024 1 1"), kOk);
  CALL(device, DefineBank, 31, kCaptureBytes - 1024, -1024, 1, 1);
  ASSERT_EQ(device.TakeError(), kOk);
  using enum Handler;
  ExpectRead(device,
             {
                 {{ReadRow, 30, 0, 3, 1024}, Pixels(image, {lastRows, 1024, 1, 1}, 0, 3, 1024, 1)},
                 {{ReadCol, 31, 3, 0, 2048},
                  Pixels(image, {kCaptureBytes - 1024, -1024, 1, 1}, 3, 0, 1, 2048)},
             });
  ExpectRefused(device, {
                            {{ReadRow, 30, 0, 4, 1}, "ReadRow(..,30,[0,4]!,1,1,..)"},
                            {{ReadCol, 31, 3, 0, 2049}, "ReadCol(..,31,[3,0]!,2049,0,..)"},
                        });

  // The display has its own end.
  const uint32_t displayRows = device->accessSize[KD_ACCESS_DISPLAY] / 4096;
  ASSERT_GT(displayRows, 0U);
  ASSERT_EQ(device.Run("DEFINEBANK 32 0x80000000 4096 4 4"), kOk);
  std::string row(4096, kUntouched);
  CALL(device, WriteRow, 32, 0, displayRows - 1, 1024, kPacked, row.data());
  EXPECT_EQ(device.TakeError(), kOk);
  CALL(device, WriteRow, 32, 1, displayRows - 1, 1024, kPacked, row.data());
  EXPECT_EQ(device.TakeError(),
            OutOfRange("WriteRow(..,32,[1," + std::to_string(displayRows - 1) + "]!,1024,1,..)"));
}

TEST_F(Access, CopyImageToTakesTheRowsInAnOrderThatOverlapCannotSpoil) {
  const Device device = OpenCaptured(kGrey);
  const Device other = device.Duplicate();
  const struct {
    std::array<int16_t, 4> from;
    std::array<int16_t, 4> to;
    int width;
    int height;
  } cases[] = {
      {{0, 10, 100, 50}, {0, 0, 100, 50}, 100, 50},
      {{0, 0, 100, 50}, {0, 10, 100, 50}, 100, 50},
      {{5, 0, 20, 30}, {0, 3, 30, 40}, 20, 30},
  };
  for (const auto& [from, to, width, height] : cases) {
    CALL(device, SetAOI, from[0], from[1], from[2], from[3]);
    CALL(other, SetAOI, to[0], to[1], to[2], to[3]);
    std::string expected = Memory(device);
    const View view{0, kWidth, 1, 1};
    Place(expected, view, to[0], to[1], width,
          Pixels(device.CaptureBuffer(), view, from[0], from[1], width, height));
    CALL(device, CopyImageTo, other.Handle());
    EXPECT_EQ(device.TakeError(), kOk);
    EXPECT_TRUE(Memory(device) == expected) << from[1] << " to " << to[1];
  }

  // 2730 rows and 512 bytes of 768 fill the buffer.
  const std::string before = Memory(device);
  CALL(other, SetAOI, 0, 0, 600, 100);
  CALL(device, SetAOI, 0, 2700, 513, 31);
  CALL(device, CopyImageTo, other.Handle());
  EXPECT_EQ(device.TakeError(), OutOfRange("GetRowAdr(..,0,30!)"));
  EXPECT_TRUE(Memory(device) == before);
  CALL(device, SetAOI, 0, 2700, 512, 31);
  CALL(device, CopyImageTo, other.Handle());
  EXPECT_EQ(device.TakeError(), kOk);
}

// Lines are lists of single pixels, and this one records them.
std::vector<std::array<int, 3>> pixelsCalled;

uint16_t KD_CDECL RecordRead(DeviceHandle*, int16_t bank, int16_t x, int16_t y) {
  pixelsCalled.push_back({bank, x, y});
  return static_cast<uint16_t>(x * 16 + y);
}

TEST_F(Access, LinesRunFromEndToEndInsideTheArea) {
  const Device device = OpenCaptured(kGrey);
  device->slots[KD_SLOT_ReadPixel] = reinterpret_cast<KdHandler>(RecordRead);
  using Points = std::vector<std::array<int, 2>>;
  const struct {
    std::array<int32_t, 4> line;
    Points points;
  } cases[] = {
      {{0, 0, 5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {{0, 0, 2, 1}, {{0, 0}, {1, 0}, {2, 1}}},
      {{0, 0, 1, 3}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {{5, 2, 0, 0}, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {{3, 3, 3, 3}, {{3, 3}}},
      // The area is 3 x 3 here, and a line reaches neither its last column nor negative ones.
      {{0, 0, 5, 2}, {{0, 0}, {1, 0}, {2, 1}}},
      {{-2, 1, 3, 1}, {{0, 1}, {1, 1}, {2, 1}}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& [line, points] = cases[i];
    if (i == 5) CALL(device, SetAOI, 0, 0, 3, 3);
    pixelsCalled.clear();
    std::string buffer(3 * 8, kUntouched);
    CALL(device, ReadLine, 4, line[0], line[1], line[2], line[3], 3, buffer.data());
    std::string expected(buffer.size(), kUntouched);
    std::vector<std::array<int, 3>> calls;
    for (size_t p = 0; p < points.size(); ++p) {
      calls.push_back({4, points[p][0], points[p][1]});
      expected[3 * p] = static_cast<char>(points[p][0] * 16 + points[p][1]);
    }
    EXPECT_THAT(pixelsCalled, ElementsAreArray(calls)) << i;
    EXPECT_EQ(buffer, expected) << i;
  }
  EXPECT_EQ(device.TakeError(), kOk);
}

}  // namespace
}  // namespace kdtest::image
