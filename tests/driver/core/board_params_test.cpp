// The board parameters through slot 116, as a host lists, reads and calls them.
#include <cmath>
#include <cstring>

#include "tests/driver/core/core_test.h"

namespace kdtest {
namespace {

// With both names null, the index selects the entry and the buffer receives its description. A
// return of 0 becomes an empty string, so callers never see the prefilled text in that case.
std::string Describe(const Device& device, uint16_t index) {
  char text[256] = "untouched";
  return CALL(device, GetBoardParam, nullptr, nullptr, index, text) ? text : "";
}

// The key of a described entry: all before "=" or "[".
std::string KeyOf(const std::string& description) {
  // Without either character the search gives npos and substr keeps the whole text, as for
  // "Hue.MinMax", which has no function to show.
  return description.substr(0, description.find_first_of("=["));
}

TEST_P(EveryDriver, AHostListsTheWholeTable) {
  const Device device = Start(GetParam()).Open();
  std::vector<std::string> keys;
  // The number of keys found so far doubles as the next index, and the first empty description
  // ends the list.
  while (!Describe(device, static_cast<uint16_t>(keys.size())).empty()) {
    keys.push_back(KeyOf(Describe(device, static_cast<uint16_t>(keys.size()))));
  }
  const size_t entries = GetParam() == BoardType::Zeta ? 48 : GetParam() == BoardType::Lx ? 39 : 43;
  EXPECT_EQ(keys.size(), entries);
  // Past the end, nothing is written.
  char text[16] = "untouched";
  // An empty name selects by index just as a null one does. The buffer keeps its text through both
  // failing calls.
  EXPECT_EQ(CALL(device, GetBoardParam, "", nullptr, static_cast<uint16_t>(entries), text), 0);
  EXPECT_EQ(CALL(device, GetBoardParam, nullptr, nullptr, 0xFFFE, text), 0);
  EXPECT_STREQ(text, "untouched");
  EXPECT_EQ(keys.at(0), "Input.MinMax");
}

TEST_F(CoreTest, TheZetaTableHasItsKeysInTheirOrder) {
  const Device device = Start(BoardType::Zeta).Open();
  const char* keys[] = {
      "Input.MinMax",       "Input.Default",    "Input.Min",        "Input.Max",
      "InputLut.MinMax",    "InputLut.Default", "InputLut.Min",     "InputLut.Max",
      "InputLut.Channels",  "Banks.Max",        "PixelClock.Range", "PixelClock.Default",
      "PixelClock.Min",     "PixelClock.Max",   "PixelClock.Unit",  "PixelClock.StepWidth",
      "Offset.Range",       "Offset.Default",   "Offset.Min",       "Offset.Max",
      "Offset.Unit",        "Offset.StepWidth", "LowPass.Table",    "LowPass.Count",
      "LowPass.Values",     "Gain.Range",       "Gain.Default",     "Gain.Min",
      "Gain.Max",           "Gain.Unit",        "Gain.StepWidth",   "SyncInput.MinMax",
      "SyncInput.Default",  "SyncInput.Min",    "SyncInput.Max",    "Hue.MinMax",
      "Hue.Default",        "Hue.Min",          "Hue.Max",          "Saturation.MinMax",
      "Saturation.Default", "Saturation.Min",   "Saturation.Max",   "Video.Signal",
      "Video.Format",       "Video.Norm",       "Video.Mode",       "Analog.Values"};
  for (uint16_t index = 0; index < std::size(keys); ++index) {
    EXPECT_EQ(KeyOf(Describe(device, index)), keys[index]) << index;
  }
  EXPECT_EQ(Describe(device, 1), "Input.Default=1");
  // For an array the brackets hold the number of elements, followed by the first and the last one.
  EXPECT_EQ(Describe(device, 24), "LowPass.Values[2]=4800..20000");
  EXPECT_EQ(Describe(device, 35), "Hue.MinMax") << "a function entry without a function";
  const std::string function = Describe(device, 0);
  // "Input.MinMax=" and "()" together have 15 characters, so a longer text must name something
  // between them.
  EXPECT_TRUE(function.ends_with("()") && function.size() > 15) << function;
}

// Two markers separate the ways to fail: INT32_MIN + 1 when the driver finds nothing, and
// INT32_MIN when it reports success without writing a value.
int32_t Value(const Device& device, const char* name, const char* subName, uint16_t index = 0) {
  int32_t value = INT32_MIN;
  return CALL(device, GetBoardParam, name, subName, index, &value) ? value : INT32_MIN + 1;
}

TEST_F(CoreTest, AParameterIsFoundByItsNameAndSubNameInAnyCase) {
  const Device device = Start(BoardType::Zeta).Open();
  constexpr int32_t kNotFound = INT32_MIN + 1;
  // Name and sub-name are joined with a dot for the lookup, so "gain" with "MIN" finds the same
  // entry as the full "Gain.Min" with an empty or null sub-name. Half a key finds nothing.
  EXPECT_EQ(Value(device, "gain", "MIN"), 1536);
  EXPECT_EQ(Value(device, "Gain.Min", ""), 1536);
  EXPECT_EQ(Value(device, "GAIN.MIN", nullptr), 1536);
  EXPECT_EQ(Value(device, "Gain", nullptr), kNotFound);
  EXPECT_EQ(Value(device, "Gain", "Minimum"), kNotFound);
  // A name far longer than any key must simply not be found.
  EXPECT_EQ(Value(device, std::string(100, 'G').c_str(), "Min"), kNotFound);
  EXPECT_EQ(Value(device, "Banks", "Max", 7), 49) << "a value ignores the index";

  EXPECT_EQ(Value(device, "LowPass", "Values", 0), 4800);
  EXPECT_EQ(Value(device, "LowPass", "Values", 1), 20000);
  EXPECT_EQ(Value(device, "LowPass", "Values", 2), kNotFound);
  // With this special index the return value is the address of the entry itself, so no buffer is
  // needed and null is passed for it.
  const auto* entry = reinterpret_cast<const BoardParam*>(static_cast<uintptr_t>(
      CALL(device, GetBoardParam, "lowpass", "values", KD_PARAM_ENTRY, nullptr)));
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->name, "LowPass.Values");
  EXPECT_EQ(+entry->type, KD_PARAM_ARRAY);
  EXPECT_EQ(+entry->count, 2);
  EXPECT_EQ(entry->data.elements[1], 20000);
}

// A function entry hands out its function, which forwards a value to the command.
TEST_F(CoreTest, AHostCallsTheFunctionOfAFunctionEntry) {
  const Device device = Start(BoardType::Zeta).Open();
  const auto function = [&](const char* name, const char* subName) {
    // The function's address arrives as a signed 32-bit value. Going through uint32_t first keeps
    // a high address from being sign-extended.
    return reinterpret_cast<KdParamFunction>(
        static_cast<uintptr_t>(static_cast<uint32_t>(Value(device, name, subName))));
  };
  const KdParamFunction input = function("Input", "MinMax");
  ASSERT_NE(input, nullptr);
  input(device.Handle(), 2);
  EXPECT_EQ(input(device.Handle(), KD_QUERY), 2);
  EXPECT_EQ(CALL(device, SelInput, KD_QUERY), 2);
  EXPECT_EQ(device.TakeError(), kOk);

  const KdParamFunction pixelClock = function("PixelClock", "Range");
  // The function takes kilohertz and returns the previous setting, here the initial 14750, while
  // SetPixelFreq answers in megahertz: 18000 becomes 18.
  EXPECT_EQ(pixelClock(device.Handle(), 18000), 14750);
  EXPECT_EQ(CALL(device, SetPixelFreq, KD_QUERY), 18);
  EXPECT_EQ(pixelClock(device.Handle(), 12345), 18000);
  EXPECT_EQ(CALL(device, SetPixelFreq, KD_QUERY), 12345 * 0.001);
  // The megahertz value is scaled back and truncated, and rounding in 12345 * 0.001 could put it
  // just below 12345. The expected value repeats that arithmetic for this reason.
  EXPECT_EQ(pixelClock(device.Handle(), 12000), static_cast<int32_t>(12345 * 0.001 * 1000));
  // The entry exists but holds no function. A key that was not found would give INT32_MIN + 1
  // here, which is not null.
  EXPECT_EQ(function("Hue", "MinMax"), nullptr);
}

}  // namespace
}  // namespace kdtest
