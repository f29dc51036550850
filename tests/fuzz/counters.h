// libFuzzer's coverage counters, which a child process hands back to the process that libFuzzer
// reads them in.
#pragma once

namespace kdfuzz::counters {

// Finds the counters of every library loaded now, and makes the memory that is shared with the
// children to come. A build without coverage has none, and then the rest does nothing.
void Find();

// In a child: before its input, and after it.
void Clear();
void HandBack();

// In libFuzzer's process, when the child has ended: its counts replace the process's own.
void TakeBack();

}  // namespace kdfuzz::counters
