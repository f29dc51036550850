// Buffer lists and long-running sequences, for the tests and for the host that exits early.
#pragma once

#include <thread>

#include "tests/support/host.h"

namespace kdtest {

// In a block of exactly its size, so that a sanitizer sees a read beyond it.
class SequenceList {
 public:
  explicit SequenceList(const std::vector<uint32_t>& offsets)
      : words_(1 + 2 * offsets.size(), UINT32_MAX) {
    for (size_t i = 0; i < offsets.size(); ++i) words_[1 + 2 * i] = offsets[i];
  }
  const KdSequenceList* Get() const {
    return reinterpret_cast<const KdSequenceList*>(words_.data());
  }

 private:
  std::vector<uint32_t> words_;
};

// It would take minutes. Without a signal it stays in its first wait.
inline int32_t StartEndlessSequence(const Device& device, bool signal, void* semaphore) {
  kdsim::SetFaults({.noSync = !signal});
  kdsim::OnField(
      [](const kdsim::FieldEvent&) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
  const SequenceList list{std::vector<uint32_t>(UINT16_MAX)};
  return CALL(device, StartSequenceCapture, UINT16_MAX, list.Get(), semaphore);
}

}  // namespace kdtest
