// Operates the built kdConfig.exe from outside.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "standins/osport32/picture.h"
#include "tests/config/registry_fixture.h"
#include "tests/desktop/user.h"
#include "tests/support/system.h"

namespace kd::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

const std::string kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Runs one program at a time. Launch sets process, main and list, and WaitForDialog sets the three
// dialog handles; none of them is of use after the program has ended.
class KdConfig : public RegistryTest {
 protected:
  KdConfig() {
    // Clears what an interrupted earlier run may have left, because CopyToScratch fails on a file
    // that already exists.
    fs::remove_all(scratch);
    fs::create_directories(scratch);
  }

  ~KdConfig() override {
    // Still set when a test stopped before WaitForExit. The program has to be gone before its
    // working folder can be removed.
    if (process.hProcess) {
      TerminateProcess(process.hProcess, EXIT_FAILURE);
      WaitForSingleObject(process.hProcess, INFINITE);
    }
    // With an error code, remove_all reports a busy folder there and does not throw out of the
    // destructor.
    std::error_code stillInUse;
    fs::remove_all(scratch, stillInUse);
  }

  void Launch(const std::string& options = "", const std::string& folder = BinFolder()) {
    std::string line = '"' + folder + "kdConfig.exe\" " + options;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    // The program starts with the scratch folder as its current directory, which keeps that folder
    // in use until the process ends.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, scratch.c_str(),
                        &startup, &process)) {
      throw std::runtime_error("Cannot start " + line);
    }
    main = Window("kdSnapdeck Configurations");
    list = Controls(main, "ListBox").at(0);
  }

  void Exit() {
    Click(Button("E&xit"));
    WaitForExit();
  }

  void WaitForExit() {
    DWORD code = STILL_ACTIVE;
    // STILL_ACTIVE is what the system reports as the exit code of a running process, so the loop
    // waits for another value.
    WaitFor("the program's end",
            [&] { return GetExitCodeProcess(process.hProcess, &code) && code != STILL_ACTIVE; });
    EXPECT_EQ(code, 0U);
    // Tells the destructor that nothing is left to terminate, and lets a test launch the program
    // again.
    process = {};
  }

  HWND Window(const std::string& caption) { return WaitForWindow(process.dwProcessId, caption); }
  HWND Button(const char* caption) { return ControlNamed(main, caption); }
  std::string ReadError() { return AnswerMessageBox(Window("kdConfig")); }

  void WaitForDialog() {
    dialog = Window("Edit Configuration");
    // The edits are told apart by their order alone: the name first, the INI file second.
    nameEdit = Controls(dialog, "Edit").at(0);
    iniEdit = Controls(dialog, "Edit").at(1);
    // Keys sent before the dialog has settled its focus could be lost.
    WaitForFocus(nameEdit);
  }

  void Fill(const std::string& name, const std::string& iniFile) {
    WaitForDialog();
    Replace(nameEdit, name);
    Replace(iniEdit, iniFile);
    // Return in the name's field stands for a click on OK. Once the dialog is hidden the main
    // window may still be working, so callers go on to wait for a state or an error box.
    Press(nameEdit, VK_RETURN);
    WaitUntilHidden(dialog);
  }

  // As in "a [b] c: Start Edit": the list with its selection, and those buttons that are enabled.
  std::string State() {
    std::string state;
    for (int index = 0; index < SendMessageA(list, LB_GETCOUNT, 0, 0); ++index) {
      // Wine garbles the 8-bit form of this message between processes.
      wchar_t item[MAX_PATH] = {};
      const int length = SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(item));
      // LB_GETTEXT answers a negative number on failure, which becomes an empty name here. Each
      // wide character is narrowed by itself, which suits the plain ASCII names of these tests.
      const std::string name(item, item + std::max(length, 0));
      // Without a selection LB_GETCURSEL is negative, so no item gets brackets.
      const bool selected = index == SendMessageA(list, LB_GETCURSEL, 0, 0);
      state += (index ? " " : "") + (selected ? "[" + name + "]" : name);
    }
    state += ":";
    for (const char* caption : {"&Start", "&Edit", "&Delete"}) {
      // The + 1 skips the ampersand. An empty list with all three buttons disabled therefore reads
      // ":".
      if (IsWindowEnabled(Button(caption))) state += std::string(" ") + (caption + 1);
    }
    return state;
  }

  void WaitForState(const std::string& state) {
    // The program handles input in its own time, so its state is polled and not read once.
    WaitFor(state, [&] { return State() == state; });
  }

  static void WaitForText(HWND control, const std::string& text) {
    WaitFor(text, [&] { return Text(control) == text; });
  }

  // The failure in the window of a started configuration; empty when it shows a picture.
  std::string ViewerText(const std::string& name) {
    return Text(Controls(Window("kdSnapdeck - " + name)).at(0));
  }

  // Whether some 8 x 8 block of the control is of one colour other than its background, as a
  // glyph that is drawn without its mask would be.
  static bool HasSolidBlock(HWND control) {
    constexpr int kBlock = 8;
    const HWND window = GetParent(control);
    RECT client{}, area{};
    GetClientRect(window, &client);
    GetWindowRect(control, &area);
    // Treats the rectangle as two points and turns its screen coordinates into those of the
    // parent's client area, which is what Photograph's pixels are indexed by.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&area), 2);
    std::vector<uint32_t> pixels;
    // Takes a position within the control. client.right is the length of a pixel row, because a
    // client area starts at column 0.
    const auto at = [&](int x, int y) {
      return pixels[(area.top + y) * client.right + area.left + x];
    };
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    uint32_t background = 0;
    // A picture taken too early would show an empty button and pass for one without solid blocks.
    // Some pixel of the middle row must first differ from the one four columns in from the left
    // edge.
    WaitFor("the control's caption to be drawn", [&] {
      pixels = Photograph(window);
      background = at(kBlock / 2, height / 2);
      for (int x = kBlock / 2; x < width - kBlock / 2; ++x) {
        if (at(x, height / 2) != background) return true;
      }
      return false;
    });
    // Tries each position at which a block fits completely: a control of 75 x 25 has 68 x 18 of
    // them. A block counts only if its first pixel is not background and the other 63 equal it.
    for (int top = 0; top + kBlock <= height; ++top) {
      for (int left = 0; left + kBlock <= width; ++left) {
        bool solid = at(left, top) != background;
        for (int y = top; solid && y < top + kBlock; ++y) {
          for (int x = left; solid && x < left + kBlock; ++x) solid = at(x, y) == at(left, top);
        }
        if (solid) return true;
      }
    }
    return false;
  }

  // The client size comes first, then one entry for each control with its text and place. A
  // control without text gives an entry that starts with a space, such as " 16,40 169x196".
  static std::vector<std::string> Layout(HWND window) {
    std::vector<std::string> layout{ClientSize(window)};
    for (const HWND control : Controls(window))
      layout.push_back(Text(control) + " " + Place(control));
    return layout;
  }

  std::string WriteFile(const std::string& name, const std::string& text) {
    // The stream is a temporary, so the file is written and closed before the path is returned.
    std::ofstream(scratch + name) << text;
    return scratch + name;
  }

  void CopyToScratch(std::initializer_list<const char*> files) {
    for (const char* file : files) fs::copy(BinFolder() + file, scratch + file);
  }

  // The final backslash lets file names be appended directly. The space makes the tests cover
  // paths that need quotes.
  const std::string scratch = (fs::temp_directory_path() / "kdconfig test\\").string();
  PROCESS_INFORMATION process{};
  HWND main, list, dialog, nameEdit, iniEdit;
};

