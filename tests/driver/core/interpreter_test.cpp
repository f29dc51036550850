// Command lines as hosts and INI files type them: lookup, signatures, argument words and formats.
#include <cmath>
#include <cstdarg>
#include <deque>
#include <map>

#include "tests/driver/core/core_test.h"

namespace kdtest {
namespace {

using ::testing::ElementsAreArray;

// The arguments that fit a signature, and the words that they become. Texts are addresses that no
// test can know; their words are left out of the comparison.
struct Fitting {
  // Each argument begins with one blank, so the string can be put directly behind a command word,
  // and its last argument can be cut off at the last blank.
  std::string arguments;
  Words words = kFiller;
  // Runs parallel to words, with false where a text's address stands.
  std::vector<bool> known = std::vector<bool>(15, true);
};

// Letters and words are counted apart, because an F takes two words. For "WWWWWF" the arguments
// are " 2 2 2 2 2 1.5", words 0 to 4 are 2, words 5 and 6 are the halves of 1.5, and the rest
// stays filler.
Fitting FittingArguments(std::string_view letters) {
  Fitting fitting;
  size_t word = 0;
  const auto put = [&](uint32_t value) {
    // Words beyond the fifteenth are dropped, since a recorder cannot see them.
    if (word < fitting.words.size()) fitting.words[word++] = value;
  };
  for (const char letter : letters) {
    if (letter == 'S') {
      fitting.arguments += " text";
      // Has to come before put(), which moves on to the next word. The 0 that is put is only a
      // placeholder.
      if (word < fitting.known.size()) fitting.known[word] = false;
      put(0);
    } else if (letter == 'F') {
      fitting.arguments += " 1.5";
      put(Halves(1.5).first);
      put(Halves(1.5).second);
    } else {
      // Each kind of number has its own value, so a word that ends up in the place of another kind
      // shows in the comparison.
      constexpr std::pair<char, const char*> kNumbers[] = {
          {'B', " 7"}, {'W', " 2"}, {'L', " 3L"}, {'P', " 4"}};
      for (const auto& [kind, text] : kNumbers) {
        if (kind == letter) fitting.arguments += text;
      }
      put(letter == 'B' ? 7 : letter == 'W' ? 2 : letter == 'L' ? 3 : 4);
    }
  }
  return fitting;
}

// Looks for a beginning and not for a whole name, and the lowest slot wins: GETACTDISPLAYMODE
// gives 96 although 98 has the same word. Returns the size of the table if no name fits.
size_t FirstSlotBeginningWith(std::string_view word) {
  for (size_t slot = 0; slot < kSlotNames.size(); ++slot) {
    if (std::string_view(kSlotNames[slot]).starts_with(word)) return slot;
  }
  return kSlotNames.size();
}

// The error for an argument that does not match its signature. Arguments count from 1, a missing
// one has an empty text, and the name is the complete entry with its letters, such as "SETGAIN
// @WW".
Error Mismatch(const std::string& word, int argument, const std::string& text,
               const std::string& name) {
  return {25, "in function: " + word + " argument #" + std::to_string(argument) + " (" + text +
                  ") should be " + name};
}

// Every named slot answers to its command word and checks its signature letters, with no help from
// the handler: each slot in turn holds the recorder.
TEST_P(EveryDriver, EachCommandWordReachesItsSlotWithTheWordsOfItsSignature) {
  const Device device = Start(GetParam()).OpenWith(nullptr, nullptr, InitialiseNothing);
  for (size_t named = 0; named < kSlotNames.size(); ++named) {
    const std::string name = kSlotNames[named];
    const std::string word = name.substr(0, name.find(' '));
    // A name of one blank, or an empty one, leaves no word to type.
    if (word.empty()) continue;
    // Can be a different slot from the one the name came from. The signature that counts is the
    // one of the slot that is reached, so everything below uses that name.
    const size_t slot = FirstSlotBeginningWith(word);
    // Typed, INTERPRETINI takes no line array; the INI tests show that.
    if (slot == KD_SLOT_InterpretIni) continue;
    const std::string reached = kSlotNames[slot];
    // A name without '@' has no signature. Such a command is typed without arguments, and the
    // checks of their number are left out.
    const size_t at = reached.find('@');
    const Fitting fitting = FittingArguments(at == std::string::npos ? "" : reached.substr(at + 1));
    SCOPED_TRACE(name);

    // The slot gets its own handler back at the end of the round, so that the next commands, and
    // the closing of the device, do not meet the recorder.
    const KdHandler original = device->slots[slot];
    device->slots[slot] = Recorder();
    Calls().clear();
    ASSERT_EQ(device.Run(word + fitting.arguments), kOk);
    ASSERT_EQ(Calls().size(), 1U);
    EXPECT_EQ(Calls()[0].handle, device.Handle());
    for (size_t i = 0; i < fitting.words.size(); ++i) {
      if (fitting.known[i]) {
        EXPECT_EQ(Calls()[0].words[i], fitting.words[i]) << "word " << i;
      }
    }

    // One letter stands for one typed argument, even where it fills two words. "WRITEPIXEL @WWWW"
    // has 16 characters with '@' at index 11, which leaves 4 letters.
    const size_t letters = at == std::string::npos ? 0 : reached.size() - at - 1;
    if (at != std::string::npos) {
      const int surplus = static_cast<int>(letters) + 1;
      // The argument after the last letter is refused: for four letters, number 5 with the text
      // "9".
      EXPECT_EQ(device.Run(word + fitting.arguments + " 9"), Mismatch(word, surplus, "9", reached));
    }
    if (letters > 0) {
      const std::string fewer = fitting.arguments.substr(0, fitting.arguments.rfind(' '));
      EXPECT_EQ(device.Run(word + fewer), Mismatch(word, static_cast<int>(letters), "", reached));
    }
    // Still the one call of the fitting line, so neither of the two wrong lines reached the
    // handler.
    EXPECT_EQ(Calls().size(), 1U);
    device->slots[slot] = original;
  }
}

TEST_P(EveryDriver, TheSecondOfTwoNamesWithTheSameWordIsReachedOnlyThroughItsSlot) {
  const Device device = Start(GetParam()).OpenWith(nullptr, nullptr, InitialiseNothing);
  // The words of slots 98 and 99 also stand in 96 and 97, which are found first. The recorders
  // would show a call that went to the later pair.
  device->slots[98] = device->slots[99] = Recorder();
  // Code 50 comes without a text here, unlike for an unknown word, whose text names the line.
  EXPECT_EQ(device.Run("GETACTDISPLAYMODE"), (Error{50, ""}));
  EXPECT_EQ(device.Run("SEARCHDISPLAYMODE 1 2"), (Error{50, ""}));
  EXPECT_THAT(Calls(), ::testing::IsEmpty());
}

// A typed text must never become the address that an unnamed slot takes.
TEST_P(EveryDriver, AQuotedBlankIsNoCommandWord) {
  const Device device = Start(GetParam()).Open();
  // Slot 15 has a single blank as its name, which a quoted blank would match if it were looked up
  // like any other word.
  const KdHandler sequence = device->slots[15];
  device->slots[15] = Recorder();
  for (const char* line : {"\" \" 2 1000", "\" \"", "\"\""}) {
    // The function takes a writable char pointer, so it gets a copy and not the literal itself.
    std::string text = line;
    EXPECT_EQ(EXPORT(TheDriver(), kdInterpretString)(device.Handle(), text.data()), 0) << line;
    EXPECT_EQ(device.TakeError(), (Error{50, "Function " + std::string(line) + " not found"}));
  }
  EXPECT_THAT(Calls(), ::testing::IsEmpty());
  device->slots[15] = sequence;
}

TEST_P(EveryDriver, AnUnknownCommandIsNotFoundWhetherOrNotThereAreUserFunctions) {
  const Driver& driver = Start(GetParam());
  const Device device = driver.Open();
  // Takes the line by value because the interpreter needs a writable buffer.
  const auto interpret = [&](std::string line) {
    return EXPORT(driver, kdInterpretString)(device.Handle(), line.data());
  };
  // The round with user functions has to be first, since deleting them is not undone.
  for (const bool withUserFunctions : {true, false}) {
    SCOPED_TRACE(withUserFunctions);
    if (!withUserFunctions) {
      EXPECT_EQ(EXPORT(driver, kdDelAllUserFunctions)(), 0);
    }
    EXPECT_EQ(interpret("NOSUCH 1 ; and a comment"), 0);
    // The comment is cut off at the semicolon, but the blank before it stays. That is why two
    // blanks stand before "not found".
    EXPECT_EQ(device.TakeError(), (Error{50, "Function NOSUCH 1  not found"}));
    // An argument error stays the one reported.
    EXPECT_EQ(interpret("SETGAIN 1"), 0);
    EXPECT_EQ(device.TakeError(), Mismatch("SETGAIN", 2, "", "SETGAIN @WW"));
    // A line that is blank or only a comment counts as done: it returns 1 and leaves no error.
    EXPECT_EQ(interpret("   "), 1);
    EXPECT_EQ(interpret("; SINGLESNAP 0"), 1);
    EXPECT_EQ(device.TakeError(), kOk);
  }
}

// Fixture with one user function for each letter, so that a test can show what an argument becomes
// without a command of the driver having an effect.
class Interpreter : public CoreTest {
 protected:
  // A handle without a board, with user functions of every signature.
  const Device& Bare() {
    if (!bare_) {
      const Driver& driver = Start(BoardType::Zeta);
      bare_.emplace(driver.OpenWith(nullptr, nullptr, InitialiseNothing));
      // ANY has no '@' and so accepts arguments of any number and class. The others accept exactly
      // one of their kind.
      for (const char* name : {"ANY", "BYTE @B", "WORD @W", "LONG @L", "REAL @F"}) {
        EXPORT(driver, kdAddUserFunction)(name, Recorder());
      }
      // These two record the text as well. QUOTED has no signature, so further arguments may
      // follow its text.
      for (const char* name : {"TEXT @S", "QUOTED"}) {
        EXPORT(driver, kdAddUserFunction)(name, TextRecorder());
      }
    }
    return *bare_;
  }

