// libFuzzer's coverage counters, which a server hands back to the process that libFuzzer reads them
// in.
#pragma once

namespace kdfuzz::counters {

// Finds the counters of every library loaded now, and makes the memory that is shared with the
// servers to come. A build without coverage has none, and then the rest does nothing.
void Find();

// In a server: before an input, and after it.
void Clear();
void HandBack();

// In libFuzzer's process, when the server has answered: its counts replace the process's own.
void TakeBack();

}  // namespace kdfuzz::counters