class KdConfigUnderRoot : public KdConfig, public testing::WithParamInterface<HKEY> {};

TEST_P(KdConfigUnderRoot, CreatesEditsRenamesStartsAndDeletes) {
  const HKEY root = GetParam();
  const bool machineWide = root == HKEY_LOCAL_MACHINE;
  if (machineWide) SetText(root, kBaseKey, "RegMode", "LocalMachine");
  // A value that the edit dialog does not show. It has to survive the rename below, so renaming
  // must carry the whole key and not just the INI file.
  SetText(root, kConfigsKey + "\\alpha\\Window", "Left", "12");
  Launch();
  EXPECT_EQ(State(), "[alpha]: Start Edit Delete");

  Click(Button("&New"));
  Fill("beta", "b.ini");
  WaitForState("[alpha] beta: Start Edit Delete");
  EXPECT_EQ(ReadSettings(root),
            (Settings{{"alpha\\Window:Left", "12"}, {"beta\\Grabber:IniFile", "b.ini"}}));

  // Adding "beta" left "alpha" selected, so this edits "alpha", whose INI file is not stored yet
  // and shows as the default.
  Click(Button("&Edit"));
  WaitForDialog();
  EXPECT_EQ(Text(nameEdit) + " " + Text(iniEdit), "alpha " + ExpectedDefaultIni());
  Fill("gamma", "g.ini");
  WaitForState("[gamma] beta: Start Edit Delete");
  Settings settings{{"gamma\\Window:Left", "12"},
                    {"gamma\\Grabber:IniFile", "g.ini"},
                    {"beta\\Grabber:IniFile", "b.ini"}};
  EXPECT_EQ(ReadSettings(root), settings);

  Click(Button("&Start"));
  // No such file exists, so the error text reveals which file name reached the started object.
  EXPECT_EQ(ViewerText("gamma"), "Cannot open g.ini");
  // Delete is off now, as a configuration with a live object cannot be deleted.
  WaitForState("[gamma] beta: Start Edit");

  // The running object hears of its new file.
  const HWND viewer = Window("kdSnapdeck - gamma");
  // Posted, not sent, so the test does not have to wait for a handler that opens a dialog.
  PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(6, 6));
  Fill("gamma", "h.ini");
  Click(Button("&Start"));
  // The old and the new viewer have the same caption. Without this wait the next lookup could find
  // the old one with its old text.
  WaitUntilHidden(viewer);
  EXPECT_EQ(ViewerText("gamma"), "Cannot open h.ini");
  settings["gamma\\Grabber:IniFile"] = "h.ini";

  // Rows are 13 pixels high, so y = 19 falls in the second one, "beta".
  ClickAt(list, 6, 13 + 6);
  WaitForState("gamma [beta]: Start Edit Delete");
  for (const int answer : {IDCANCEL, IDOK}) {
    Click(Button("&Delete"));
    const HWND question = Window("Deleting beta");
    // Read before each answer, so the second round also proves that Cancel deleted nothing.
    EXPECT_EQ(ReadSettings(root), settings);
    EXPECT_FALSE(IsWindowEnabled(main));
    EXPECT_EQ(AnswerMessageBox(question, answer), "Are you sure to delete this configuration?");
  }
  WaitForState("gamma:");
  settings.erase("beta\\Grabber:IniFile");
  EXPECT_EQ(ReadSettings(root), settings);
  // The root that was not chosen must have stayed empty through all these steps.
  EXPECT_THAT(ReadSettings(machineWide ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE), IsEmpty());
  Exit();
}

