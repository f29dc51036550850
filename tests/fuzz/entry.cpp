// libFuzzer's entry, and that of the replay.
#include "tests/fuzz/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kdfuzz::Bytes input(data, size);
  kdfuzz::Run(input);
  return 0;
}
