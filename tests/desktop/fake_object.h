// An object of an outside library: a table with operations at a few positions. A call to any other
// position ends the test.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>

namespace kd::test {

class FakeObject {
 public:
  FakeObject() {
    operations_.fill(reinterpret_cast<void*>(&WrongPosition));
    table_ = operations_.data();
  }
  FakeObject(const FakeObject&) = delete;
  FakeObject& operator=(const FakeObject&) = delete;

 protected:
  template <typename Function>
  void Provide(size_t position, Function* operation) {
    operations_.at(position) = reinterpret_cast<void*>(operation);
  }

 private:
  static void WrongPosition() {
    std::fputs("An operation at an unknown table position was called\n", stderr);
    std::_Exit(EXIT_FAILURE);
  }

  [[maybe_unused]] void** table_;  // first, where a table pointer is
  std::array<void*, 128> operations_;
};

}  // namespace kd::test
