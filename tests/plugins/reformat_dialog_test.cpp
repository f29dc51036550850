/*
 * Drives reformat's tool window with clicks and keys, and compares what it shows with the
 * parameter block, the output image's header and the calls that reach the grabber. Open offers the
 * grabber before it shows the window and then collects the controls, on whose order the helpers
 * rely. OpenWithImage first has an output created, so that the window opens with an input already
 * known.
 */
#include <gmock/gmock.h>

#include <set>
#include <thread>

#include "tests/desktop/user.h"
#include "tests/plugins/host.h"

namespace kd::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The values are indexes: edits 0 to 3 describe the input, 4 to 7 the output in this order, and
// edit 8 holds the tap count.
enum Row { kPitch, kWidth, kHeight, kBits };
// Each column has four up-downs, one per row, so "+-8" for the height is number 1 * 4 + 2 = 6. The
// last up-down belongs to the taps.
enum Column { kTimes2, kBy8, kBy1 };
enum Half { kUp = 3, kDown = 17 };  // where an up-down button is clicked

class ReformatDialog : public testing::Test {
 protected:
  void Open() {
    plugin.Offer(&grabber);
    plugin.ShowDialog();
    window = WaitForWindow(GetCurrentProcessId(), "Image conversion properties");
    edits = Controls(window, "Edit");
    upDowns = Controls(window, "msctls_updown32");
    mode = Controls(window, "ComboBox").at(0);
    greyscale = ControlNamed(window, "Greyscale");
    enableTaps = ControlNamed(window, "Enable tap transformation");
  }

  void OpenWithImage() {
    output = plugin.CreateOutput(input);
    Open();
  }

  // The four edits from `first` on, in the form of Header::Shape.
  std::string Shown(int first) {
    return Text(edits[first]) + " " + Text(edits[first + 1]) + "x" + Text(edits[first + 2]) + " " +
           Text(edits[first + 3]);
  }

  // A change has to arrive in three places: the edits, the block, and the header of the image that
  // the host already holds.
  void ExpectOutput(const std::string& shape) {
    EXPECT_EQ(Shown(4), shape);
    EXPECT_EQ(Block().output.Shape(), shape);
    EXPECT_EQ(output->Shape(), shape);
  }

  void Enter(Row row, const std::string& text) {
    Click(edits[4 + row]);
    Replace(edits[4 + row], text);
    // Leaving the edit is what makes the number count.
    Press(edits[4 + row], VK_TAB);
  }

  void Step(Row row, Column column, Half half) { ClickAt(upDowns[column * 4 + row], 8, half); }
  void StepTaps(Half half) { ClickAt(upDowns.back(), 8, half); }
  ReformatBlock Block() { return plugin.Get<ReformatBlock>(); }
  static bool Checked(HWND box) { return SendMessageA(box, BM_GETCHECK, 0, 0); }

  // Members are destroyed in reverse order, so the plug-in goes before the images and the grabber
  // that it was given.
  Grabber grabber;
  Image input = MakeImage(1280, 640, 960, 16);
  Image output;
  Plugin plugin{"reformat.dll"};
  HWND window, mode, greyscale, enableTaps;
  std::vector<HWND> edits, upDowns;
};

TEST_F(ReformatDialog, IsLaidOutAndTabsInTheHostsLoop) {
  OpenWithImage();
  EXPECT_EQ(ClientSize(window), "355x489");
  for (const auto& [caption, place] : {std::pair{"Input image paramters:", "10,10 120x190"},
                                       {"Output image parameters:", "140,10 205x190"},
                                       {"Multiple tap transformation:", "10,210 335x100"},
                                       {"Output preview:", "10,320 335x116"},
                                       {"Reset", "270,451 75x25"}}) {
    EXPECT_EQ(Place(ControlNamed(window, caption)), place);
  }
  std::vector<std::string> captions;
  for (const HWND control : Controls(window)) {
    char kind[16] = {};
    GetClassNameA(control, kind, sizeof(kind));
    // Edits are left out because their text is a value, not a caption.
    if (lstrcmpiA(kind, "Edit") != 0 && !Text(control).empty()) captions.push_back(Text(control));
  }
  EXPECT_THAT(captions, ElementsAre("Input image paramters:", "Pitch:", "Width:", "Height:",
                                    "Bit/Pixel:", "Output image parameters:", "Pitch:", "Width:",
                                    "Height:", "Bit/Pixel:", "*/2", "+-8", "+-1", "Greyscale",
                                    "Multiple tap transformation:", "Enable tap transformation",
                                    "No. of taps:", "Apply line wise", "Output preview:", "Reset"));
  EXPECT_EQ(SendMessageA(mode, CB_GETCOUNT, 0, 0), 2);
  char secondMode[32] = {};
  SendMessageA(mode, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(secondMode));
  EXPECT_STREQ(secondMode, "Apply on single line");

  // The input's edits can be read but not changed.
  Type(edits[0], "9");
  EXPECT_EQ(Shown(0), "1280 640x960 16");
  EXPECT_THAT(grabber.TakeCalls(), IsEmpty());

  // The mode box is missing from the order because it is disabled until taps are enabled. Passing
  // through unchanged edits must not ask for a new image.
  std::vector<HWND> order(edits.begin(), edits.begin() + 8);
  order.insert(order.end(), {greyscale, enableTaps, ControlNamed(window, "Reset"), edits[0]});
  TabThrough(order);
  EXPECT_THAT(grabber.TakeCalls(), IsEmpty());
}

