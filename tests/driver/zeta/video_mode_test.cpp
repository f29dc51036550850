// Video modes, and the timing RAMs that they fill.
#include <cstring>

#include "tests/driver/zeta/zeta_test.h"

namespace kdtest {
namespace {

using namespace ::testing;
using ZetaVideoMode = ZetaTest;

// A run of timing RAM entries, with both ends included, in which each step-th entry gets the bits.
struct Marks {
  int first;
  int last;
  uint8_t bits;
  int step = 1;
};

// Builds the expected content of a whole timing RAM. Marks may overlap, since their bits are
// combined, and entries without a mark have to be zero.
std::vector<uint8_t> Ram(std::initializer_list<Marks> marks) {
  std::vector<uint8_t> ram(4096);
  for (const auto& [first, last, bits, step] : marks) {
    for (int entry = first; entry <= last; entry += step) ram[entry] |= bits;
  }
  return ram;
}

void ExpectFrame(const Device& device, uint16_t width, uint16_t lines, uint16_t blanking,
                 uint16_t oddRow, uint16_t evenRow) {
  const AcquireDef wanted{
      3,  {1, 1, blanking, 1, 1}, 2, {}, {}, {}, {width, width}, {}, {lines, lines},
      {}, {oddRow, evenRow}};
  const AcquireDef found = device.Definition();
  // Compares all bytes, so the members left empty above must be zero too. That is how targets and
  // line steps that survive a change of mode are noticed.
  EXPECT_EQ(std::memcmp(&found, &wanted, sizeof wanted), 0);
}

TEST_F(ZetaVideoMode, SetsTheWindowButLeavesTheDmaToTheHost) {
  const Device device = OpenZeta();
  // The 0x20 marks span the window: entries 152 to 919 are 768 pixels, and 19 to 306 in the other
  // RAM are 288 lines. For mode 2 below, 124 to 763 give 640 and 14 to 253 give 240.
  EXPECT_EQ(kdsim::TimingRam(0, 0), Ram({{152, 919, 0x20}, {90, 100, 1}, {300, 700, 8}}));
  EXPECT_EQ(kdsim::TimingRam(0, 1), Ram({{19, 306, 0x20}}));
  ExpectFrame(device, 768, 288, 21, 1, 0);

  // Flags, targets and line steps get unusual values here, so that the check after the next mode
  // shows them reset.
  ASSERT_EQ(device.HandBack([](AcquireDef& definition) {
    definition.flags = 1;
    definition.target[KD_ODD] = definition.target[KD_EVEN] = 0x1000;
    definition.lineStep[KD_ODD] = definition.lineStep[KD_EVEN] = 2;
  }),
            kOk);
  Do(device, "SELVIDEOMODE 2");
  EXPECT_EQ(kdsim::TimingRam(0, 0), Ram({{124, 763, 0x20}, {81, 91, 1}, {288, 576, 8}}));
  EXPECT_EQ(kdsim::TimingRam(0, 1), Ram({{14, 253, 0x20}}));
  ExpectFrame(device, 640, 240, 16, 0, 1);
  EXPECT_NEAR(SynthesiserMegahertz(2), 8 * 13.5, 0.1);

  EXPECT_EQ(device.Run("SINGLESNAP 1"),
            Illegal("snap window 768x288 != timing 640x240, hand the acquire definition back"));
  // The refused snap leaves the DMA address as it was last handed back, at the 0x1000 set above.
  EXPECT_EQ(kdsim::Inspect().Register(0), device->accessPhysical[KD_ACCESS_CAPTURE] + 0x1000);
}

// The video processor's norm switches: 122.7, 132.6, 124.6, 125.6, 124.7 and 122.6.
std::string NormSwitches() {
  const auto registers = kdsim::Inspect().videoProcessor;
  std::string switches;
  // The digits follow this list, so 000100 means that only 125.6 is set. The shift binds tighter
  // than the mask, and both tighter than the conditional.
  for (const auto& [reg, bit] :
       {std::pair{122, 7}, {132, 6}, {124, 6}, {125, 6}, {124, 7}, {122, 6}}) {
    switches += registers[reg] >> bit & 1 ? '1' : '0';
  }
  return switches;
}

TEST_F(ZetaVideoMode, EachModeSetsItsNormSignalAndClock) {
  const Device device = OpenZeta();
  constexpr const char* kPal = "000100";
  constexpr const char* kNtsc = "111000";
  constexpr const char* kMono = "001100";
  const Error secam = Illegal("SECAM not supported");
  const struct {
    uint16_t word;
    const char* norm;
    int inputMode;
    int multiplexer;
    double megahertz;
    Error error{};
  } modes[] = {
      {1, kMono, 0, 4, 14.75},
      {3, kPal, 0, 4, 14.75},
      {6, kPal, 3, 4, 14.75},
      {8, kMono, 0, 4, 14.75},
      {9, kPal, 0, 4, 14.75},
      {0x8314, kNtsc, 3, 4, 14.75},
      {2, kMono, 0, 4, 13.5},
      {4, kNtsc, 0, 4, 13.5},
      {21, kNtsc, 3, 4, 13.5},
      {29, kNtsc, 3, 0, 13.5},
      {7, kMono, 3, 0, 13.5},
      {5, kMono, 0, 4, 14.75, secam},
      {22, kMono, 3, 4, 14.75, secam},
      {10, kMono, 3, 0, 14.75},
      {0x8006, kMono, 3, 0, 14.75, Illegal("VideoSignal #6")},
  };
  uint16_t previous = 0;
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.word);
    // The call returns the previous mode, of which only the low byte is kept: 0x8314 is returned
    // as 20. Modes that report an error still become the current one, as the next row expects them
    // back, so the order of the table matters.
    EXPECT_EQ(CALL(device, SelVideoMode, mode.word), std::exchange(previous, mode.word & 0xFF));
    EXPECT_EQ(device.TakeError(), mode.error);
    EXPECT_EQ(NormSwitches(), mode.norm);
    EXPECT_EQ(kdsim::Inspect().videoProcessor[119], mode.inputMode << 6 | 3);
    EXPECT_EQ(kdsim::Inspect().port30 & 7, mode.multiplexer);
    EXPECT_EQ(CALL(device, SetPixelFreq, KD_QUERY), mode.megahertz);
  }
  ExpectRefused(device, {{"SELVIDEOMODE 11", Illegal("video mode #11")},
                         {"SELVIDEOMODE 20", Illegal("video mode #20")},
                         {"SELVIDEOMODE 30", Illegal("video mode #30")},
                         {"SELVIDEOMODE 0x4001", Illegal("video mode #30")}});

