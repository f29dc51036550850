// Whole processes: the example host as a user runs it, and hosts that leave their devices open.
#include <cstdlib>

#include "tests/support/driver_test.h"

namespace kdtest {
namespace {

using namespace ::testing;
namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string output;
  std::string errors;
};

// The input and both outputs go through files of fixed names in the current folder, so each run
// overwrites those of the last one, and two runs must not overlap there.
Outcome RunProgram(const char* program, const std::string& arguments,
                   const std::string& input = "") {
  WriteBytes("in.txt", input);
  // The command shell strips the outermost pair of quotes. The inner pair then still protects a
  // program path that contains spaces.
  const std::string command = "\"\"" + (BinFolder() / program).string() + "\" " + arguments +
                              " <in.txt >out.txt 2>err.txt\"";
  const int status = std::system(command.c_str());
  return {status, ReadText("out.txt"), ReadText("err.txt")};
}

class CarelessHost : public DriverTest, public WithParamInterface<const char*> {};

// Each scene runs twice, in a new process each time: once the host unloads the driver itself, once
// it exits with the driver loaded. A crash would show in the status and in the output.
TEST_P(CarelessHost, UnloadsAndExitsCleanly) {
  for (const std::string way : {" unload", " exit"}) {
    const Outcome outcome = RunProgram("careless_host.exe", GetParam() + way);
    EXPECT_EQ(outcome.status, 0) << way;
    // Only the handle that was opened last is closed for the host.
    EXPECT_EQ(outcome.output, "closed ") << way;
    EXPECT_EQ(outcome.errors, "") << way;
  }
}

// The names are the scenes that careless_host plays. It has no branch for OneBoard, which is
// therefore the plain case of one capture left running.
INSTANTIATE_TEST_SUITE_P(, CarelessHost, Values("OneBoard", "TwoBoards", "Duplicate", "MarkerWait"),
                         [](const auto& test) { return test.param; });

using LibraryHost = DriverTest;

TEST_F(LibraryHost, OpensAndClosesUnderTheLoaderLock) {
  const Outcome outcome = RunProgram("careless_host.exe", "LoaderLock unload");
  EXPECT_EQ(outcome.status, 0);
  // The library stays, for the sake of the worker that could not start in time.
  EXPECT_EQ(outcome.output, "closed still loaded ");
}

struct Example {
  BoardType board;
  // Serves as the name of the ini file, as the board's name in KDSIM_BOARDS and as the name of the
  // test.
  std::string name;
  int bytesPerPixel;
  // The video mode that gives this board pictures of 640 by 480.
  int videoMode480;
  uint32_t (*encode)(kdsim::Rgb, int);
};

class ExampleHost : public DriverTest, public WithParamInterface<Example> {
 protected:
  // The boards are passed apart from the parameter, so that a test can name none or unknown ones.
  // The variable must stay set until the program has started, because the child process takes its
  // environment from this one.
  Outcome Run(const std::string& boards, const std::string& input) {
    const std::string ini = GetParam().name + ".ini";
    fs::copy_file(fs::path(EXAMPLES) / ini, ini);
    const ScopedVariable machine("KDSIM_BOARDS", boards.c_str());
    return RunProgram("kdhost.exe", ".\\" + Start(GetParam().board).Name() + ".dll " + ini, input);
  }

  // Below the frame mark, whose number only the other process knows.
  static AssertionResult HoldsPicture(const char* file, int width, int height) {
    const int pitch = width * GetParam().bytesPerPixel;
    const std::string pixels = ReadBytes(file);
    // The size is checked first, since the frames below point into these bytes.
    if (std::ssize(pixels) != pitch * height)
      return AssertionFailure() << pixels.size() << " bytes";
    // The picture holds two interleaved fields. Each starts one row after the other, takes every
    // second row, hence the doubled pitch, and has half of the rows below the mark.
    for (const int row : {kdsim::kMarkRows, kdsim::kMarkRows + 1}) {
      const Frame field{&pixels[row * pitch],
                        GetParam().bytesPerPixel,
                        1,
                        width,
                        (height - kdsim::kMarkRows) / 2,
                        2 * pitch};
      if (auto result = ShowsField(field, {.firstRow = row}, GetParam().encode); !result) {
        return result;
      }
    }
    return AssertionSuccess();
  }
};

// The input mixes line ends of both kinds, a very long remark after a semicolon and a last line
// without an end. The unknown command is reported, but the host goes on: it still writes the small
// picture and returns 0.
TEST_P(ExampleHost, RunsItsInputOnTheExampleIni) {
  const Outcome outcome = Run(GetParam().name,
                              "SINGLESNAP 1\r\n"
                              "SAVEIMAGE 0 0 0 768 576 large.raw 0\n"
                              "SELVIDEOMODE " +
                                  std::to_string(GetParam().videoMode480) +
                                  "\n"
                                  "HandBack\n"
                                  "NOSUCHCOMMAND\n"
                                  "SINGLESNAP 1 ; " +
                                  std::string(300, 'x') +
                                  "\n"
                                  "SAVEIMAGE 0 0 0 640 480 small.raw 0");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output,
            "can't find function\nError #50  -  Function NOSUCHCOMMAND not found \ndone\n");
  EXPECT_EQ(outcome.errors, "");
  EXPECT_TRUE(HoldsPicture("large.raw", 768, 576));
  EXPECT_TRUE(HoldsPicture("small.raw", 640, 480));
}

// The message goes to the error output alone, and the missing "done" shows that the host did not
// get to its input.
TEST_P(ExampleHost, ReportsAFailedOpen) {
  const Outcome outcome = Run("none", "SINGLESNAP 1\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(outcome.errors, "kdhost: open failed with error 15: LibInit - PCI device not found\n");
}

// The unknown name and the empty one are each reported, in the order of the list, and do not keep
// the first board from opening.
TEST_P(ExampleHost, NamesTheModelBoardsWhenItKnowsOneNot) {
  const Outcome outcome = Run(GetParam().name + ",nosuch,,dx", "SINGLESNAP 1\n");
  EXPECT_EQ(outcome.status, 0);
  const std::string boards =
      "in KDSIM_BOARDS; the boards are zeta, zeta-nomsvp, lx, lxvs, lxa, dx, none\n";
  EXPECT_EQ(outcome.errors,
            "osport32: unknown board 'nosuch' " + boards + "osport32: unknown board '' " + boards);
}

INSTANTIATE_TEST_SUITE_P(, ExampleHost,
                         Values(Example{BoardType::Zeta, "zeta", 4, 2, AsRgb32},
                                Example{BoardType::Lx, "lx", 1, 2, AsGrey},
                                Example{BoardType::Dx, "dx", 4, 4, AsRgb32}),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace kdtest
