// What a handle does with rows, columns and blocks before a driver's own handlers replace the
// defaults: it asks for single pixels, or for the address of a row of bytes.
#include "tests/driver/image/image_test.h"

namespace kdtest::image {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A host's own board: 64 x 64 bytes behind its own pixel handlers, which see the coordinates that
// the host passed.
uint8_t hostImage[64][64];
using Call = std::array<int, 4>;  // bank, x, y, and the value written or -1
std::vector<Call> calls;
std::vector<int> released;
uint16_t hostBytesPerPixel = 2;

uint16_t KD_CDECL HostRead(DeviceHandle*, int16_t bank, int16_t x, int16_t y) {
  calls.push_back({bank, x, y, -1});
  return hostImage[y & 63][x & 63];
}

void KD_CDECL HostWrite(DeviceHandle*, int16_t bank, int16_t x, int16_t y, uint16_t value) {
  calls.push_back({bank, x, y, value});
  hostImage[y & 63][x & 63] = static_cast<uint8_t>(value);
}

uint8_t* KD_CDECL HostRowAdr(DeviceHandle*, int16_t, int32_t y) { return hostImage[y & 63]; }
void KD_CDECL HostRelease(DeviceHandle*, int16_t, int32_t y, uint8_t*) { released.push_back(y); }

int KD_STDCALL HostInit(DeviceHandle* handle, const char*, const char* const*) {
  handle->block->maxWidth = handle->block->maxHeight = 63;
  handle->block->bytesPerPixel = hostBytesPerPixel;
  handle->slots[KD_SLOT_ReadPixel] = reinterpret_cast<KdHandler>(HostRead);
  handle->slots[KD_SLOT_WritePixel] = reinterpret_cast<KdHandler>(HostWrite);
  return 0;
}

class DefaultAccess : public ImageTest {
 protected:
  Device OpenHost(uint16_t bytesPerPixel) {
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) hostImage[y][x] = static_cast<uint8_t>(y * 64 + x);
    }
    hostBytesPerPixel = bytesPerPixel;
    calls.clear();
    released.clear();
    Device device = Start(BoardType::Zeta).OpenWith(nullptr, nullptr, HostInit);
    EXPECT_EQ(device.OpenResult(), 0);
    EXPECT_EQ(CALL(device, SetAOI, 10, 20, 40, 30), 0);
    return device;
  }
};

std::string Bytes(int y, int x, int count, int step = 1) {
  std::string bytes;
  for (int i = 0; i < count; ++i)
    bytes += static_cast<char>(hostImage[y + i * (step == 0)][x + i * (step != 0)]);
  return bytes;
}

TEST_F(DefaultAccess, RowsColumnsAndBlocksAreListsOfPixels) {
  const Device device = OpenHost(2);
  std::string buffer(16, '.');
  // A row is cut at the area's last column, a column is not cut at all.
  CALL(device, ReadRow, 5, 35, 2, 10, 1, buffer.data());
  EXPECT_THAT(calls, ElementsAre(Call{5, 35, 2, -1}, Call{5, 36, 2, -1}, Call{5, 37, 2, -1},
                                 Call{5, 38, 2, -1}, Call{5, 39, 2, -1}));
  EXPECT_EQ(buffer, Bytes(2, 35, 5) + std::string(11, '.'));

  calls.clear();
  buffer.assign(16, '.');
  CALL(device, ReadCol, 5, 1, 28, 4, 2, buffer.data());
  EXPECT_THAT(calls, ElementsAre(Call{5, 1, 28, -1}, Call{5, 1, 29, -1}, Call{5, 1, 30, -1},
                                 Call{5, 1, 31, -1}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(buffer[2 * i], char(hostImage[28 + i][1]));

  calls.clear();
  buffer.assign(16, '.');
  CALL(device, ReadBlock, 5, 3, 4, 3, 2, 1, buffer.data());
  EXPECT_EQ(calls.size(), 6U);
  EXPECT_EQ(calls[3], (Call{5, 3, 5, -1}));
  EXPECT_EQ(buffer, Bytes(4, 3, 3) + Bytes(5, 3, 3) + std::string(10, '.'));

  calls.clear();
  CALL(device, WriteRow, 5, 0, 1, 3, 0, "x");
  EXPECT_THAT(calls, ElementsAre(Call{5, 0, 1, 'x'}, Call{5, 1, 1, 'x'}, Call{5, 2, 1, 'x'}));
  calls.clear();
  CALL(device, WriteCol, 6, 2, 0, 2, 3, "a..b");
  EXPECT_THAT(calls, ElementsAre(Call{6, 2, 0, 'a'}, Call{6, 2, 1, 'b'}));
  EXPECT_EQ(device.TakeError(), kOk);

  // A list that gets no memory is not begun.
  calls.clear();
  FailAllocations(1);
  CALL(device, ReadCol, 5, 1, 28, 4, 1, buffer.data());
  EXPECT_EQ(device.TakeError(), (Error{1, ""}));
  EXPECT_THAT(calls, IsEmpty());
}

TEST_F(DefaultAccess, RowsOfBytesGoThroughTheRowAddress) {
  const Device device = OpenHost(1);
  std::string buffer(8, '.');
  EXPECT_EQ(CALL(device, GetRowAdr, 0, 3), nullptr);
  EXPECT_EQ(device.TakeError(), (Error{50, ""}));
  CALL(device, ReadRow, 0, 2, 3, 4, 1, buffer.data());
  EXPECT_EQ(device.TakeError(), (Error{50, ""}));
  EXPECT_EQ(buffer, std::string(8, '.'));

  device->slots[KD_SLOT_GetRowAdr] = reinterpret_cast<KdHandler>(HostRowAdr);
  device->slots[KD_SLOT_ReleaseRowAdr] = reinterpret_cast<KdHandler>(HostRelease);
  CALL(device, ReadRow, 0, 2, 3, 4, 1, buffer.data());
  EXPECT_EQ(buffer, Bytes(3, 2, 4) + "....");
  // A write takes every step-th byte of the buffer, and step 0 repeats the first.
  CALL(device, WriteRow, 0, 1, 7, 3, 3, "a..b..c");
  EXPECT_EQ(Bytes(7, 1, 3), "abc");
  CALL(device, WriteRow, 0, 38, 8, 9, 0, "z");
  EXPECT_EQ(Bytes(8, 37, 4), char(hostImage[8][37]) + std::string("zz") + char(hostImage[8][40]));
  EXPECT_THAT(released, ElementsAre(3, 7, 8));
  EXPECT_THAT(calls, IsEmpty());
  EXPECT_EQ(device.TakeError(), kOk);
}

// A host's own banks are its pixel handlers' business: the driver's table does not judge a save.
TEST_F(DefaultAccess, ImageFilesGoThroughTheHostsPixels) {
  const Device device = OpenHost(2);
  CALL(device, SaveImage, 33, 3, 4, 6, 2, "host.raw", 0);
  EXPECT_EQ(device.TakeError(), (Error{50, ""})) << "the header's colour mode, which it lacks";
  EXPECT_EQ(ReadBytes("host.raw"), Bytes(4, 3, 6) + Bytes(5, 3, 6));
  EXPECT_EQ(calls.size(), 12U);
}

}  // namespace
}  // namespace kdtest::image
