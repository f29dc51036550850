/*
 * Drives convolve.dll from outside: offers it a Grabber that records the calls it gets, sends it
 * events, and works the controls of its dialog. The plugin's state is a Block, with the index of
 * the chosen kernel first, nine coefficients from the fourth number on, then the shift and the
 * offset. Those last eleven numbers are what the dialog's edits show and what SET3X3KERNELCOEFF
 * carries. TakeCalls also empties the record, so each expectation covers the calls since the one
 * before.
 */
#include <gmock/gmock.h>

#include <array>
#include <string>
#include <vector>

#include "tests/desktop/user.h"
#include "tests/plugins/host.h"

namespace kd::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

using Block = std::array<int32_t, 14>;

class Convolve : public testing::Test {
 protected:
  void Open() {
    plugin.ShowDialog();
    window = WaitForWindow(GetCurrentProcessId(), "Filter Properties");
    kernels = Controls(window, "ComboBox").at(0);
  }

  // The eleven edits, each behind a blank.
  std::string Shown() const {
    std::string numbers;
    for (const HWND edit : Controls(window, "Edit")) numbers += " " + Text(edit);
    return numbers;
  }

  Grabber grabber;
  Plugin plugin{"convolve.dll"};
  // Set by Open, which a test must call before it uses either.
  HWND window, kernels;
};

TEST_F(Convolve, KeepsOnlyAGrabberWithTheFilter) {
  // Bits 0x80, 0x40 and 0x10 must all be set: 0x50, 0x90 and 0xC0 each lack one of them. 0x20
  // makes no difference.
  const struct {
    uint8_t caps;
    uint8_t type;
    bool accepted;
  } cases[] = {{0xD0, 3, true},  {0xF0, 3, true},  {0x90, 3, false}, {0x50, 3, false},
               {0xC0, 3, false}, {0xD0, 9, false}, {0xD0, 15, false}};
  for (const auto& [caps, type, accepted] : cases) {
    Grabber other;
    other.caps[1] = caps;
    other.type = type;
    // A grabber known to be good goes first, so the event below shows who is kept: a refused offer
    // or a null one leaves the earlier grabber in place.
    ASSERT_EQ(plugin.Offer(&grabber), 1);
    EXPECT_EQ(plugin.Offer(&other), accepted);
    EXPECT_EQ(plugin.Offer(nullptr), 0);
    plugin.Call(4, {0});
    EXPECT_THAT((accepted ? other : grabber).TakeCalls(), ElementsAre("SETKERNELFILTER 0"));
  }
  EXPECT_EQ(plugin.CallExport(4, {0, Word(&grabber)}), 0U);
  EXPECT_THAT(grabber.TakeCalls(), IsEmpty());
}

TEST_F(Convolve, EveryEventSendsTheFilterState) {
  plugin.Offer(&grabber);
  for (const uint32_t code : {2, 7, 3, 1}) plugin.Call(4, {code});
  EXPECT_THAT(grabber.TakeCalls(), ElementsAre("SETKERNELFILTER 1", "SETKERNELFILTER 1",
                                               "SETKERNELFILTER 0", "SETKERNELFILTER 0"));
}

TEST_F(Convolve, ShowsItsInitialBlockAndThenAStoredOne) {
  // Index 1 is Laplace2, but these are not that kernel's numbers. The dialog shows the name by the
  // index and the numbers as stored.
  EXPECT_EQ(plugin.Get<Block>(),
            (Block{1, 0, 9, -127, 127, -127, -127, 127, -127, -127, 127, -127, 1, 0}));
  plugin.Offer(&grabber);
  Open();
  EXPECT_EQ(ClientSize(window), "195x161");
  std::vector<std::string> layout;
  for (const HWND control : Controls(window))
    layout.push_back(Text(control) + " " + Place(control));
  EXPECT_THAT(layout, ElementsAre(StartsWith("Filter: 16,16 "), StartsWith("Laplace2 64,8 121x"),
                                  "-127 64,40 41x21", "127 104,40 41x21", "-127 144,40 41x21",
                                  "-127 64,60 41x21", "127 104,60 41x21", "-127 144,60 41x21",
                                  "-127 64,80 41x21", "127 104,80 41x21", "-127 144,80 41x21",
                                  StartsWith("Shift Right: 8,117 "), "1 64,112 41x21",
                                  StartsWith("Offset: 26,141 "), "0 64,136 41x21"));

  const std::string numbers = " 1 2 3 4 5 6 7 8 -2147483648 10 -11";
  // Index 10 is one past the last kernel, and the dialog then shows the first. The call expected
  // below is the only one, so opening with the initial block sent nothing.
  plugin.Set(Block{10, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, INT32_MIN, 10, -11});
  Open();
  EXPECT_EQ(Text(kernels), "Laplace1");
  EXPECT_EQ(Shown(), numbers);
  EXPECT_THAT(grabber.TakeCalls(), ElementsAre("SET3X3KERNELCOEFF" + numbers));
}

TEST_F(Convolve, ChoosingAKernelSendsIt) {
  plugin.Offer(&grabber);
  Open();
  int index = 0;
  // The last two numbers are shift and offset. Coefficients that add up to 0 have no shift; the
  // others add up to 2 to the power of the shift, as Smooth does with 16 and 4, so an even area
  // keeps its brightness.
  for (const auto& [name, numbers] : {
           std::pair<const char*, std::string>{"Laplace1", " 0 1 0 1 -4 1 0 1 0 0 0"},
           {"Laplace2", " -1 -2 -1 -2 12 -2 -1 -2 -1 0 0"},
           {"Horizontal", " -1 -1 -1 2 2 2 -1 -1 -1 0 0"},
           {"Vertical", " -1 2 -1 -1 2 -1 -1 2 -1 0 0"},
           {"Sobel", " -2 -2 0 -2 0 2 0 2 2 0 0"},
           {"Diagonal Shadow", " 2 1 0 1 2 -1 0 -1 -2 1 0"},
           {"Vertical Shadow", " 1 0 -1 2 1 -1 1 0 -1 1 0"},
           {"Sharpen1", " -1 -1 -1 -1 12 -1 -1 -1 -1 2 0"},
           {"Sharpen2", " -1 -1 -1 -1 10 -1 -1 -1 -1 1 0"},
           {"Smooth", " 1 1 1 1 8 1 1 1 1 4 0"},
       }) {
    // The dialog opens on index 1, so one step up reaches the first kernel and steps down reach
    // the rest.
    Press(kernels, index == 0 ? VK_UP : VK_DOWN);
    EXPECT_EQ(Text(kernels), name);
    EXPECT_EQ(Shown(), numbers);
    EXPECT_THAT(grabber.TakeCalls(), ElementsAre("SET3X3KERNELCOEFF" + numbers));
    EXPECT_EQ(plugin.Get<Block>()[0], index++);
  }

  // Text typed into the list's own edit or into a coefficient sends nothing and leaves the block
  // at Smooth, index 9.
  Replace(GetWindow(kernels, GW_CHILD), "none");
  Replace(Controls(window, "Edit").front(), "5");
  EXPECT_THAT(grabber.TakeCalls(), IsEmpty());
  EXPECT_EQ(plugin.Get<Block>(), (Block{9, 0, 9, 1, 1, 1, 1, 8, 1, 1, 1, 1, 4, 0}));
}

}  // namespace
}  // namespace kd::test
