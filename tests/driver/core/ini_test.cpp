// INI sections, from files and from memory, and the INTERPRETINI command.
#include "tests/driver/core/core_test.h"

namespace kdtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Fixture for running sections and seeing which of their lines were executed. Each MARK line
// leaves its number in the call list, and Marks() turns the list into numbers and empties it, so a
// test can compare one run after the other.
class Ini : public CoreTest {
 protected:
  // A handle without a board, whose user function MARK records its argument.
  const Device& Bare() {
    // Opened at the first use and kept for the rest of the test. MARK is registered first, and
    // InitialiseNothing runs no section, so the call list is still empty when the test begins its
    // own runs.
    if (!bare_) {
      const Driver& driver = Start(BoardType::Zeta);
      EXPORT(driver, kdAddUserFunction)("MARK @W", Recorder());
      bare_.emplace(driver.OpenWith(nullptr, nullptr, InitialiseNothing));
    }
    return *bare_;
  }

  // The arguments of MARK since the last call.
  static std::vector<uint32_t> Marks() {
    std::vector<uint32_t> marks;
    for (const Call& call : Calls()) marks.push_back(call.words[0]);
    // Emptied here so that the next check sees only the marks of its own run.
    Calls().clear();
    return marks;
  }

  static void Write(const std::string& file, const std::vector<std::string>& lines) {
    std::string text;
    // The last line gets a line end too, so a file holds exactly as many lines as the list.
    for (const std::string& line : lines) text += line + "\n";
    WriteBytes(file, text);
  }

  Error Interpret(const char* file, const char* const* lines, const char* section) {
    // The command returns 0 whether or not the section ran well. What went wrong is found only on
    // the handle, and taking it from there lets the next run start without an error.
    EXPECT_EQ(CALL(Bare(), InterpretIni, file, lines, section), 0);
    return Bare().TakeError();
  }

  const char* LastIniFile() { return EXPORT(TheDriver(), kdGetIniFilename)(nullptr); }

  // The device is destroyed before the base class tears down. Left to the destructor of the
  // fixture, it would outlive that step.
  void TearDown() override {
    bare_.reset();
    CoreTest::TearDown();
  }

 private:
  std::optional<Device> bare_;
};

TEST_F(Ini, AFileSectionRunsFromItsHeaderToTheNextLineThatBeginsWithABracket) {
  Bare();
  Write("TEST.INI", {"; a comment", "[pcizeta] whatever follows", "MARK 1", "MARK 2 ; the rest",
                     " [NOTAHEADER]", "", "NOSUCH 7", "MARK 3", "[NEXT]", "MARK 4"});
  EXPECT_EQ(Interpret("TEST.INI", nullptr, "[PCIZETA]"),
            (Error{41, "TEST.INI 5: Function not found  [NOTAHEADER]"}));
  EXPECT_THAT(Marks(), ElementsAre(1, 2, 3));
  EXPECT_STREQ(LastIniFile(), "TEST.INI");

  Write("SEVEN.INI", {"[A]", "", "[PCIZETA]", "MARK 1", "; 5", "MARK 6", "NOSUCH 7", "ALSONOT"});
  EXPECT_EQ(Interpret("SEVEN.INI", nullptr, "[PCIZETA]"),
            (Error{41, "SEVEN.INI 7: Function not found NOSUCH 7"}));
  EXPECT_THAT(Marks(), ElementsAre(1, 6));
}

TEST_F(Ini, ALineLongerThanTheBufferIsReadAsSeveral) {
  Bare();
  // The 300 blanks put the cut between the two commands. The first piece ends in blanks after MARK
  // 5, and the rest is read as if it were a line of its own, so MARK 6 runs instead of being
  // dropped.
  Write("LONG.INI", {"[S]", "MARK 5" + std::string(300, ' ') + "MARK 6", "MARK 7"});
  EXPECT_EQ(Interpret("LONG.INI", nullptr, "[S]"), kOk);
  EXPECT_THAT(Marks(), ElementsAre(5, 6, 7));
}