  void TearDown() override {
    bare_.reset();
    CoreTest::TearDown();
  }

 private:
  std::optional<Device> bare_;
};

// A typed line and all fifteen words expected from it, filler included.
struct Conversion {
  std::string line;
  Words words;
};

TEST_F(Interpreter, ArgumentsBecomeWordsByTheirClassAndTheLetterTheyMeet) {
  const auto [low, high] = Halves(14.75);
  const auto [twoLow, twoHigh] = Halves(2.0);
  // A number without L keeps its low 16 bits: 70000 becomes 4464 and -1 becomes 0xFFFF, unless the
  // letter L asks for the full width. 1:10 is read as two hexadecimal halves, so with L it is
  // 0x10010 and without it 0x10. A real number fills two words, which moves the 3 behind 14.75 to
  // the third word. An argument with a percent sign is the format and gives no word. Of 24 numbers
  // the first fifteen arrive.
  const Conversion conversions[] = {
      {"ANY 0x226", WordsOf({0x226})},
      {"ANY 12a 0x1G 1:10 1:10L", WordsOf({12, 1, 0x10, 0x10010})},
      {"ANY 100L -0x10L 70000 -1", WordsOf({100, 0xFFFFFFF0, 4464, 0xFFFF})},
      {"ANY 'x @BUF 5", WordsOf({0, 5})},
      {"ANY 14.75 3", WordsOf({low, high, 3})},
      {"ANY 5 img%d.raw", WordsOf({5})},
      {"ANY 1 2, 3", WordsOf({1, 2})},
      {"ANY 7 /8", WordsOf({7})},
      {"any\t8", WordsOf({8})},
      {"BYTE 255", WordsOf({255})},
      {"BYTE 255L", WordsOf({255})},
      {"BYTE 'a", WordsOf({0})},
      {"BYTE @buf", WordsOf({0})},
      {"WORD 65535L", WordsOf({0xFFFF})},
      {"WORD 70000", WordsOf({4464})},
      {"LONG -1", WordsOf({0xFFFFFFFF})},
      {"LONG 'a", WordsOf({0})},
      {"REAL 2", WordsOf({twoLow, twoHigh})},
      {"REAL 14.75", WordsOf({low, high})},
      {"ANY 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
  };
  for (const auto& [line, words] : conversions) {
    // Cleared for each line so that entry 0 belongs to the line being checked.
    Calls().clear();
    EXPECT_EQ(Bare().Run(line), kOk) << line;
    ASSERT_EQ(Calls().size(), 1U) << line;
    EXPECT_THAT(Calls()[0].words, ElementsAreArray(words)) << line;
  }
}

TEST_F(Interpreter, TextsKeepWhatTheQuotesHold) {
  // Inside quotes the first tab turns into a blank while the second one stays. A missing closing
  // quote ends the text at the end of the line, and a slash ends an unquoted text, though a
  // backslash does not.
  const std::pair<const char*, const char*> texts[] = {
      {"TEXT hello", "hello"},          {"QUOTED \"my file.raw\" 5", "my file.raw"},
      {"QUOTED \"a\tb\tc\"", "a b\tc"}, {"QUOTED \"\"", ""},
      {"QUOTED \"no end", "no end"},    {"TEXT a\\b/c", "a\\b"},
  };
  for (const auto& [line, text] : texts) {
    Calls().clear();
    EXPECT_EQ(Bare().Run(line), kOk) << line;
    ASSERT_EQ(Calls().size(), 1U) << line;
    EXPECT_EQ(Calls()[0].text, text) << line;
  }
  // Refers to the last line of the table: its text took one word, and what stood behind the slash
  // gave none.
  EXPECT_EQ(Calls()[0].words[1], kFiller[1]);
}

TEST_F(Interpreter, AnArgumentThatDoesNotFitIsReportedAndNothingRuns) {
  const std::string longNumber(40, '7');
  struct Misfit {
    std::string line;
    int argument;
    std::string text;
  };
  // The L makes the difference for 70000: with it the number is too big for a W and is refused,
  // without it the number is cut to 16 bits. The report leaves the L out and shows at most 30
  // characters of an argument.
  const Misfit misfits[] = {
      {"BYTE 256", 1, "256"},
      {"BYTE 1.5", 1, "1.5"},
      {"byte text", 1, "text"},
      {"WORD 70000L", 1, "70000"},
      {"WORD 1 2", 2, "2"},
      {"WORD", 1, ""},
      {"LONG text more", 2, "more"},
      {"LONG 1.5", 1, "1.5"},
      {"REAL 0x100", 1, "0x100"},
      {"REAL text", 1, "text"},
      {"TEXT 12", 1, "12"},
      {"TEXT @buf", 1, "@buf"},
      {"TEXT " + longNumber, 1, longNumber.substr(0, 30)},
  };
  const std::map<std::string, std::string> names = {{"BYTE", "BYTE @B"},
                                                    {"WORD", "WORD @W"},
                                                    {"LONG", "LONG @L"},
                                                    {"REAL", "REAL @F"},
                                                    {"TEXT", "TEXT @S"}};
  const Device& bare = Bare();
  for (const auto& [line, argument, text] : misfits) {
    // The words used here all have four letters. They are put in capitals because the report shows
    // them so, even for a line typed as "byte text".
    std::string word = line.substr(0, 4);
    for (char& letter : word) letter = static_cast<char>(std::toupper(letter));
    EXPECT_EQ(bare.Run(line), Mismatch(word, argument, text, names.at(word))) << line;
  }
  EXPECT_THAT(Calls(), ::testing::IsEmpty());

  // The first error stays.
  std::string line = "WORD 1 2";
  // Called directly because Run() would take the error off the handle. Here it has to stay there,
  // so that the next line finds it and the report is still the one of WORD.
  EXPORT(TheDriver(), kdInterpretString)(bare.Handle(), line.data());
  EXPECT_EQ(bare.Run("BYTE 256"), Mismatch("WORD", 2, "2", "WORD @W"));
}

// The format comes from the command line. Whatever it holds, it reads no more than the result and
// writes nothing but the driver's own buffer.
TEST_F(Interpreter, NoFormatReadsOrWritesThroughTheResult) {
  const Device& bare = Bare();
  // Its address is one of the results below. A %n that got through to the C library would write to
  // it, which the check at the end would show.
  int canary = 7;
  const char* formats[] = {
      "%n",          "%s",     "%d%n",           "%1$n",         "%hn",   "%ln", "%p%n",
      "%d %d %d %d", "%s%s%s", "%999999999d",    "%.999999999f", "%*d",   "%ls", "%-0+ #123456789x",
      "%%%n",        "%9999s", "%.99999999999s", "%c%c",         "%I64d", "%lld"};
  // Three kinds of result: an address that can be written to, a small number that is no usable
  // address, and all bits set.
  for (const uint32_t result :
       {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&canary)), 0x1234U, 0xFFFFFFFFU}) {
    RecorderResult() = result;
    for (const char* format : formats) {
      std::string line = std::string("ANY 1 ") + format;
      // Returns 1 even for a format that is refused, because the command itself ran and only the
      // display falls back to the default.
      EXPECT_EQ(EXPORT(TheDriver(), kdInterpretString)(bare.Handle(), line.data()), 1) << format;
      EXPECT_EQ(bare.TakeError(), kOk) << format;
    }
  }
  EXPECT_EQ(canary, 7);
  // Shows that each line reached the handler, so no format passed the test by keeping its command
  // from running.
  EXPECT_EQ(Calls().size(), 3 * std::size(formats));
}

// A host's arithmetic after the line, on the x87 stack that the driver shares with it.
double OneThirdTimesThree() {
  // Volatile makes the division happen at run time instead of being folded by the compiler. With
  // the x87 stack full, a load gives a NaN, which is not equal to 1.0.
  volatile double third = 1.0;
  third = third / 3.0;
  return third * 3.0;
}

TEST_F(Interpreter, TheX87StackStaysBalancedWhateverTheFormatSays) {
  const Driver& driver = Start(BoardType::Zeta);
  EXPORT(driver, kdAddUserFunction)("REALRESULT", RealRecorder());
  EXPORT(driver, kdAddUserFunction)("WORDRESULT", Recorder());
  const Device device = driver.Open();
  RealResult() = 2.5;
  RecorderResult() = 3;
  const char* formats[] = {"%d", "%x", "%s", "%c", "%lx", "%f", "%g", "%e", "%n", "G=%d"};
  // The x87 stack has eight registers, and each of the ten formats comes up twice, so even one
  // value left behind per round would overflow it before the loop ends.
  for (int i = 0; i < 20; ++i) {
    const char* format = formats[i % std::size(formats)];
    // Steps of a quarter, from 10 to 14.75, are exact both in binary and in the six decimals of
    // std::to_string, so the query below may be compared for equality.
    const double megahertz = 10 + 0.25 * i;
    SCOPED_TRACE(format);
    EXPECT_EQ(device.Run("SETPIXELFREQ " + std::to_string(megahertz) + " " + format), kOk);
    EXPECT_EQ(CALL(device, SetPixelFreq, KD_QUERY), megahertz);
    EXPECT_EQ(device.Run(std::string("REALRESULT ") + format), kOk);
    EXPECT_EQ(device.Run(std::string("WORDRESULT ") + format), kOk);
    EXPECT_EQ(OneThirdTimesThree(), 1.0);
  }
  // Two recorded calls in each of the 20 rounds. SETPIXELFREQ goes to the driver's own handler and
  // is not in the list.
  EXPECT_EQ(Calls().size(), 40U);
}

TEST_P(EveryDriver, DeviceInformationFormatsAsText) {
  const Device device = Start(GetParam()).Open();
  // The result is the address of a text, which %s has to accept. The second line adds a width and
  // a precision. Only the absence of an error is checked.
  EXPECT_EQ(device.Run("GETDEVICEINFO 1 0 0 %s"), kOk);
  EXPECT_EQ(device.Run("GETDEVICEINFO 1 0 0 %-20.10s"), kOk);
}

TEST_F(Interpreter, UserFunctionsAreKeptInCapitalsAndTheFirstOneWins) {
  const Driver& driver = Start(BoardType::Zeta);
  const Device device = driver.OpenWith(nullptr, nullptr, InitialiseNothing);
  const auto add = EXPORT(driver, kdAddUserFunction);
  // The return value is the number of functions after the addition. 0 means that nothing was
  // added, as for a null name, after which the count goes on at 3.
  EXPECT_EQ(add("probe @w", Recorder()), 1);
  EXPECT_EQ(add("PROBE", TextRecorder()), 2);
  EXPECT_EQ(add(nullptr, Recorder()), 0);

  // A beginning of the name is enough, and the first entry that fits is taken. Its signature,
  // given in small letters, is reported in capitals, while the command appears as typed, only in
  // capitals.
  EXPECT_EQ(device.Run("pro 70000L"), Mismatch("PRO", 1, "70000", "PROBE @W"));
  EXPECT_EQ(device.Run("Probe 5"), kOk);
  ASSERT_EQ(Calls().size(), 1U);
  EXPECT_EQ(Calls()[0].words, WordsOf({5}));

  // The table holds 250 functions. The next one is refused with 0 and cannot be called.
  for (uint16_t count = 3; count <= 250; ++count) ASSERT_EQ(add("MORE", Recorder()), count);
  EXPECT_EQ(add("ONETOOMANY", Recorder()), 0);
  EXPECT_EQ(device.Run("ONETOOMANY"), (Error{50, "Function ONETOOMANY not found"}));

  EXPECT_EQ(EXPORT(driver, kdDelAllUserFunctions)(), 0);
  EXPECT_EQ(device.Run("PROBE 5"), (Error{50, "Function PROBE 5 not found"}));
  // After the deletion the count starts again at 1.
  EXPECT_EQ(add("AGAIN", Recorder()), 1);
}

// The table is the host's too: opening again and again must not fill it with the driver's options.
TEST_P(EveryDriver, AnOpenAddsOnlyTheOptionFunctionsThatAreMissing) {
  const Driver& driver = Start(GetParam());
  // ZETA's INITBOARD adds "SetCSCReg" to the option functions, and DX has no "SetFastI2CDelay".
  const uint16_t options = GetParam() == BoardType::Zeta ? 9 : GetParam() == BoardType::Lx ? 8 : 7;
  for (const uint16_t opens : {1, 2, 3}) {
    const Device device = driver.Open();
    // Each round adds one MINE, so for ZETA the counts are 10, 11 and 12. Option functions added a
    // second time by a later open would make them larger.
    EXPECT_EQ(EXPORT(driver, kdAddUserFunction)("MINE", Recorder()), options + opens);
  }
  const Device device = driver.Open();
  EXPECT_EQ(device.Run("SetFastI2CDelay 5").code, GetParam() == BoardType::Dx ? 50 : 0);
}

// The read and print functions of a host's console.
std::deque<std::string> typed;
std::string printed;

// Collects everything the loop prints in one string, so that prompts and messages can be compared
// in their order.
int KD_CDECL Print(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  printed += text;
  return 0;
}

void KD_CDECL Read(char* line) {
  // Copies before the line is removed from the queue, as the pointer belongs to its first element.
  // An empty queue reads as an empty line.
  std::snprintf(line, KD_LINE_SIZE, "%s", typed.empty() ? "" : typed.front().c_str());
  if (!typed.empty()) typed.pop_front();
}

TEST_F(Interpreter, TheInterpreterLoopReportsEachErrorOnceAndEndsAtTheQuitWord) {
  const Driver& driver = Start(BoardType::Zeta);
  const Device device = driver.Open();
  const auto loop = EXPORT(driver, kdInterpreter);

  // "Quit" ends the loop although the quit word is given in capitals. The line after it stays in
  // the queue for the second loop.
  typed = {"SETGAIN 1", "NOSUCH", "SETAOI 0 0 10 10", "Quit", "SETAOI 0 0 20 20"};
  printed.clear();
  loop(device.Handle(), "> ", "QUIT", Print, Read);
  // The user functions are tried after the argument error, and do not know the word either.
  EXPECT_EQ(printed,
            "> can't find function\n"
            "Error #25  -  in function: SETGAIN argument #2 () should be SETGAIN @WW \n"
            "> can't find function\nError #50  -  Function NOSUCH not found \n"
            "> > done\n");
  // The width is 10 and not 20, so the line behind the quit word has not run. The plus hands
  // EXPECT_EQ a value, because the macro would otherwise bind a reference to the member.
  EXPECT_EQ(+device->aoiWidth, 10);
  // The loop has taken each error off the handle after printing it.
  EXPECT_EQ(device.TakeError(), kOk);

  printed.clear();
  // With an empty quit word the loop ends after a single line. That line still runs: one prompt is
  // printed, and the width becomes 20.
  loop(device.Handle(), "? ", "", Print, Read);
  EXPECT_EQ(printed, "? done\n");
  EXPECT_EQ(+device->aoiWidth, 20);
}

}  // namespace
}  // namespace kdtest