TEST_F(ReformatDialog, BeforeTheFirstImageItResetsAndRefusesSizes) {
  Open();
  EXPECT_THAT(grabber.TakeCalls(), ElementsAre("refresh"));
  // Opening alone sets the tap count to 2 and leaves the rest 0. Without an image there is no
  // buffer for a size to fit in, so the size changes below are refused while the tap switch works.
  EXPECT_EQ(Block(), ReformatBlock{.taps = 2});
  Step(kPitch, kBy8, kUp);
  Enter(kHeight, "5");
  Click(enableTaps);
  EXPECT_EQ(Block(), (ReformatBlock{.tapsOn = 1, .taps = 2}));

  // The window is already open here, so the new input must reach its edits without another
  // showing.
  output = plugin.CreateOutput(input);
  EXPECT_EQ(Shown(0), "1280 640x960 16");
  ExpectOutput("1280 640x960 16");
}

TEST_F(ReformatDialog, UpDownsStepWithinTheBuffer) {
  OpenWithImage();
  // The buffer stays at 1280 * 960 = 1228800 bytes, however small the output becomes. Doubling the
  // width first would need 2560 * 960, so nothing changes; at 473 lines a pitch of 2560 takes
  // 1210880 and fits. Later, 17 bits would need 3 * 1273 * 473 = 1806387 bytes, and 8 - 8 bits
  // would leave none. Halving 7 bits gives 3.
  const struct {
    Row row;
    Column column;
    Half half;
    const char* shape;
  } steps[] = {
      {kWidth, kTimes2, kUp, "1280 640x960 16"},    {kHeight, kBy1, kUp, "1280 640x960 16"},
      {kHeight, kTimes2, kDown, "1280 640x480 16"}, {kHeight, kBy8, kDown, "1280 640x472 16"},
      {kHeight, kBy1, kUp, "1280 640x473 16"},      {kPitch, kTimes2, kUp, "2560 640x473 16"},
      {kPitch, kBy8, kUp, "2568 640x473 16"},       {kPitch, kBy1, kDown, "2567 640x473 16"},
      {kWidth, kTimes2, kUp, "2567 1280x473 16"},   {kWidth, kBy8, kDown, "2567 1272x473 16"},
      {kWidth, kBy1, kUp, "2567 1273x473 16"},      {kBits, kBy1, kUp, "2567 1273x473 16"},
      {kBits, kBy8, kDown, "2567 1273x473 8"},      {kBits, kBy8, kDown, "2567 1273x473 8"},
      {kBits, kBy1, kDown, "2567 1273x473 7"},      {kBits, kTimes2, kDown, "2567 1273x473 3"},
  };
  for (const auto& [row, column, half, shape] : steps) {
    grabber.acquiring = !grabber.acquiring;
    Step(row, column, half);
    ExpectOutput(shape);
    // A refused step asks for a new image too; whether the grabber is acquiring decides which call
    // it gets.
    EXPECT_THAT(grabber.TakeCalls(), ElementsAre(grabber.acquiring ? "restart" : "refresh"));
  }

  // The plain copy still takes the whole input, though the header now describes less.
  plugin.Calculate(input, output);
  EXPECT_EQ(memcmp(output->data, input->data, input->Pixels().size()), 0);

  // Moves all three tap settings off their defaults, so that Reset has something to undo.
  Click(enableTaps);
  StepTaps(kUp);
  Press(mode, VK_DOWN);
  Click(ControlNamed(window, "Reset"));
  ExpectOutput("1280 640x960 16");
  EXPECT_EQ(Block(), (ReformatBlock{*input, *input, 0, 0, 0, 2}));
  EXPECT_FALSE(Checked(enableTaps));
}

