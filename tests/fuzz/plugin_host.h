// A host of the plug-ins for their fuzz targets. It knows a plug-in only by its exports, the table
// positions of its function and the offsets of the records that they exchange, and shares no
// declaration with it, so that a wrong one cannot be wrong on both sides. Whatever goes wrong
// aborts the process, which is how a fuzzer learns of it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/fuzz/bytes.h"
#include "tests/plugins/grabber.h"

namespace kdfuzz {

[[noreturn]] void Fail(const std::string& what);
inline void Expect(bool holds, const std::string& what) {
  if (!holds) Fail(what);
}

// The image descriptor.
struct Image {
  uint8_t* data;
  uint32_t word4;
  uint32_t pitch;
  uint32_t width;
  uint32_t height;
  uint32_t word20;
  uint32_t word24;
  uint16_t bytes;
  uint16_t flags;
  uint16_t bits;
  uint16_t word34;
};
static_assert(sizeof(Image) == 36);

constexpr uint16_t kGreyscale = 4;

// The stand-in image library, which the plug-in uses too. Its pixels end at a page that cannot be
// touched.
Image* CreateImage(uint32_t width, uint32_t height, uint16_t bits, uint16_t bytes);
void FreeImage(Image* image);
int UpdatesOf(Image* image);
// What the library gave it, whatever its header says by now.
uint32_t BytesOf(Image* image);

using kd::test::Grabber;

// A function object: a pointer to its table comes first.
struct Function;

// A plug-in library's exports. It is loaded once for the whole process, since libFuzzer's coverage
// counters of a library must stay mapped.
struct Plugin {
  // Its file beside the program, without the suffix.
  explicit Plugin(const char* name);

  int32_t(__stdcall* GetFunctionCount)();
  int32_t(__stdcall* CreateDLLFunctions)(Function** functions);
  void(__stdcall* DeleteDLLFunction)(Function* function);
  int32_t(__stdcall* CheckGrabberType)(Function* function, Grabber* grabber);
};

// Functions that were constructed and not yet destructed, as the base class's library counts them.
int LiveFunctions();

// The operations of a function's table, by position.
enum Position {
  kGetVersion = 0,
  kGetName = 1,
  kCalculateImage = 2,
  kCreateOutputImage = 3,
  kHandleEvent = 4,
  kHasDialog = 5,
  kShowDialog = 6,
  kSetParameters = 7,
  kGetParameters = 8,
  kGetParameterSize = 9,
  kDestroy = 10,
};

// The object goes first on the stack, and the callee removes the arguments.
template <typename Result, typename... Arguments>
Result Call(Function* function, Position position, Arguments... arguments) {
  using Operation = Result(__stdcall*)(Function*, Arguments...);
  const auto table = *reinterpret_cast<Operation* const*>(function);
  return table[position](function, arguments...);
}

// Position 10, the destructor, which leaves the removal of its arguments to the caller.
inline void Destroy(Function* function, uint32_t flags) {
  using Operation = void(__cdecl*)(Function*, uint32_t);
  const auto table = *reinterpret_cast<Operation* const*>(function);
  table[kDestroy](function, flags);
}

// A host that holds one function at a time, made through the exports, and two grabbers to offer
// it. It takes the steps that a host takes with any function; each plug-in's target adds its own.
class Session {
 public:
  enum class Step : uint8_t {
    // A block of any length; what it does not cover is zero.
    SetBlock,
    // The host's own change of one 32-bit word of the block that it read back.
    EditWord,
    // Into a buffer of any length.
    GetBlock,
    ShowDialog,
    // Through the exports, or the table's destructor with the flags that the export uses.
    Renew,
    // The operations that answer what the function is.
    Ask,
    kCount
  };
  void TakeShared(Step step, Bytes& input);

  // That every grabber was asked for nothing since the last time, but the held one for exactly
  // `calls`.
  void ExpectCalls(const std::vector<std::string>& calls = {});

 protected:
  // `initialBlock` is the function's parameter block after its construction.
  Session(const Plugin& library, std::string name, std::vector<uint8_t> initialBlock);
  virtual ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // What the held grabber is asked for when a block has been set.
  virtual std::vector<std::string> CallsOnNewBlock() const { return {}; }
  // For a new function.
  virtual void Restart() {}

  Function* function() const { return function_; }
  // Null or one of the two, as the input says.
  Grabber* ChooseGrabber(uint8_t choice);

  const Plugin& plugin;
  // What the host expects of the function.
  std::vector<uint8_t> block;
  Grabber* held = nullptr;

 private:
  void Create();
  void Renew(Bytes& input);
  void SetBlock(Bytes& input);
  void EditWord(Bytes& input);
  void GetBlock(Bytes& input);
  void Ask();

  const std::string name_;
  const std::vector<uint8_t> initialBlock_;
  Function* function_ = nullptr;
  std::array<Grabber, 2> grabbers_;
};

// The block's bytes as a record of the host's own.
template <typename Record>
Record As(const std::vector<uint8_t>& block) {
  static_assert(std::is_trivially_copyable_v<Record>);
  Record record{};
  std::memcpy(&record, block.data(), std::min(sizeof record, block.size()));
  return record;
}

template <typename Record>
std::vector<uint8_t> BytesOf(const Record& record) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  return {bytes, bytes + sizeof record};
}

// Each input is a series of steps: a byte that chooses the step, and what the step reads. The
// steps of every host come first, then those of `Host`. After each step no grabber may have been
// asked for anything that the host has not taken.
template <typename Host>
void TakeSteps(Host& host, Bytes& input) {
  constexpr uint8_t kShared = static_cast<uint8_t>(Session::Step::kCount);
  constexpr uint8_t kAll = kShared + static_cast<uint8_t>(Host::Step::kCount);
  constexpr size_t kLongestStep = 256;  // no step reads more
  const std::string steps = input.Rest();
  for (size_t at = 0; at < steps.size();) {
    const size_t length = std::min(kLongestStep, steps.size() - at);
    Bytes step(reinterpret_cast<const uint8_t*>(steps.data() + at), length);
    const uint8_t choice = step.Byte() % kAll;
    if (choice < kShared) {
      host.TakeShared(static_cast<Session::Step>(choice), step);
    } else {
      host.Take(static_cast<typename Host::Step>(choice - kShared), step);
    }
    host.ExpectCalls();
    at += length - step.Rest().size();
  }
}

}  // namespace kdfuzz