TEST_F(Ini, WhatIsMissingIsReported) {
  Bare();
  const char* const lines[] = {"[S]", "MARK 1", nullptr};
  Write("EMPTY.INI", {"[OTHER]", "MARK 9"});
  // File and array may both be given. A file that cannot be opened is reported with 10, yet the
  // section in the array still runs. A file that opens but lacks the section gives 40 with the
  // name in capitals, and the array is not tried. With the array alone, a section that is not
  // found is no error, and "[s]" does not find "[S]" there.
  const struct {
    const char* file;
    const char* const* lines;
    const char* section;
    Error error;
    std::vector<uint32_t> marks;
  } cases[] = {
      {"NOFILE.INI", nullptr, "[S]", {10, "NOFILE.INI"}, {}},
      {"NOFILE.INI", lines, "[S]", {10, "NOFILE.INI"}, {1}},
      {"EMPTY.INI", lines, "[s]", {40, "[S]"}, {}},
      {"EMPTY.INI", lines, "[MISSING]", {40, "[MISSING]"}, {}},
      {nullptr, lines, "[s]", kOk, {}},
      {nullptr, lines, "[MISSING]", kOk, {}},
  };
  for (const auto& [file, array, section, error, marks] : cases) {
    // The file may be null in these rows. A googletest message prints a null character pointer as
    // (null).
    EXPECT_EQ(Interpret(file, array, section), error) << file << " " << section;
    EXPECT_THAT(Marks(), ElementsAreArray(marks)) << file << " " << section;
  }
  // A header may carry more than the section's name; right behind it, another header ends it.
  Write("HEADERS.INI", {"[S] more", "[S]", "MARK 1"});
  EXPECT_EQ(Interpret("HEADERS.INI", nullptr, "[S]"), kOk);
  EXPECT_THAT(Marks(), ::testing::IsEmpty());
}

TEST_F(Ini, ASectionInMemoryEndsAtTheNextBracket) {
  Bare();
  const char* const lines[] = {
      "MARK 9", "[PCIZETA] and more", "MARK 1", "NOSUCH", "NOTEITHER", "[NEXT]", "MARK 2", nullptr};
  // An error from memory has neither file name nor line number, just the command. NOTEITHER fails
  // too, but the first error stays. MARK 9 stands before the header and is not run.
  EXPECT_EQ(Interpret(nullptr, lines, "[PCIZETA]"), (Error{41, "NOSUCH"}));
  EXPECT_THAT(Marks(), ElementsAre(1));
  // The second header ends the section that the first one began, and the search does not start
  // again from it, so MARK 1 is not reached.
  const char* const empty[] = {"[PCIZETA]", "[PCIZETA]", "MARK 1", nullptr};
  EXPECT_EQ(Interpret(nullptr, empty, "[PCIZETA]"), kOk);
  EXPECT_THAT(Marks(), ::testing::IsEmpty());
  // An array with nothing but its terminating null is valid and holds no section.
  const char* const none[] = {nullptr};
  EXPECT_EQ(Interpret(nullptr, none, "[PCIZETA]"), kOk);
}

// Typed, INTERPRETINI has no line array to take: its second argument must be 0.
TEST_F(Ini, TypedInterpretIniRunsOnlyFiles) {
  const Device& bare = Bare();
  Write("SUB.INI", {"[SUB]", "MARK 3"});
  EXPECT_EQ(bare.Run("INTERPRETINI SUB.INI 0 [SUB]"), kOk);
  EXPECT_THAT(Marks(), ElementsAre(3));
  // OTHER.INI does not exist. Code 20 instead of 10 therefore shows that the second argument is
  // refused before the file is opened, whichever way the number is written.
  for (const char* line : {"INTERPRETINI OTHER.INI 1 [SUB]", "INTERPRETINI OTHER.INI 0x1234L [SUB]",
                           "INTERPRETINI OTHER.INI -1 [SUB]"}) {
    EXPECT_EQ(bare.Run(line).code, 20) << line;
  }
  // The exclamation mark in the text stands behind the value that was refused, here the second
  // argument.
  EXPECT_EQ(bare.Run("INTERPRETINI OTHER.INI 1 [SUB]"), (Error{20, "InterpretIni(,1!,)"}));
  EXPECT_THAT(Marks(), ::testing::IsEmpty());
  // The refused lines did not change the name of the last INI file either.
  EXPECT_STREQ(LastIniFile(), "SUB.INI");
  EXPECT_EQ(bare.Run("INTERPRETINI OTHER.INI 0 [SUB]"), (Error{10, "OTHER.INI"}));
}