  // In the three words that end in 07, bit 0x200 sets 0x02 in the control word, and a clear bit
  // 0x100 sets 0x10. So 0x607 gives 0x12.
  for (const auto& [word, polarity] :
       {std::pair{0x707, 0x02}, {0x607, 0x12}, {0x407, 0x10}, {0x4001, 0}}) {
    CALL(device, SelVideoMode, word);
    EXPECT_EQ(Lca0Control(), 0x8A0 | polarity) << word;
    EXPECT_EQ(kdsim::Inspect().port60 & 0x60, 0x60);
  }
  Do(device, "SELVIDEOMODE 0");
  EXPECT_EQ(Lca0Control(), 0x820);
  EXPECT_EQ(kdsim::Inspect().port60 & 0x60, 0);
}

TEST_F(ZetaVideoMode, EditedTimingReachesTheRamsEntryByEntry) {
  const Device device = OpenZeta();
  // The RAMs already hold these values, so the load writes control words but neither addresses to
  // port 14 nor data to port 16.
  EXPECT_EQ(Writes(device, "LOADTIMINGRAM"), "10:0800 10:0800 10:0000 10:0800 10:0000 10:0820 ");

  // Edits a copy without touching the board; the load below sends it. The end is clipped to 4095,
  // so a step of 5 reaches entries 4090 and 4095, 0xFFA and 0xFFF.
  EXPECT_EQ(Writes(device, "SETVIDEOTIMING 1 4090 9999 5 0x42 1"), "");
  Do(device, "SETVIDEOTIMING 0 100 100 1 1 0");
  // The changed entries are written first, two in RAM 1 and one in RAM 0, where clearing bit 0
  // leaves 0 in entry 100. Then the same addresses are set once more without data, to read the
  // entries back.
  EXPECT_EQ(Writes(device, "LOADTIMINGRAM"),
            "10:0800 10:0800 14:0FFA 16:0042 14:0FFF 16:0042 10:0000 14:0064 16:0000 "
            "10:0800 14:0FFA 14:0FFF 10:0000 14:0064 10:0820 ");

  // 2 and 3 replace the 0x20 marks of RAM 0 and RAM 1 and leave the other bits alone. The fourth
  // number is how many marks to spread: 50 over 100 entries fall on 101, 103 and so on to 199,
  // while 500 are more than the 96 entries from 4000 and mark them all.
  Do(device, "SETVIDEOTIMING 2 100 199 50 0 0");
  Do(device, "SETVIDEOTIMING 3 4000 65535 500 0 0");
  // An empty range and an unknown RAM number are no errors. The RAM contents checked below show
  // that none of the five lines changed anything.
  ExpectRefused(device, {{"SETVIDEOTIMING 0 0 4095 1 32 2", Illegal()},
                         {"SETVIDEOTIMING 1 0 4095 0 32 1", Illegal()},
                         {"SETVIDEOTIMING 2 4096 5000 1 0 0", Illegal()},
                         {"SETVIDEOTIMING 0 9 8 1 255 1", kOk},
                         {"SETVIDEOTIMING 4 0 4095 1 255 1", kOk}});
  Do(device, "LOADTIMINGRAM");
  EXPECT_EQ(kdsim::TimingRam(0, 0), Ram({{101, 199, 0x20, 2}, {90, 99, 1}, {300, 700, 8}}));
  EXPECT_EQ(kdsim::TimingRam(0, 1), Ram({{4000, 4095, 0x20}, {4090, 4095, 0x42, 5}}));

  // The snap knows the new size. In 4-byte pixels, the odd field's 50 pixels a line above it end
  // on a dword.
  Do(device, "SELCOLORMODE 8");
  EXPECT_EQ(device.HandBack([](AcquireDef& definition) {
    definition.width[KD_ODD] = definition.width[KD_EVEN] = 50;
    definition.lines[KD_ODD] = definition.lines[KD_EVEN] = 96;
  }),
            kOk);
  Do(device, "SINGLESNAP 1");
}