INSTANTIATE_TEST_SUITE_P(Both, KdConfigUnderRoot,
                         testing::Values(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE));

TEST_F(KdConfig, BothWindowsAreLaidOutAndWorkByKeyboard) {
  Launch();
  EXPECT_THAT(Layout(main),
              ElementsAre("305x256", HasSubstr("Available configurations: 16,16 "),
                          " 16,40 169x196", "&Start 208,40 75x25", "&Edit 208,93 75x25",
                          "&New 208,125 75x25", "&Delete 208,157 75x25", "E&xit 208,210 75x25"));
  EXPECT_FALSE(GetWindowLongA(main, GWL_STYLE) & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  // Escape must not close the main window; the tab round that follows needs it open.
  Press(list, VK_ESCAPE);
  TabThrough({list, Button("&Start"), Button("&Edit"), Button("&New"), Button("&Delete"),
              Button("E&xit"), list});

  PressAlt(list, 'n');
  WaitForDialog();
  EXPECT_THAT(Layout(dialog), ElementsAre("469x104", HasSubstr("Configuration Name: 8,15 "),
                                          HasSubstr("INI File Name: 8,45 "), " 110,10 240x21",
                                          ExpectedDefaultIni() + " 110,40 240x21", " 0,69 469x35",
                                          "OK 300,72 75x25", "Cancel 386,72 75x25",
                                          "Edit 355,40 50x21", "Select 410,40 50x21"));
  const HWND ok = ControlNamed(dialog, "OK");
  EXPECT_FALSE(IsWindowEnabled(ok));
  EXPECT_FALSE(HasSolidBlock(ok));
  // Spaces typed into an empty name leave nothing behind, and Return does nothing while OK is off.
  // The field therefore ends as "a ", where the space after a letter is kept.
  Type(nameEdit, "  ");
  Press(nameEdit, VK_RETURN);
  Type(nameEdit, "a ");
  WaitForText(nameEdit, "a ");
  // The round goes from Edit straight back to the name, so Select cannot be reached with Tab.
  TabThrough({nameEdit, iniEdit, ok, ControlNamed(dialog, "Cancel"), ControlNamed(dialog, "Edit"),
              nameEdit});
  EXPECT_FALSE(IsWindowEnabled(main));
  Press(nameEdit, VK_ESCAPE);
  WaitUntilHidden(dialog);

  // The dialog keeps its texts, and its close box cancels.
  WaitForFocus(Button("&New"));
  Press(Button("&New"), VK_RETURN);
  WaitForDialog();
  EXPECT_EQ(Text(nameEdit), "a ");
  Replace(nameEdit, "");
  WaitFor("OK to turn off", [&] { return !IsWindowEnabled(ok); });
  SendMessageA(dialog, WM_CLOSE, 0, 0);
  WaitUntilHidden(dialog);

  EXPECT_EQ(State(), "[default]: Start Edit Delete");
  SendMessageA(main, WM_CLOSE, 0, 0);
  WaitForExit();
  // "default" was listed above but never stored, and the cancelled dialogs wrote nothing either.
  EXPECT_THAT(ReadSettings(), IsEmpty());
}

TEST_F(KdConfig, PicksAnIniFileAndOpensItInNotepad) {
  const std::string path = WriteFile("left camera.ini", "");
  Launch();
  Click(Button("&New"));
  WaitForDialog();
  // The first round cancels. The second finds the default still in the field before it picks the
  // file.
  for (const int answer : {IDCANCEL, IDOK}) {
    Click(ControlNamed(dialog, "Select"));
    const HWND picker = Window("Find INI File");
    HWND fileName = nullptr;
    // The picker fills its name field with the filter once it is ready, so that text shows that
    // the focused control is the right one and can be typed into.
    WaitFor("the file name's field", [&] { return Text(fileName = FocusIn(picker)) == "*.INI"; });
    EXPECT_EQ(Text(iniEdit), ExpectedDefaultIni());
    // Given without its extension, which the picker has to add for the path expected below.
    Replace(fileName, scratch + "left camera");
    PostMessageA(picker, WM_COMMAND, answer, 0);
    WaitUntilHidden(picker);
  }
  WaitForText(iniEdit, path);

  Click(ControlNamed(dialog, "Edit"));
  const HWND notepad = WaitForWindow(0, "left camera.ini");
  DWORD notepadId = 0;
  GetWindowThreadProcessId(notepad, &notepadId);
  // Opened before the window is told to close, because afterwards the id might no longer belong to
  // a running process.
  const HANDLE editor = OpenProcess(SYNCHRONIZE, FALSE, notepadId);
  PostMessageA(notepad, WM_CLOSE, 0, 0);
  // Its window goes before the process does, which holds the scratch folder until then.
  EXPECT_EQ(WaitForSingleObject(editor, 60000), WAIT_OBJECT_0);
  CloseHandle(editor);
}

TEST_F(KdConfig, RefusalsAndFailedWritesAreShownAndLoseNothing) {
  StoreConfig("a", "a.ini");
  StoreConfig("b", "b.ini");
  SetText(HKEY_CURRENT_USER, kConfigsKey + "\\a\\Window", "Left", "12");
  const Settings before = ReadSettings();
  Launch();

  // "a" is selected throughout, so an Edit tries to rename it. "a\Grabber" would land inside the
  // settings of "a", and "B" differs from the existing "b" only in case.
  const struct {
    const char* button;
    std::string name;
    const char* message;
  } cases[] = {
      {"&New", "a\\Grabber", "backslash"},
      {"&Edit", "a\\sub", "backslash"},
      {"&Edit", "B", "A configuration named 'B' already exists"},
      // No key can have so long a name.
      {"&Edit", std::string(300, 'x'), "Failed to set data for 'IniFile'"},
  };
  for (const auto& [button, name, message] : cases) {
    Click(Button(button));
    Fill(name, "other.ini");
    EXPECT_THAT(ReadError(), HasSubstr(message));
    // The list and the settings are checked after each refusal, so one case cannot hide damage
    // behind the next.
    EXPECT_EQ(State(), "[a] b: Start Edit Delete");
    EXPECT_EQ(ReadSettings(), before);
  }

  // Denies writing values to this one key until the test ends. The name stays "a" in the edit, so
  // storing the INI file is the step that fails.
  const DeniedAccess readOnly(kConfigsKey + "\\a\\Grabber", KEY_SET_VALUE);
  Click(Button("&Edit"));
  Fill("a", "other.ini");
  EXPECT_EQ(ReadError(), "Failed to set data for 'IniFile'");
  EXPECT_EQ(ReadSettings(), before);
  Exit();
}

TEST_F(KdConfig, TheCommandLineStartsAConfigurationOrRemovesARunEntry) {
  // With no buffer RegGetValueA only reports whether the value exists, whatever its type.
  const auto runEntryExists = [](const char* name) {
    return RegGetValueA(HKEY_LOCAL_MACHINE, kRunKey.c_str(), name, RRF_RT_ANY, nullptr, nullptr,
                        nullptr) == ERROR_SUCCESS;
  };
  StoreConfig("a", "a.ini");
  StoreConfig("Cam-Right", "right.ini");
  // What "Cam-Right" would remove if its inner dash were taken for an option.
  SetText(HKEY_LOCAL_MACHINE, kRunKey, "ight", "");

  // The name is matched without regard to case, while the list keeps the stored spelling.
  Launch("-cCAM-RIGHT");
  EXPECT_EQ(State(), "a [Cam-Right]: Start Edit");
  EXPECT_EQ(ViewerText("Cam-Right"), "Cannot open right.ini");
  EXPECT_TRUE(runEntryExists("ight"));
  Exit();

  // An unknown name starts nothing, but gives configuration 0 its object.
  Launch("-Ca -Right");
  EXPECT_EQ(State(), "a Cam-Right:");
  EXPECT_EQ(WindowOrNull(process.dwProcessId, "kdSnapdeck - "), nullptr);
  EXPECT_FALSE(runEntryExists("ight"));
  Click(list);
  // The missing Delete shows that "a" already has its object, although nothing was started.
  WaitForState("[a] Cam-Right: Start Edit");
  Exit();

  // Without a name there is nothing to delete, not even the key's default value.
  for (const char* line : {"-R", "-Ca -r"}) {
    // An empty value name means the key's default value, which is what an option without a name
    // could hit by mistake.
    SetText(HKEY_LOCAL_MACHINE, kRunKey, "", "");
    Launch(line);
    EXPECT_TRUE(runEntryExists("")) << line;
    Exit();
  }
  RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kRunKey.c_str(), nullptr);
}

