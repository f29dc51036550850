// Runs a fuzz target on files, as libFuzzer would, without libFuzzer: each argument is a file or a
// folder of them. With --twice first, a driver target runs them all again in the reverse order,
// and each input must answer as it did the first time: every input finds the same fresh board,
// whatever ran before it. Where the servers cannot restore themselves, that is not shown, and the
// replay reports itself skipped.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Only the driver targets have them.
extern "C" uint64_t KdFuzzAnswers() __attribute__((weak));
extern "C" bool KdFuzzRestored() __attribute__((weak));

// CTest's code for a test that ran without checking what it is for.
constexpr int kSkipped = 77;

int main(int count, char** arguments) {
  namespace fs = std::filesystem;
  const bool twice = count > 1 && std::string_view(arguments[1]) == "--twice";
  std::set<fs::path> files;
  for (int i = twice ? 2 : 1; i < count; ++i) {
    const fs::path path = fs::absolute(arguments[i]);
    if (!fs::is_directory(path)) {
      files.insert(path);
      continue;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
      if (entry.is_regular_file()) files.insert(entry.path());
    }
  }
  std::map<fs::path, uint64_t> answers;
  const auto run = [&](const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(stream), {}};
    std::printf("%s\n", file.filename().c_str());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return KdFuzzAnswers ? KdFuzzAnswers() : 0;
  };
  for (const fs::path& file : files) answers[file] = run(file);
  int status = files.empty() ? 1 : 0;
  if (twice) {
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
      if (run(*file) != answers[*file]) {
        std::printf("%s answers otherwise after other inputs\n", file->filename().c_str());
        status = 1;
      }
    }
  }
  std::printf("%zu inputs ran\n", files.size());
  // A child forked for each input finds the start whatever ran before: the second run shows
  // nothing of the restore.
  if (twice && status == 0 && KdFuzzRestored && !KdFuzzRestored()) {
    std::printf("the servers forked a child for each input: no restore was checked\n");
    return kSkipped;
  }
  return status;
}
