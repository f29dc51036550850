// A folder of the test's own, and whole files in it.
#pragma once

#include <filesystem>
#include <string>

namespace kdtest {

// The current folder for as long as this lives; then it is removed.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

 private:
  std::filesystem::path previous_;
  std::filesystem::path folder_;
};

// Empty when there is no such file.
std::string ReadBytes(const std::filesystem::path& file);
// With "\n" for every line end.
std::string ReadText(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);

}  // namespace kdtest