TEST_F(ZetaVideoMode, AnEntryThatDoesNotStickIsWrittenAgainOrReported) {
  const Device device = OpenZeta();
  const auto writesOfLoad = [&](const Error& error) {
    // Counts the entries written by one load, repeats included. Whether it succeeds or not, the
    // control word has to be back at its idle value.
    const uint32_t before = Counters().timingRamWrites;
    EXPECT_EQ(device.Run("LOADTIMINGRAM"), error);
    EXPECT_EQ(Lca0Control(), 0x820);
    return Counters().timingRamWrites - before;
  };
  for (const int ram : {0, 1}) {
    kdsim::SetFaults({.weakWrites = 1, .weakRam = ram, .weakBits = 0x40});
    CALL(device, SetVideoTiming, ram, 199, 200, 1, 0x40, 1);
    // Two entries changed and one write did not stick, so three writes are needed. Entry 200 lies
    // within the window in both RAMs, hence 0x20 | 0x40 below.
    EXPECT_EQ(writesOfLoad(kOk), 3U);
    EXPECT_EQ(kdsim::TimingRam(0, ram)[200], 0x60);
  }

  kdsim::SetFaults({.weakWrites = kdsim::kForever, .weakBits = 0x80});
  CALL(device, SetVideoTiming, 0, 200, 200, 1, 0x80, 1);
  // One entry is written, then written once more, and after that the load gives up with an error.
  EXPECT_EQ(writesOfLoad({110, ""}), 2U);

  // Nothing is taken for granted after that.
  kdsim::SetFaults({});
  // After the failure both RAMs are written in full. The 0x80 that failed has not been forgotten,
  // so entry 200 becomes 0xE0, and the load after this one finds nothing left to write.
  EXPECT_EQ(writesOfLoad(kOk), 2 * 4096U);
  EXPECT_EQ(kdsim::TimingRam(0, 0)[200], 0xE0);
  EXPECT_EQ(writesOfLoad(kOk), 0U);
}

}  // namespace
}  // namespace kdtest