TEST_F(KdConfig, WorksOnTheRegistryAloneWithoutAUsableGrabber) {
  StoreConfig("hidden", "h.ini");
  CopyToScratch({"kdConfig.exe"});
  // Nothing but the program's own folder leads to a grabber library.
  const kdtest::ScopedVariable noPath("PATH", nullptr);
  const kdtest::ScopedVariable noWinePath("WINEPATH", nullptr);
  for (const std::string kind : {"missing", "lacking"}) {
    // Copied at the start of the second round, so the first one runs with no library in the folder
    // at all.
    if (kind == "lacking") fs::copy(BinFolder() + "lacking\\grabber.dll", scratch + "grabber.dll");
    Launch("-Chidden", scratch);
    // "hidden" is stored and asked for, yet not listed, since the names come from the library and
    // not from the registry.
    EXPECT_EQ(State(), ":");
    PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(6, 6));
    Click(Button("&New"));
    Fill(kind, "n.ini");
    WaitForState("[" + kind + "]: Start Edit Delete");
    // There is nothing to start here. The test is that the program survives the click and still
    // exits with code 0.
    Click(Button("&Start"));
    Exit();
    EXPECT_EQ(ReadSettings()[kind + "\\Grabber:IniFile"], "n.ini");
  }
}

TEST_F(KdConfig, AStartedConfigurationShowsTheCapturedPictureOrTheDriversError) {
  // Copies, because a driver file shares data with every other process that has loaded it.
  CopyToScratch({"kdConfig.exe", "kdzeta32.dll", "kdlx32.dll", "kddx32.dll", "ZETA1.BIN",
                 "ZETA2.BIN", "LXVS.BIN"});
  const std::pair<std::string, bool> boards[] = {{"dx", true}, {"lx", false}, {"zeta", true}};
  // The list has to show these in the order of the table, with "zz" after them, because the loop
  // below moves on by one row each time.
  for (const auto& [name, colour] : boards) StoreConfig(name, KD_EXAMPLE_FOLDER + name + ".ini");
  StoreConfig("zz", WriteFile("zz", "[pcidx]\nNONSENSE\n"));
  Launch("", scratch);

  for (const auto& [name, colour] : boards) {
    Click(Button("&Start"));
    const HWND viewer = Window("kdSnapdeck - " + name);
    ASSERT_EQ(ViewerText(name), "");
    ASSERT_EQ(ClientSize(viewer), "768x576");
    WaitFor("the picture of " + name, [&] {
      const std::vector<uint32_t> pixels = Photograph(viewer);
      // Starts at pixel 12288, below the 16 rows with the frame mark, which change with each
      // frame. From there on the frame number has no influence, so 0 serves for any frame.
      for (int at = kdsim::kMarkRows * 768; at < std::ssize(pixels); ++at) {
        const kdsim::Rgb seen = kdsim::Picture(1, at % 768, at / 768, 0);
        // A board without colour shows the brightness in all three channels: white has Grey 235,
        // or 0xEB, which gives 0xEBEBEB.
        if (pixels[at] != (colour ? Rgb32(seen) : Grey(seen) * 0x010101U)) return false;
      }
      return true;
    });
    PostMessageA(viewer, WM_CLOSE, 0, 0);
    WaitUntilHidden(viewer);
    // Selects the next configuration. After the last board this is "zz", whose second line the
    // driver rejects.
    Press(list, VK_DOWN);
  }

  Click(Button("&Start"));
  EXPECT_THAT(ViewerText("zz"), testing::StartsWith("Error 41: " + scratch + "zz 2: Function not"));
  Exit();
}

TEST(KdConfigFile, ExportsItsTwoForms) {
  // Maps the program into the test without running its entry point or loading the libraries it
  // imports, which is enough to look up exports.
  const HMODULE program = LoadLibraryExA("kdConfig.exe", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  EXPECT_NE(GetProcAddress(program, "_ConfigMainForm"), nullptr);
  EXPECT_NE(GetProcAddress(program, "_ConfigEditForm"), nullptr);
}

}  // namespace
}  // namespace kd::test