TEST_F(Ini, ASectionThatIncludesItselfEndsWithAnError) {
  const Device& bare = Bare();
  // Each level runs MARK 1 and then enters the next one. MARK 2 would be recorded only if a level
  // continued after the innermost include had failed.
  Write("SELF.INI", {"[SELF]", "MARK 1", "INTERPRETINI SELF.INI 0 [SELF]", "MARK 2"});
  std::vector<size_t> depths;
  // The second run has to get as deep as the first. A nesting count that was not taken back after
  // the error would make it shorter.
  for (int run = 0; run < 2; ++run) {
    const Error error = bare.Run("INTERPRETINI SELF.INI 0 [SELF]");
    EXPECT_EQ(error.code, 20);
    EXPECT_THAT(error.text, ::testing::StartsWith("InterpretIni(,,[SELF]!)"));
    const std::vector<uint32_t> marks = Marks();
    EXPECT_THAT(marks, ::testing::Each(1U)) << "no section goes on after the error";
    depths.push_back(marks.size());
  }
  EXPECT_EQ(depths[0], depths[1]);
  // The exact limit is left open: it has to allow at least four levels and stop at 64 or before.
  EXPECT_GE(depths[0], 4U);
  EXPECT_LE(depths[0], 64U);

  // A section that includes another one runs normally afterwards.
  Write("OUTER.INI",
        {"[OUTER]", "MARK 1", "INTERPRETINI OUTER.INI 0 [INNER]", "MARK 3", "[INNER]", "MARK 2"});
  // The header [INNER] ends the outer section, so MARK 2 is recorded once, by the include, and
  // before MARK 3.
  EXPECT_EQ(bare.Run("INTERPRETINI OUTER.INI 0 [OUTER]"), kOk);
  EXPECT_THAT(Marks(), ElementsAre(1, 2, 3));
}

// A nested section shares the line count: the outer one counts on from the lines that the inner
// one read, and the end of a file is no line.
TEST_F(Ini, AfterANestedSectionTheCountGoesOnFromItsLines) {
  Bare();
  Write("OUTER.INI", {"[OUTER]", "INTERPRETINI INNER.INI 0 [INNER]", "NOSUCH"});
  const std::pair<std::vector<std::string>, int> inners[] = {
      {{"[INNER]", "MARK 1", "MARK 2"}, 3},
      {{"; first", "[INNER]"}, 2},
      // The header that ends a section is a line that was read.
      {{"[INNER]", "MARK 1", "[NEXT]", "MARK 3"}, 3},
  };
  for (const auto& [inner, read] : inners) {
    SCOPED_TRACE(inner.back());
    Write("INNER.INI", inner);
    EXPECT_EQ(Interpret("OUTER.INI", nullptr, "[OUTER]"),
              (Error{41, "OUTER.INI " + std::to_string(read + 1) + ": Function not found NOSUCH"}));
    // Called only to empty the list before the next pair.
    Marks();
  }
}

TEST_F(Ini, AnOpenRunsTheSectionThatItsVectorNames) {
  const Driver& driver = Start(BoardType::Zeta);
  EXPORT(driver, kdAddUserFunction)("MARK @W", Recorder());
  Write("BOARD.INI", {"[PCIZETA]", "MARK 1", "[MINE]", "MARK 2", "[END]", "MARK 3"});
  // Next to a file the array serves only to name the section by its first entry. Its MARK 4 is not
  // run.
  const char* const mine[] = {"[MINE]", "MARK 4", nullptr};
  std::optional<Device> device = driver.OpenWith("BOARD.INI", mine);
  EXPECT_EQ(device->OpenResult(), 0);
  EXPECT_THAT(Marks(), ElementsAre(2));
  // Without the reset, the next OpenWith() would run while this device still exists, because an
  // assignment evaluates its right side first.
  device.reset();

  // Without an array the section [PCIZETA] is taken, the one for this board.
  device = driver.OpenWith("BOARD.INI", nullptr);
  EXPECT_EQ(device->OpenResult(), 0);
  EXPECT_THAT(Marks(), ElementsAre(1));
  device.reset();

  // The section contains INITBOARD itself. The log has to show a single initialisation, so the
  // open does not add a second one.
  const char* const inMemory[] = {"[PCIZETA]", "MARK 5",  kLogToFile, "INITBOARD",
                                  "MARK 6",    "[PCILX]", "MARK 7",   nullptr};
  device = driver.OpenWith(nullptr, inMemory);
  EXPECT_EQ(device->OpenResult(), 0);
  EXPECT_THAT(Marks(), ElementsAre(5, 6));
  const std::string log = Log();
  const std::string initialised = "Tessara-Qx Board is initialized.";
  // First and last position are equal if the text occurs once, but also if it does not occur at
  // all. The next check excludes that.
  EXPECT_EQ(log.find(initialised), log.rfind(initialised)) << "INITBOARD ran once";
  EXPECT_NE(log.find(initialised), std::string::npos);
}

}  // namespace
}  // namespace kdtest