TEST_F(ReformatDialog, TypedNumbersCountWhenTheEditIsLeft) {
  OpenWithImage();
  // 961 lines are one too many for the buffer. A refused number is replaced by the old one, yet
  // still causes a refresh, unlike the unchanged 960 below.
  for (const char* refused : {"0", "-4", "961"}) {
    Enter(kHeight, refused);
    ExpectOutput("1280 640x960 16");
    EXPECT_THAT(grabber.TakeCalls(), ElementsAre("refresh"));
  }
  Enter(kHeight, "960");
  EXPECT_THAT(grabber.TakeCalls(), IsEmpty());

  // The height comes first, since a pitch of 65536 would not fit with 960 lines. At the end 65536
  // * 65536 is 0 in 32 bits and must still be refused.
  Enter(kHeight, "2");
  Enter(kPitch, " +65536");
  Enter(kWidth, "1");
  Enter(kBits, "8");
  ExpectOutput("65536 1x2 8");
  Enter(kHeight, "65536");
  ExpectOutput("65536 1x2 8");
}

TEST_F(ReformatDialog, TextThatIsNoNumberIsReported) {
  OpenWithImage();
  // The last text is 2^32 + 1, which would wrap to a valid 1.
  for (const std::string text : {"12x", "", "4294967297"}) {
    std::string message;
    // The message box holds up Enter until it is answered, so another thread has to do that.
    std::thread reader(
        [&] { message = AnswerMessageBox(WaitForWindow(GetCurrentProcessId(), "plugins_test")); });
    Enter(kWidth, text);
    reader.join();
    EXPECT_EQ(message, "'" + text + "' is not a valid integer value");
    EXPECT_EQ(Block().output.Shape(), "1280 640x960 16");
  }
  EXPECT_THAT(grabber.TakeCalls(), IsEmpty());
}

TEST_F(ReformatDialog, GreyscaleNeedsMoreThanEightBits) {
  OpenWithImage();
  // Bit 16 stands for flags that the box does not own: it may set and clear just the 4.
  output->flags = 16;
  Click(greyscale);
  EXPECT_EQ(output->flags, 16 | 4);
  EXPECT_THAT(grabber.TakeCalls(), ElementsAre("refresh"));

  Step(kBits, kBy8, kDown);
  EXPECT_FALSE(Checked(greyscale));
  EXPECT_EQ(output->flags, 16);
  EXPECT_THAT(grabber.TakeCalls(), ElementsAre("refresh", "refresh"));
}

TEST_F(ReformatDialog, TapControlsSetOnlyTheBlockAndThePreview) {
  OpenWithImage();
  const HWND preview = Controls(window, "Static").back();
  ASSERT_EQ(ClientSize(preview), "207x71");
  std::set<std::vector<uint32_t>> pictures{Photograph(preview)};
  EXPECT_FALSE(IsWindowEnabled(mode) || IsWindowEnabled(upDowns.back()));

  Click(enableTaps);
  // Stepping up from 4 taps goes round to 2, which is why the second mode starts at 2 again.
  for (const int tapMode : {0, 1}) {
    for (const int taps : {2, 3, 4}) {
      EXPECT_EQ(Block(), (ReformatBlock{*input, *input, 1, 0, uint8_t(tapMode), uint8_t(taps)}));
      EXPECT_EQ(Text(edits[8]), std::to_string(taps));
      pictures.insert(Photograph(preview));
      StepTaps(kUp);
    }
    Press(mode, VK_DOWN);
  }
  // Six settings and the picture from before the taps were enabled, all different.
  EXPECT_EQ(pictures.size(), 7U);
  EXPECT_EQ(Text(mode), "Apply on single line");

  // The loop left 2 taps, and stepping down from there goes round to 4.
  StepTaps(kDown);
  EXPECT_EQ(Block().taps, 4);
  Press(edits[8], VK_DOWN);
  EXPECT_EQ(Block().taps, 3);
  // Text that matches no entry leaves the box without a selection, which the block holds as 255.
  Replace(GetWindow(mode, GW_CHILD), "x");
  EXPECT_EQ(Block().mode, 255);
  EXPECT_THAT(grabber.TakeCalls(), IsEmpty());
  // The one update dates from CreateOutput, so the tap controls left the image alone.
  EXPECT_EQ(UpdatesOf(output), 1);

  // A block from the host is on the screen after the next showing.
  plugin.Set(ReformatBlock{*input, *input, 1, 0, 0, 4});
  plugin.ShowDialog();
  EXPECT_EQ(Text(edits[8]) + Text(mode), "4Apply line wise");
}

}  // namespace
}  // namespace kd::test
