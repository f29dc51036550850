/*
 * Gives a test a fresh current folder and removes it afterwards, and reads and writes whole files.
 */
#include "tests/support/scratch.h"

#include <fstream>
#include <sstream>

#include "tests/support/system.h"

namespace kdtest {

namespace fs = std::filesystem;

Scratch::Scratch() : previous_(fs::current_path()) {
  const fs::path parent = BinFolder().parent_path() / "scratch";
  fs::create_directories(parent);
  // A test that crashed leaves its folder behind.
  for (int attempt = 0; folder_.empty() || !fs::create_directory(folder_); ++attempt) {
    // The first pass only forms a name. If process 1234 finds 1234-0 taken, create_directory
    // returns false and 1234-1 is next.
    folder_ = parent / (std::to_string(ProcessId()) + "-" + std::to_string(attempt));
  }
  fs::current_path(folder_);
}

Scratch::~Scratch() {
  std::error_code ignored;
  // Leaves the folder first, since Windows does not remove a current folder. The error code keeps
  // the destructor from throwing.
  fs::current_path(previous_, ignored);
  fs::remove_all(folder_, ignored);
}

std::string ReadBytes(const fs::path& file) {
  std::ostringstream bytes;
  bytes << std::ifstream(file, std::ios::binary).rdbuf();
  return bytes.str();
}

std::string ReadText(const fs::path& file) {
  std::string text = ReadBytes(file);
  std::erase(text, '\r');
  return text;
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace kdtest
