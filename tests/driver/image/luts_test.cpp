// The look-up-table generators, seen at the slot that hands their tables to the board.
#include <algorithm>

#include "tests/driver/image/image_test.h"

namespace kdtest::image {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using Table = std::vector<uint16_t>;

// One call of the WriteLUTEntries slot as RecordEntries received it. The values are copied, so the
// checks don't depend on the caller's buffer once the call has returned.
struct Handed {
  int lut;
  int index;
  Table values;
};
// File-wide because a slot takes a plain function pointer, which has no room for a test's state.
// Tests clear it before each line they inspect, so that handed[0] belongs to that line.
std::vector<Handed> handed;
// Differs from kOk's 0, so that a generator which passes on the slot's result can be told from one
// that makes up its own.
constexpr int32_t kBoardResult = 77;

// Takes the slot's place without forwarding, so no table reaches the simulated board. The
// parameters and calling convention have to match the slot's, because the cast at installation
// hides a mismatch from the compiler.
int32_t KD_CDECL RecordEntries(DeviceHandle*, uint16_t lut, uint16_t index, uint16_t count,
                               const uint16_t* values) {
  handed.push_back({lut, index, Table(values, values + count)});
  return kBoardResult;
}

// Each element is table, x0, y0, x1, y1, in the order of the slot's arguments.
std::vector<std::array<int, 5>> stretches;

// Ends the chain here: as nothing is forwarded, a table that still arrives in RecordEntries took
// another way than the stretch slot.
void KD_CDECL RecordStretch(DeviceHandle*, uint16_t lut, uint16_t x0, uint16_t y0, uint16_t x1,
                            uint16_t y1) {
  stretches.push_back({lut, x0, y0, x1, y1});
}

class Tables : public ImageTest {
 protected:
  // Nothing that an earlier test recorded.
  Tables() {
    // The vectors outlive a test when several run in one process.
    handed.clear();
    stretches.clear();
  }
};

// Levels held at both ends, and a ramp between the two points that ends a step short of the
// higher level.
Table Stretch(uint32_t entries, int64_t xa, int64_t ya, int64_t xb, int64_t yb) {
  // The points are swapped as pairs, so each level stays with its position: (100, 0) and (50, 255)
  // become (50, 255) and (100, 0), a falling ramp.
  if (xa > xb) {
    std::swap(xa, xb);
    std::swap(ya, yb);
  }
  Table table(entries);
  // Both loops stop at the table's end, since a point may lie beyond it. With points at 300 and
  // 400 and 256 entries, this loop fills the whole table and the others do nothing.
  for (int64_t i = 0; i <= xa && i < entries; ++i) table[i] = ya;
  for (int64_t i = xb; i < entries; ++i) table[i] = yb;
  // Counts both end points, 51 for 50 to 100, and is at least 1, so the division below is defined
  // even when the points coincide.
  const int64_t c = xb - xa + 1;
  for (int64_t k = 0; k < c && xa + k < entries; ++k) {
    // Runs last because it overwrites the held levels at both points. From 0 to 255 over 51
    // entries, k = 1 gives 256 / 51 = 5 and k = 50 gives 250. A falling ramp counts k from the far
    // end, so it mirrors the rising one. With c = 1 either branch gives the lower level.
    table[xa + k] = ya <= yb ? ya + k * (yb - ya + 1) / c : yb + (c - 1 - k) * (ya - yb + 1) / c;
  }
  return table;
}

// The mask picks one bit field of the index, the divisor moves it down to bit 0, and top is the
// field's highest value. The step is a whole number: 256 / 7 = 36, so a full three-bit field gives
// 252, while 256 / 3 = 85 lets two bits reach 255. Index bits above the mask don't count, so a
// long table repeats itself every 256 entries.
Table ThreeThreeTwo(uint32_t entries, uint32_t levels, uint32_t mask, uint32_t divisor,
                    uint32_t top) {
  Table table(entries);
  for (uint32_t i = 0; i < entries; ++i) table[i] = (i & mask) / divisor * (levels / top);
  return table;
}

// One row for each of three tables. The cases below expect the rows in order for tables 3 to 5,
// and again for 6 to 8.
constexpr uint16_t kEga[3][16] = {
    {0, 0, 0, 0, 112, 112, 252, 52, 252, 0, 36, 0, 252, 176, 112, 196},
    {0, 0, 112, 112, 0, 0, 252, 52, 252, 0, 252, 252, 20, 0, 72, 196},
    {0, 112, 0, 112, 0, 112, 36, 52, 252, 252, 36, 252, 20, 252, 0, 196},
};

TEST_F(Tables, EachGeneratorHandsItsFormulaToTheBoard) {
  const Device device = Open(BoardType::Zeta);
  // Only the last step is replaced, so the driver's own generators still calculate the tables that
  // are compared.
  device->slots[KD_SLOT_WriteLUTEntries] = reinterpret_cast<KdHandler>(RecordEntries);
  // On the ZETA, table 3 has an entry for each 15-bit colour.
  const uint32_t wide = uint32_t{device->block->luts[3].entries};
  ASSERT_EQ(wide, 0x8000U);
  // The literal lengths and levels of 256 in the cases below rest on these two checks.
  const LutDescriptor first = device->block->luts[0];
  ASSERT_EQ(first.entries, 256U);
  ASSERT_EQ(first.levels, 256U);
  Table identity(256);
  for (int i = 0; i < 256; ++i) identity[i] = i;
  Table inverse(identity.rbegin(), identity.rend());
  // The expected tables come from the helpers above, not from the driver. WRITELUTLIN 3, for
  // instance, spreads 256 levels over 32768 entries, 128 entries to a level.
  const struct {
    std::string line;
    int lut;
    Table values;
  } cases[] = {
      {"WRITELUTLIN 0", 0, identity},
      {"WRITELUTLININV 1", 1, inverse},
      {"WRITELUTLIN 3", 3, Stretch(wide, 0, 0, wide - 1, 255)},
      {"WRITELUTBIN 0 128", 0, Stretch(256, 128, 0, 128, 255)},
      {"WRITELUTBININV 2 128", 2, Stretch(256, 128, 255, 128, 0)},
      {"WRITELUTSTRETCH 0 50 0 100 255", 0, Stretch(256, 50, 0, 100, 255)},
      {"WRITELUTSTRETCH 0 100 0 50 255", 0, Stretch(256, 50, 255, 100, 0)},
      {"WRITELUTSTRETCH 4 0 0 255 127", 4, Stretch(256, 0, 0, 255, 127)},
      {"WRITELUTSTRETCH 5 300 9 400 3", 5, Table(256, 9)},
      // 9 and 10 are as long as 3 and 6.
      {"WRITELUTSTRETCH 9 1000 0 2000 255", 9, Stretch(wide, 1000, 0, 2000, 255)},
      {"WRITELUTSTRETCH 10 10 20 30 40", 10, Stretch(256, 10, 20, 30, 40)},
      {"WRITELUT332 3", 3, ThreeThreeTwo(wide, 256, 0xE0, 32, 7)},
      {"WRITELUT332 4", 4, ThreeThreeTwo(256, 256, 0x1C, 4, 7)},
      {"WRITELUT332 5", 5, ThreeThreeTwo(256, 256, 0x03, 1, 3)},
      {"WRITELUTEGACOL 3", 3, Table(kEga[0], kEga[0] + 16)},
      {"WRITELUTEGACOL 4", 4, Table(kEga[1], kEga[1] + 16)},
      {"WRITELUTEGACOL 5", 5, Table(kEga[2], kEga[2] + 16)},
      {"WRITELUTEGACOL 6", 6, Table(kEga[0], kEga[0] + 16)},
      {"WRITELUTEGACOL 7", 7, Table(kEga[1], kEga[1] + 16)},
      {"WRITELUTEGACOL 8", 8, Table(kEga[2], kEga[2] + 16)},
  };
  for (const auto& [line, lut, values] : cases) {
    SCOPED_TRACE(line);
    handed.clear();
    EXPECT_EQ(device.Run(line), kOk);
    // Must stop the test on failure, as the next lines index handed[0]. It also rules out a table
    // that is handed over in pieces.
    ASSERT_EQ(handed.size(), 1U);
    EXPECT_EQ(handed[0].lut, lut);
    EXPECT_EQ(handed[0].index, 0);
    EXPECT_THAT(handed[0].values, ElementsAreArray(values));
  }
  // A direct call returns the slot's 77, whereas the same generators run as command lines above
  // reported kOk.
  EXPECT_EQ(CALL(device, WriteLUT332, 4), kBoardResult);
  EXPECT_EQ(CALL(device, WriteLUTEgaCol, 8), kBoardResult);
}

// The ramp stops a step short of the higher level, and a one-entry ramp takes the lower one.
TEST_F(Tables, StretchesHaveTheirDocumentedEntries) {
  const Device device = Open(BoardType::Zeta);
  device->slots[KD_SLOT_WriteLUTEntries] = reinterpret_cast<KdHandler>(RecordEntries);
  // Runs one line and picks entries from its table. at() throws when no table came or an index is
  // too high, instead of reading past the end.
  const auto entries = [&](const std::string& line, std::initializer_list<int> at) {
    handed.clear();
    EXPECT_EQ(device.Run(line), kOk);
    std::vector<int> values;
    for (const int i : at) values.push_back(handed.at(0).values.at(i));
    return values;
  };
  // Entry 99 is k = 49: 49 * 256 / 51 = 245. The ramp leaves 250 at entry 100, and the held 255
  // begins at 101.
  EXPECT_THAT(entries("WRITELUTSTRETCH 0 50 0 100 255", {0, 50, 51, 52, 99, 100, 101, 255}),
              ElementsAre(0, 0, 5, 10, 245, 250, 255, 255));
  EXPECT_THAT(entries("WRITELUTSTRETCH 0 100 0 50 255", {0, 49, 50, 100, 101}),
              ElementsAre(255, 255, 250, 0, 0));
  // 128 levels over 256 entries give k / 2, so 254 and 255 both hold 127.
  EXPECT_THAT(entries("WRITELUTSTRETCH 0 0 0 255 127", {0, 1, 2, 3, 254, 255}),
              ElementsAre(0, 0, 1, 1, 127, 127));
  // The threshold entry itself is 0 for both the plain and the inverse table, as the one-entry
  // ramp takes the lower level.
  EXPECT_THAT(entries("WRITELUTBIN 0 128", {0, 128, 129, 255}), ElementsAre(0, 0, 255, 255));
  EXPECT_THAT(entries("WRITELUTBININV 0 128", {0, 127, 128, 255}), ElementsAre(255, 255, 0, 0));
  EXPECT_THAT(entries("WRITELUT332 3", {0x1F, 0x20, 0xE0, 0xFF}), ElementsAre(0, 36, 252, 252));
  EXPECT_THAT(entries("WRITELUT332 5", {0, 1, 2, 3, 4}), ElementsAre(0, 85, 170, 255, 0));
}

TEST_F(Tables, TheSimpleGeneratorsGoThroughTheBoardsStretch) {
  const Device device = Open(BoardType::Zeta);
  device->slots[KD_SLOT_WriteLUTStretch] = reinterpret_cast<KdHandler>(RecordStretch);
  device->slots[KD_SLOT_WriteLUTEntries] = reinterpret_cast<KdHandler>(RecordEntries);
  // Tables 16 and 40 are expected to return kOk and leave no stretch behind.
  for (const char* line : {"WRITELUTLIN 3", "WRITELUTLININV 1", "WRITELUTBIN 2 77",
                           "WRITELUTBININV 4 9", "WRITELUTLIN 16", "WRITELUTBIN 40 1"}) {
    EXPECT_EQ(device.Run(line), kOk) << line;
  }
  // A threshold is a stretch whose two points share one x, with the levels exchanged for the
  // inverse. 0x7FFF is the last index of table 3.
  EXPECT_THAT(stretches,
              ElementsAre(std::array{3, 0, 0, 0x7FFF, 255}, std::array{1, 0, 255, 255, 0},
                          std::array{2, 77, 0, 77, 255}, std::array{4, 9, 255, 9, 0}));
  EXPECT_THAT(handed, IsEmpty());
}

TEST_F(Tables, UnknownTablesAreRefusedOrIgnored) {
  const Device device = Open(BoardType::Zeta);
  device->slots[KD_SLOT_WriteLUTEntries] = reinterpret_cast<KdHandler>(RecordEntries);
  handed.clear();
  // The colour generators report a table outside their range, 3 to 5 for 332 and 3 to 8 for EGA,
  // whereas the stretch family drops an unknown table with kOk.
  for (const auto& [line, error] : {std::pair{"WRITELUT332 6", OutOfRange("LUT #6")},
                                    {"WRITELUT332 2", OutOfRange("LUT #2")},
                                    {"WRITELUTEGACOL 2", OutOfRange("LUT #2")},
                                    {"WRITELUTEGACOL 9", OutOfRange("LUT #9")},
                                    {"WRITELUTLIN 16", kOk},
                                    {"WRITELUTSTRETCH 16 0 0 1 1", kOk},
                                    {"WRITELUTBININV 65535 3", kOk}}) {
    EXPECT_EQ(device.Run(line), error) << line;
  }
  EXPECT_THAT(handed, IsEmpty());
}

// A table that gets no memory is not loaded, and the host is told so.
TEST_F(Tables, ATableWithoutMemoryIsReportedAndNotHanded) {
  const Device device = Open(BoardType::Zeta);
  device->slots[KD_SLOT_WriteLUTEntries] = reinterpret_cast<KdHandler>(RecordEntries);
  for (const char* line :
       {"WRITELUTLIN 0", "WRITELUTBININV 2 9", "WRITELUTSTRETCH 9 0 0 9 9", "WRITELUT332 4"}) {
    handed.clear();
    FailAllocations(1);
    const Error error = device.Run(line);
    const uint32_t refused = RefusedAllocations();
    FailAllocations(0);
    // Shows that the error comes from one refused request for memory and not from another cause.
    EXPECT_EQ(refused, 1U) << line;
    EXPECT_EQ(error, (Error{1, ""})) << line;
    EXPECT_THAT(handed, IsEmpty()) << line;
  }
}

// The DX has no table that these could go to.
TEST_F(Tables, WithoutTheBoardsSlotTheColourTablesFail) {
  const Device device = Open(BoardType::Dx);
  // No recorder is installed, so the slots are those of the board itself. Tables 3 and 8 are
  // numbers that the ZETA accepts, so the number is not what fails.
  EXPECT_EQ(device.Run("WRITELUT332 3"), (Error{50, ""}));
  EXPECT_EQ(device.Run("WRITELUTEGACOL 8"), (Error{50, ""}));
}

}  // namespace
}  // namespace kdtest::image
