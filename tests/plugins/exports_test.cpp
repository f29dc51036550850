/*
 * Holds reformat.dll and convolve.dll to the same contract, using nothing but their exports and
 * function tables. Each test makes its own Plugin, which loads the library and creates its
 * function, while the Product parameter supplies what differs. The tool window is found by its
 * caption within this process.
 */
#include <gmock/gmock.h>

#include <array>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "tests/desktop/user.h"
#include "tests/plugins/host.h"

namespace kd::test {
namespace {

// The name is what table position 1 returns. For reformat the blockSize of 80 is that of
// ReformatBlock: two headers of 36 bytes and 8 more.
struct Product {
  const char* file;
  const char* name;
  const char* caption;
  uint32_t blockSize;
};

class EachPlugin : public testing::TestWithParam<Product> {
 protected:
  const Product& product = GetParam();

  HWND Window() const { return WindowOrNull(GetCurrentProcessId(), product.caption); }
};

TEST_P(EachPlugin, IsLoadedUsedAndUnloadedTwice) {
  // The second round would show state left over from the first. The window handle is kept outside
  // the inner block because its end can be checked only after the unloading.
  for (int round = 0; round < 2; ++round) {
    HWND window = nullptr;
    {
      Plugin plugin(product.file);
      int ordinal = 0;
      // Ordinals count from 1 in the order of this list.
      for (const char* name :
           {"GetFunctionCount", "CreateDLLFunctions", "DeleteDLLFunction", "CheckGrabberType"}) {
        EXPECT_EQ(GetProcAddress(plugin.Library(), name),
                  GetProcAddress(plugin.Library(), MAKEINTRESOURCEA(++ordinal)));
      }
      EXPECT_EQ(LiveFunctions(), 1);
      EXPECT_EQ(plugin.Function()[1], 1U);
      EXPECT_EQ(plugin.Call(0), 0x10000U);
      EXPECT_STREQ(reinterpret_cast<const char*>(plugin.Call(1)), product.name);
      // Positions 2 and 3 take images, and must return when given null for them.
      plugin.Call(2, {0, 0});
      EXPECT_EQ(plugin.Call(3, {0}), 0U);
      EXPECT_EQ(plugin.Call(4, {2}), 0U);
      EXPECT_EQ(plugin.Call(5), 1U);
      EXPECT_EQ(plugin.Call(9), product.blockSize);

      EXPECT_EQ(Window(), nullptr);
      plugin.ShowDialog();
      window = Window();
      ASSERT_NE(window, nullptr);
      EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
      LOGFONTA font{};
      const LRESULT fontOfLabel = SendMessageA(Controls(window).at(0), WM_GETFONT, 0, 0);
      GetObjectA(reinterpret_cast<HFONT>(fontOfLabel), sizeof(font), &font);
      EXPECT_EQ(std::string(font.lfFaceName) + " " + std::to_string(font.lfHeight),
                "MS Sans Serif -11");
      // The second time, the export then gets a null pointer.
      if (round == 1) plugin.Destroy(3);
    }
    EXPECT_EQ(LiveFunctions(), 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(GetModuleHandleA(product.file), nullptr);
    // A hook that was left behind would now run unloaded code.
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
    PumpMessages();
  }
}

TEST_P(EachPlugin, TakesAndGivesItsBlockByLength) {
  using Buffer = std::array<uint8_t, 100>;
  const auto filled = [](size_t count, uint8_t value, uint8_t rest) {
    Buffer buffer;
    buffer.fill(rest);
    std::fill_n(buffer.begin(), count, value);
    return buffer;
  };
  Plugin plugin(product.file);
  const uint32_t size = product.blockSize;
  // A short block must also clear what it leaves out: 40 follows a full block of sevens, yet the
  // bytes from 40 on read 0. A length of -1 counts as nothing, not as a huge unsigned number.
  for (const auto& [length, taken] :
       {std::pair<int, size_t>{100, size}, {40, 40}, {0, 0}, {size, size}, {-1, 0}}) {
    plugin.Set(filled(100, 7, 0), length);
    EXPECT_EQ(plugin.Get<Buffer>(), filled(taken, 7, 0)) << "length " << length;
  }

  Buffer buffer = filled(0, 0, 9);
  // A length that is too short or negative writes nothing, but the size needed is still returned.
  EXPECT_EQ(plugin.Call(8, {Word(&buffer), size - 1}), size);
  EXPECT_EQ(plugin.Call(8, {Word(&buffer), UINT32_MAX}), size);
  EXPECT_EQ(buffer, filled(0, 0, 9));
  EXPECT_EQ(plugin.Call(8, {Word(&buffer), sizeof(buffer)}), size);
  EXPECT_EQ(buffer, filled(size, 0, 9));
}

TEST_P(EachPlugin, ShowsItsWindowAgainAfterItWasClosedOrDestroyed) {
  Plugin plugin(product.file);
  plugin.ShowDialog();
  const HWND window = Window();
  PostMessageA(window, WM_CLOSE, 0, 0);
  WaitUntilHidden(window);
  plugin.ShowDialog();
  // Closing merely hides the window, so the same handle comes back. After DestroyWindow a new
  // window has to be made.
  EXPECT_EQ(Window(), window);

  DestroyWindow(window);
  plugin.ShowDialog();
  EXPECT_TRUE(DestroyWindow(Window()));
}

TEST_P(EachPlugin, RunsItsWindowOnTheThreadThatShowsItAndIsDeletedFromAnother) {
  std::optional<Plugin> plugin(std::in_place, product.file);
  std::promise<HWND> shown;
  std::promise<void> unloaded;
  std::thread user([&] {
    plugin->ShowDialog();
    const HWND window = Window();
    EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
    shown.set_value(window);
    unloaded.get_future().wait();
    WaitFor("the window's end", [&] { return !IsWindow(window); });
  });
  const std::future<HWND> window = shown.get_future();
  WaitFor("the window",
          [&] { return window.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  // The window's thread waits for unloaded meanwhile, so the deletion must finish without that
  // thread handling a message.
  plugin.reset();
  unloaded.set_value();
  user.join();
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, EachPlugin,
    testing::Values(Product{"reformat.dll", "Image Convert", "Image conversion properties", 80},
                    Product{"convolve.dll", "Filter (KDarden)", "Filter Properties", 56}));

}  // namespace
}  // namespace kd::test
