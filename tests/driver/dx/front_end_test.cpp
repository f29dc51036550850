// What the DX board's commands send to the decoder and the DAC.
#include "tests/driver/dx/dx_test.h"

namespace kdtest {
namespace {

using namespace ::testing;

// The steps of one Play run on the same device, and a setting that a chip already holds is mostly
// not sent again. What a step is expected to send therefore depends on the steps before it, and
// moving or removing one changes the others.
class DxFrontEnd : public DriverTest {
 protected:
  // `sent` is the complete list in its order, so an empty one demands that the line sends nothing
  // at all.
  struct Step {
    const char* line;
    Messages sent;
    Error error{};
  };

  static void Play(const Device& device, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      EXPECT_EQ(Sent(device, step.line, step.error), step.sent) << step.line;
    }
  }

  // x, y, width and height.
  static std::array<int, 4> Crop() {
    // Each number is put together from a register with the low eight bits and a few bits of a
    // shared one. The default width has 0 in register 34 and 0x8E in register 36: 0x8E & 0x0C is
    // 0x0C, and shifted left by 6 that is 0x300 = 768. The starts have one extra bit, so they
    // reach 511 at most.
    const auto r = kdsim::Inspect().decoder;
    return {r[35] | (r[36] & 0x10) << 4, r[39] | (r[40] & 0x10) << 4, r[34] | (r[36] & 0x0C) << 6,
            r[38] | (r[40] & 0x0C) << 6};
  }
};

// `before`, the clamp preset that follows every offset, and `after`.
Messages AroundClamp(Messages before, bool stageOn, const Messages& after = {}) {
  // These four writes are expected after each offset, even if the decoder holds the values
  // already. `stageOn` is false after offset 0x4002, which sends 0 on DAC channel 4, and true
  // after an ordinary one, which needs 63 there.
  before.insert(before.end(),
                {ToDecoder(1, stageOn ? 83 : 48), ToDecoder(4, 182),
                 ToDecoder(20, stageOn ? 69 : 52), ToDecoder(23, stageOn ? 204 : 212)});
  before.insert(before.end(), after.begin(), after.end());
  return before;
}

TEST_F(DxFrontEnd, GainAndOffsetBecomeDacCodes) {
  const Device device = Open(BoardType::Dx);
  // A gain sends only codes that change. Channel 5 gets its 63 once, and again only after 0x4002
  // has set it to 0, which is why gain 500 sends two codes and gain 1024 just one. A gain out of
  // range is reported, but the nearest limit still goes out: 500 gives code 3, as 1024 does.
  Play(device,
       {{"SETGAIN 0 2048", {ToDac(5, 63), ToDac(7, 30)}},
        {"SETGAIN 1 1", {}},
        {"SETGAIN 1 1024", {ToDac(7, 3)}},
        {"SETGAIN 1 1536", {ToDac(7, 24)}},
        {"SETGAIN 1 0", {ToDac(7, 3)}},
        {"SETGAIN 1 2", {ToDac(7, 44)}},
        {"SETGAIN 1 3072", {ToDac(7, 37)}},
        {"SETGAIN 1 0x4001", {ToDac(7, 44)}, {20, "gain 16385 too high, set to 2.0"}},
        {"SETGAIN 1 0x4002", {ToDac(5, 0)}},
        {"SETGAIN 1 500", {ToDac(5, 63), ToDac(7, 3)}, {20, "gain 500 too low, set to 0.5"}},
        {"SETOFFSET 0 2048", AroundClamp({ToDac(4, 63), ToDac(6, 31)}, true)},
        {"SETOFFSET 1 0", AroundClamp({ToDac(6, 0)}, true)},
        {"SETOFFSET 1 4096", AroundClamp({ToDac(6, 63)}, true), {20, "offset 4096 too high"}},
        {"SETOFFSET 1 0x4002", AroundClamp({ToDac(4, 0)}, false)},
        {"SETOFFSET 4 7", {}, {20, "SetOffset(4!,7)"}}});
  // The query returns the 500 that was asked for and not the 0.5 that was sent in its place. An
  // unknown input number comes back as the result.
  EXPECT_EQ(CALL(device, SetGain, 0, KD_QUERY), 500);
  EXPECT_EQ(CALL(device, SetGain, 4, 2048), 4);
  EXPECT_EQ(device.TakeError(), (Error{20, "SetGain(4!,2048)"}));
}

// A setter answers with what it replaced; for all inputs, that is input 1's.
TEST_F(DxFrontEnd, SettersReturnWhatTheyReplaced) {
  const Device device = Open(BoardType::Dx);
  EXPECT_EQ(CALL(device, SetGain, 2, 3000), 2048);
  // Input 0 means all inputs. The answer is 2048 from input 1 and not the 3000 that input 2 has
  // just been given, and the query after it shows that input 2 was overwritten too.
  EXPECT_EQ(CALL(device, SetGain, 0, 1536), 2048);
  EXPECT_EQ(CALL(device, SetGain, 2, KD_QUERY), 1536);
  EXPECT_EQ(CALL(device, SetOffset, 3, 100), 2048);
  EXPECT_EQ(CALL(device, SetOffset, 0, 200), 2048);
  EXPECT_EQ(CALL(device, SetOffset, 3, KD_QUERY), 200);
  EXPECT_EQ(CALL(device, SetAnalogValue, 17, 0), 128);
  EXPECT_EQ(CALL(device, SetAnalogValue, 17, 0), 0);
  EXPECT_EQ(CALL(device, SetAnalogValue, 19, 7), 89);
  EXPECT_EQ(CALL(device, SelInputLUT, 2), 1);
  EXPECT_EQ(CALL(device, SelInputLUT, 0), 2);
  EXPECT_EQ(CALL(device, SelInput, 2), 1);
  // Selecting input 0 selects input 1, as the next query shows.
  EXPECT_EQ(CALL(device, SelInput, 0), 2);
  EXPECT_EQ(CALL(device, SelInput, KD_QUERY), 1);
  EXPECT_EQ(CALL(device, SelVideoMode, 4), 0);
  EXPECT_EQ(CALL(device, SelVideoMode, 2), 4);
  EXPECT_EQ(CALL(device, SelVideoMode, KD_REAPPLY), 2);
  EXPECT_EQ(CALL(device, SelVideoMode, KD_QUERY), 2);
  EXPECT_EQ(CALL(device, SetScalerMode, 0, 1, 0), 0);
  EXPECT_EQ(CALL(device, SetScalerMode, 3, 1, 2), 0);
  EXPECT_EQ(device.TakeError(), kOk);
}

TEST_F(DxFrontEnd, AnInputBringsItsOwnLevels) {
  const Device device = Open(BoardType::Dx);
  // Input 1 is selected at first, so levels for inputs 2 and 3 are stored without being sent. They
  // go out with the selection: first the input, then the offset with its clamp preset, then the
  // gain. For input 3 the gain is one code, because channel 5 already holds 63.
  Play(device,
       {{"SETGAIN 2 3072", {}},
        {"SETOFFSET 2 4095", {}},
        {"SETOFFSET 3 0x4002", {}},
        {"SELINPUT 2", AroundClamp({ToDecoder(14, 0x39), ToDac(4, 63), ToDac(6, 63)}, true,
                                   {ToDac(5, 63), ToDac(7, 37)})},
        {"SELINPUT 3", AroundClamp({ToDecoder(14, 0x3A), ToDac(4, 0)}, false, {ToDac(7, 30)})},
        {"SELINPUT 4", {}, {20, "SelInput(4!)"}}});
  EXPECT_EQ(CALL(device, SelInput, 0), 3);
  EXPECT_EQ(Decoder(14), 0x38);

  // Only the first transfer fails here, the one that switches the input. The selection stays at
  // input 1, yet the levels of input 2 are still sent, so DAC channel 7 holds 37 for its gain of
  // 3072.
  kdsim::SetFaults({.failTransfer = 1, .failCount = kAttempts});
  EXPECT_EQ(device.Run("SELINPUT 2"), (Error{51, "SelInput(2)i - i2c write timeout"}));
  EXPECT_EQ(CALL(device, SelInput, KD_QUERY), 1);
  EXPECT_EQ(kdsim::Inspect().octalDac[7], 37);
  // Now the decoder takes the new input and the DAC takes nothing. Input 3 counts as selected
  // although its levels are reported as failed.
  kdsim::SetFaults({.noOctalDac = true});
  EXPECT_EQ(device.Run("SELINPUT 3"), (Error{51, "SelInput(3)og - i2c write timeout"}));
  EXPECT_EQ(CALL(device, SelInput, KD_QUERY), 3);
}

TEST_F(DxFrontEnd, VideoModesChooseStandardAndSource) {
  const Device device = Open(BoardType::Dx);
  const auto among = [](int mode, std::initializer_list<int> modes) {
    return std::ranges::count(modes, mode) > 0;
  };
  for (int mode = 0; mode <= 30; ++mode) {
    SCOPED_TRACE(mode);
    const std::string number = std::to_string(mode);
    if (mode == 7 || (mode >= 10 && mode <= 20) || mode == 30) {
      const Error refused{20, "SelVideoMode(" + number + "!)"};
      // A refused mode is stored all the same: 0x4001, which applies the current mode again,
      // repeats the error with this number, and the query below returns it. The text built here
      // lives until Play returns, so the pointer in the step stays valid that long.
      Play(device, {{("SELVIDEOMODE " + number).c_str(), {}, refused},
                    {"SELVIDEOMODE 0x4001", {}, refused}});
    } else {
      EXPECT_EQ(device.Run("SELVIDEOMODE " + number), kOk);
      const bool sixty = among(mode, {2, 4, 21}) || mode >= 23;
      EXPECT_EQ(Decoder(15), sixty ? 0x50 : 0x10);
      EXPECT_EQ(Decoder(17), sixty ? 44 : 89);
      EXPECT_EQ(Crop(), (sixty ? std::array{3, 15, 640, 240} : std::array{3, 21, 768, 288}));
      EXPECT_EQ(Decoder(13), among(mode, {5, 22}) ? 0x05 : 0x04);
      EXPECT_EQ(Decoder(6), among(mode, {1, 2, 6, 21, 22}) ? 0xAE : 0x2E);
      // Applying an accepted mode again has nothing to send, since the chip already holds all of
      // it.
      Play(device, {{"SELVIDEOMODE 0x4001", {}}});
    }
    EXPECT_EQ(CALL(device, SelVideoMode, KD_QUERY), mode);
  }
}

TEST_F(DxFrontEnd, AnalogValuesAreScaledToTheirRegisters) {
  const Device device = Open(BoardType::Dx);
  const auto values = [&] {
    std::vector<int> found;
    for (int n = 17; n <= 21; ++n) found.push_back(CALL(device, SetAnalogValue, n, KD_QUERY));
    return found;
  };
  EXPECT_THAT(values(), ElementsAre(128, 128, 89, 128, 128));
  // Value 17 is sent with its top bit flipped: 0 becomes 0x80, 255 becomes 0x7F, and the default
  // 128 becomes 0. Values 18 and 19 go out as they are, 20 and 21 at about half. Value 23 carries
  // a register in its low byte and the content in its high byte, so 0x551A writes 0x55 to register
  // 26, and 80 writes 0 to register 80, which has no shadow.
  Play(device,
       {{"SETANALOGVALUE 17 0", {ToDecoder(7, 0x80)}},
        {"SETANALOGVALUE 17 255", {ToDecoder(7, 0x7F)}},
        {"SETANALOGVALUE 18 10", {ToDecoder(25, 10)}},
        {"SETANALOGVALUE 19 20", {ToDecoder(17, 20)}},
        {"SETANALOGVALUE 20 255", {ToDecoder(18, 127)}},
        {"SETANALOGVALUE 21 100", {ToDecoder(19, 49)}},
        {"SETANALOGVALUE 20 256", {}, {20, "SetAnalogValue(20,256!)s - illegal color value"}},
        {"SETANALOGVALUE 23 0x551A", {ToDecoder(26, 0x55)}},
        {"SETANALOGVALUE 23 80",
         {ToDecoder(80, 0)},
         {51, "SetAnalogValue(23,80) - ill i2c shadow address"}},
        {"SETANALOGVALUE 24 3", {ToDecoder(16, 3)}},
        {"SETANALOGVALUE 24 4",
         {},
         {20, "SetAnalogValue(24,4) - illegal vertical noise reduction mode"}},
        {"SETANALOGVALUE 16 5", {}}});
  EXPECT_THAT(values(), ElementsAre(255, 10, 20, 255, 100));
  // Value 22 reads the shadow of the register named by its argument; 26 still holds the 0x55
  // written above, and 200 lies beyond the shadow and answers 0.
  EXPECT_EQ(CALL(device, SetAnalogValue, 22, 26), 0x55);
  EXPECT_EQ(CALL(device, SetAnalogValue, 22, 200), 0);

  // A host's value is stored even if it does not arrive, but a standard's default is not.
  kdsim::SetFaults({.noDecoder = true});
  EXPECT_EQ(device.Run("SETANALOGVALUE 17 9").code, 51);
  EXPECT_EQ(device.Run("SELVIDEOMODE 4"), (Error{51, "SelVideoMode(4) - i2c write timeout"}));
  // 17 now holds the 9 that failed to arrive, while 19 keeps its 20. Only when mode 4 gets through
  // does 19 become 44.
  EXPECT_THAT(values(), ElementsAre(9, 10, 20, 255, 100));
  kdsim::SetFaults({});
  EXPECT_EQ(device.Run("SELVIDEOMODE 4"), kOk);
  EXPECT_THAT(values(), ElementsAre(128, 128, 44, 128, 128));
}

TEST_F(DxFrontEnd, LookUpTablesAreFixedModes) {
  const Device device = Open(BoardType::Dx);
  // A stretch does not load a table but picks one of the fixed modes and hands it to SelInputLUT.
  // That is why an unsuitable range is refused in the name of SelInputLUT, and why the last good
  // stretch counts as mode 3 in the check at the end.
  Play(device, {{"SELINPUTLUT 0", {ToDecoder(48, 0x9F)}},
                {"SELINPUTLUT 3", {ToDecoder(48, 0xAF)}},
                {"SELINPUTLUT 4", {}, {20, "SelInputLUT(4!)"}},
                {"WRITELUTSTRETCH 0 0 0 255 16", {ToDecoder(48, 0xBF)}},
                {"WRITELUTSTRETCH 2 0 0 255 15", {ToDecoder(48, 0x8F)}},
                {"WRITELUTSTRETCH 0 0 16 255 0", {ToDecoder(48, 0xAF)}},
                {"WRITELUTSTRETCH 0 0 10 255 0", {}, {20, "SelInputLUT(4!)"}},
                {"WRITELUTSTRETCH 3 0 0 255 255", {}, {20, "WriteLUTStretch(3!,..)"}},
                {"SELCHROMINANCEFILTER 1", {}}});
  EXPECT_EQ(CALL(device, SelInputLUT, 1), 3);
}

TEST_F(DxFrontEnd, TheTimingWindowBecomesTheCropWindow) {
  const Device device = Open(BoardType::Dx);
  // The timing lines by themselves must send nothing; only LOADTIMINGRAM moves the crop window.
  const auto load = [&](std::initializer_list<const char*> lines) {
    for (const char* line : lines) Play(device, {{line, {}}});
    EXPECT_EQ(device.Run("LOADTIMINGRAM"), kOk);
    return Crop();
  };
  EXPECT_THAT(load({}), ElementsAre(3, 21, 768, 288));
  EXPECT_THAT(load({"SETSCALERMODE 0 1 0"}), ElementsAre(3, 21, 768, 576));
  // Both ends count: 459 - 160 + 1 = 300 wide and 699 - 600 + 1 = 100 high. The vertical start is
  // held at 511, the most that its nine bits can take.
  EXPECT_THAT(load({"SETVIDEOTIMING 0 160 459 1 32 1", "SETVIDEOTIMING 1 600 699 1 32 1"}),
              ElementsAre(11, 511, 300, 100));
  // Neither of these two lines may change the window.
  EXPECT_THAT(load({"SETVIDEOTIMING 0 0 9 1 32 0", "SETVIDEOTIMING 1 0 9 1 33 1"}),
              ElementsAre(11, 511, 300, 100));
  EXPECT_EQ(CALL(device, SetScalerMode, 0, KD_QUERY, 0), 1);
  EXPECT_EQ(CALL(device, SetScalerMode, 0, 0, 0), 1);
  // A window of a few units moves the start but leaves the size at 300 by 100.
  EXPECT_THAT(load({"SETVIDEOTIMING 0 1 9 1 32 1", "SETVIDEOTIMING 1 0 9 1 32 1"}),
              ElementsAre(3, 3, 300, 100));
  Play(device, {{"SETVIDEOTIMING 2 3 4 5 6 1", {}, {20, "SetVideoTiming(2!,3,4,5,6,1)"}},
                {"SETVIDEOTIMING 0 3 4 5 6 2", {}, {20, "SetVideoTiming(0!,3,4,5,6,2)"}}});
}

TEST_F(DxFrontEnd, ScalerModesSetTheirBits) {
  const Device device = Open(BoardType::Dx);
  // Several settings share a register, so each value has to keep the bits of the others. In
  // 0x00030005 the high word 3 becomes 0x60 in register 40, beside the crop bit 0x04, which makes
  // 0x64. In mode 3 the ninth bits of both numbers go to register 43: 0x111 adds 0x10 and 0x133
  // adds 0x04.
  Play(
      device,
      {{"SETSCALERMODE 1 2 0x00030005", {ToDecoder(40, 0x64), ToDecoder(36, 0xAE)}},
       {"SETSCALERMODE 1 1 0", {ToDecoder(40, 0xE4)}},
       {"SETSCALERMODE 1 0 0", {ToDecoder(40, 0x04), ToDecoder(36, 0x8E)}},
       {"SETSCALERMODE 1 4 0", {ToDecoder(48, 0xEF)}},
       {"SETSCALERMODE 1 3 0", {ToDecoder(48, 0xAF)}},
       {"SETSCALERMODE 2 0 1", {ToDecoder(32, 0x10)}},
       {"SETSCALERMODE 2 1 1", {ToDecoder(48, 0x8F)}},
       {"SETSCALERMODE 2 2 0", {ToDecoder(48, 0x9F)}},
       {"SETSCALERMODE 3 0x111 0x22",
        {ToDecoder(41, 0x11), ToDecoder(42, 0x22), ToDecoder(43, 0x10)}},
       {"SETSCALERMODE 3 0x111 0x133", {ToDecoder(42, 0x33), ToDecoder(43, 0x14)}},
       {"SETSCALERMODE 4 2 1", {ToDecoder(43, 0x15), ToDecoder(32, 0x50)}},
       {"SETSCALERMODE 1 2 8", {}, {20, "SetScalerMode(1,.) - illegal horizontal mode"}},
       {"SETSCALERMODE 1 2 0x40000", {}, {20, "SetScalerMode(1,.) - illegal vertical filter mode"}},
       {"SETSCALERMODE 1 5 0", {}, {20, "SetScalerMode(1,.) - illegal filter parameter selection"}},
       {"SETSCALERMODE 2 3 0", {}, {20, "SetScalerMode(2,.) - illegal lut mode"}},
       {"SETSCALERMODE 4 4 0", {}, {20, "SetScalerMode(4,.) - illegal output field mode"}},
       {"SETSCALERMODE 5 16 0", {}, {20, "SetScalerMode(5!,.)\n"}},
       {"SETSCALERMODE 6 0 0", {}, {20, "SetScalerMode(6!,.)\n"}}});
  // The handler sees only the low word of the mode.
  EXPECT_NE(device.Run("SETSCALERMODE 0x10005 16 0"), kOk);

  // Only the low byte of each coefficient is sent, so 0x102 becomes 2 and -1 becomes 0xFF. The
  // address travels as a 32-bit argument. On the second call just the changed coefficient goes
  // out.
  int32_t coefficients[] = {1, 0x102, -1, 4};
  const auto send = [&] {
    kdsim::StartTrace();
    CALL(device, SetScalerMode, 5, reinterpret_cast<uint32_t>(coefficients), 0);
    return TracedMessages();
  };
  EXPECT_THAT(send(), ElementsAre(ToDecoder(44, 1), ToDecoder(45, 2), ToDecoder(46, 0xFF),
                                  ToDecoder(47, 4)));
  coefficients[2] = 9;
  EXPECT_THAT(send(), ElementsAre(ToDecoder(46, 9)));
}

// Each transfer of a command fails in turn. Repeating the command has to make up for it, and
// repeating it once more has nothing left to send.
TEST_F(DxFrontEnd, AFailedSettingIsSentAgainAndAGoodOneIsNot) {
  // `before` leaves the chips in a state from which `line` has something to send. `alwaysSent`
  // counts the transfers that go out even when nothing has changed.
  struct Case {
    const char* before;
    const char* line;
    size_t alwaysSent = 0;
  };
  constexpr size_t kClampPreset = 4;
  const Case cases[] = {
      {"SETGAIN 1 0x4002", "SETGAIN 1 3072"},
      {"SETOFFSET 1 0x4002", "SETOFFSET 1 4095", kClampPreset},
      {"SELINPUT 2", "SELINPUT 3", kClampPreset},
      {"SELVIDEOMODE 5", "SELVIDEOMODE 21"},
      {"SETANALOGVALUE 18 1", "SETANALOGVALUE 18 2"},
      {"SETANALOGVALUE 24 1", "SETANALOGVALUE 24 2"},
      {"SELINPUTLUT 0", "SELINPUTLUT 3"},
      {"SETSCALERMODE 3 1 2", "SETSCALERMODE 3 0x103 0x104"},
  };
  const Device device = Open(BoardType::Dx);
  const auto chips = [] { return std::pair(kdsim::Inspect().decoder, kdsim::Inspect().octalDac); };
  for (const Case& test : cases) {
    const auto prepare = [&] {
      // Runs again before each round, because the failed and repeated commands have left the chips
      // in the wanted state, from which nothing would be sent.
      for (const char* line : {"SETGAIN 0 0", "SETOFFSET 0 0", test.before}) device.Run(line);
    };
    prepare();
    const size_t transfers = Sent(device, test.line).size();
    // Without a transfer beyond the fixed ones, the repeats below would prove nothing.
    ASSERT_GT(transfers, test.alwaysSent) << test.line;
    const auto wanted = chips();
    for (uint32_t n = 1; n <= transfers; ++n) {
      SCOPED_TRACE(Message() << test.line << ", transfer " << n);
      prepare();
      // The count uses up all attempts of transfer n and nothing more, so later transfers and the
      // repeated command get through without resetting the faults.
      kdsim::SetFaults({.failTransfer = n, .failCount = kAttempts});
      EXPECT_EQ(device.Run(test.line).code, 51);
      EXPECT_THAT(Sent(device, test.line), Not(IsEmpty()));
      EXPECT_EQ(chips(), wanted);
      EXPECT_THAT(Sent(device, test.line), SizeIs(test.alwaysSent));
    }
  }
}

}  // namespace
}  // namespace kdtest
