// What the tests of the command core share: handles without a board, and handlers that record how
// the driver calls them.
#pragma once

#include <array>

#include "tests/support/driver_test.h"

namespace kdtest {

using Words = std::array<uint32_t, 15>;

// What a handler is called with when a line gives it no argument.
constexpr Words kFiller = {0x22222222, 0x33333333, 0x44444444, 0x55555555, 0x66666666,
                           0x77777777, 0x88888888, 0x99999999, 0xAAAAAAAA, 0xBBBBBBBB,
                           0xCCCCCCCC, 0xDDDDDDDD, 0xEEEEEEEE, 0xFFFFFFFF, 0x11111110};

struct Call {
  DeviceHandle* handle;
  Words words;
  std::string text;  // behind word 0, for a handler that takes a text
};

// Every call of the handlers below, since the test began.
std::vector<Call>& Calls();

// Handlers with the binary form of a slot or a user function.
KdHandler Recorder();      // returns RecorderResult()
KdHandler TextRecorder();  // also keeps the text that word 0 points to
KdHandler RealRecorder();  // returns RealResult() as a double
uint32_t& RecorderResult();
double& RealResult();

// A host's initialisation function that does nothing: the handle has the framework's defaults and
// no board data.
int KD_STDCALL InitialiseNothing(DeviceHandle* handle, const char* iniFile,
                                 const char* const* section);

// The words of `line` as a handler receives them: `values`, then the filler.
Words WordsOf(std::initializer_list<uint32_t> values);
// A double as two words, low one first.
std::pair<uint32_t, uint32_t> Halves(double value);

// The name of each slot, as hosts know it; " " for those without.
extern const std::array<const char*, KD_SLOT_COUNT> kSlotNames;

class CoreTest : public DriverTest {
 protected:
  void SetUp() override { Calls().clear(); }
};

// For the tests that hold all three drivers to the same behaviour.
class EveryDriver : public CoreTest, public ::testing::WithParamInterface<BoardType> {};

std::string DriverName(const ::testing::TestParamInfo<BoardType>& info);

}  // namespace kdtest
