// An owned C stream.
#pragma once

#include <cstdio>
#include <memory>

namespace kd {

struct CloseStream {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};

using File = std::unique_ptr<std::FILE, CloseStream>;

inline File OpenFile(const char* name, const char* mode) {
  return File(name ? std::fopen(name, mode) : nullptr);
}

inline bool FileExists(const char* name) { return OpenFile(name, "rb") != nullptr; }

inline bool ReadExactly(const File& file, void* bytes, size_t count) {
  return std::fread(bytes, 1, count, file.get()) == count;
}

inline bool WriteExactly(const File& file, const void* bytes, size_t count) {
  return std::fwrite(bytes, 1, count, file.get()) == count;
}

// False when buffered bytes could not be written. The flush is checked by itself, because some C
// runtimes close a stream whose last flush failed and still answer success.
inline bool CloseFile(File file) {
  const bool flushed = std::fflush(file.get()) == 0 && !std::ferror(file.get());
  return std::fclose(file.release()) == 0 && flushed;
}

}  // namespace kd
