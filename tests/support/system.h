// What the driver tests need of the operating system, without its headers.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace kdtest {

// Far more than anything takes, even on a loaded machine.
constexpr std::chrono::seconds kPatience{60};

#ifdef _WIN32
inline const std::string kLibrarySuffix = ".dll";
#else
inline const std::string kLibrarySuffix = ".so";
#endif

// Where the test program and everything else that was built lies.
std::filesystem::path BinFolder();
unsigned ProcessId();

// What the system counts for this process.
size_t OpenHandles();
size_t RunningThreads();

// Throws when the library cannot be loaded.
void* LoadModule(const std::filesystem::path& file);
void UnloadModule(void* module);
void* FindExport(void* module, const char* name);
#ifdef _WIN32
void* FindOrdinal(void* module, int ordinal);
#endif
// Makes the module call `replacement` for "calloc" or "free".
void ReplaceImport(void* module, const char* name, void* replacement);

// Gives an environment variable of this process, and so of the programs it starts, a value
// (none for null) while it lives.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedVariable() { Set(old_ ? old_->c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void Set(const char* value) {
#ifdef _WIN32
    // An empty value removes the variable.
    _putenv_s(name_.c_str(), value ? value : "");
#else
    if (value) {
      setenv(name_.c_str(), value, 1);
    } else {
      unsetenv(name_.c_str());
    }
#endif
  }

  std::string name_;
  std::optional<std::string> old_;
};

// A host's event or semaphore, to hand to a driver.
class Waitable {
 public:
  enum Kind { kEvent, kSemaphore };
  explicit Waitable(Kind kind);
  ~Waitable();
  Waitable(const Waitable&) = delete;
  Waitable& operator=(const Waitable&) = delete;

  void* Handle() const { return handle_; }
  // Takes one signal.
  bool Wait(std::chrono::milliseconds limit = kPatience);
  bool Poll() { return Wait({}); }

 private:
  void* handle_;
};

}  // namespace kdtest
