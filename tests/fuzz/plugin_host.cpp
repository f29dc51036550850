/*
 * Drives a plug-in library through its exports and its function's table, and aborts through Fail()
 * at the first answer that differs from the host's own record. Plugin binds the exports; Session
 * then holds one function at a time and mirrors its parameter block in `block` and its grabber in
 * `held`. Each step calls the function and compares the result, or updates the mirror for later
 * steps to compare. Create() resets that mirror, so whatever replaces the function has to go
 * through it.
 */
#include "tests/fuzz/plugin_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace kdfuzz {
namespace {

void* Load(const std::string& name) {
  const std::filesystem::path file =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / (name + ".so");
  // RTLD_NOW makes an unresolved symbol fail here and not in the middle of an input. RTLD_LOCAL
  // keeps the export names, which every plug-in shares, out of the global lookup. Loading a file
  // again gives the module that is already there, and nothing closes it.
  void* const module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) Fail(dlerror());
  return module;
}

template <typename Procedure>
Procedure Find(void* module, const char* name) {
  void* const procedure = dlsym(module, name);
  if (!procedure) Fail(std::string("No export ") + name);
  return reinterpret_cast<Procedure>(procedure);
}

void* ImageLibrary() {
  static void* const module = Load("kdimage");
  return module;
}

}  // namespace

void Fail(const std::string& what) {
  std::fprintf(stderr, "==== %s\n", what.c_str());
  std::abort();
}

Image* CreateImage(uint32_t width, uint32_t height, uint16_t bits, uint16_t bytes) {
  using Procedure = Image*(__stdcall*)(uint32_t, uint32_t, uint16_t, uint16_t, uint32_t);
  static const auto create = Find<Procedure>(ImageLibrary(), "ImgCreate");
  return create(width, height, bits, bytes, 0);
}

void FreeImage(Image* image) {
  static const auto release = Find<void(__stdcall*)(Image*)>(ImageLibrary(), "StandInFreeImage");
  release(image);
}

int UpdatesOf(Image* image) {
  static const auto updates =
      Find<int32_t(__stdcall*)(Image*)>(ImageLibrary(), "StandInImageUpdates");
  return updates(image);
}

uint32_t BytesOf(Image* image) {
  static const auto bytes = Find<uint32_t(__stdcall*)(Image*)>(ImageLibrary(), "StandInImageBytes");
  return bytes(image);
}

int LiveFunctions() {
  static void* const module = Load("plugbase");
  static const auto live = Find<int32_t(__stdcall*)()>(module, "StandInLiveFunctions");
  return live();
}

Plugin::Plugin(const char* name) {
  void* const module = Load(name);
  GetFunctionCount = Find<decltype(GetFunctionCount)>(module, "GetFunctionCount");
  CreateDLLFunctions = Find<decltype(CreateDLLFunctions)>(module, "CreateDLLFunctions");
  DeleteDLLFunction = Find<decltype(DeleteDLLFunction)>(module, "DeleteDLLFunction");
  CheckGrabberType = Find<decltype(CheckGrabberType)>(module, "CheckGrabberType");
}

// `block` is declared before `initialBlock_`, so it copies the parameter before the move empties
// it.
Session::Session(const Plugin& library, std::string name, std::vector<uint8_t> initialBlock)
    : plugin(library),
      block(initialBlock),
      name_(std::move(name)),
      initialBlock_(std::move(initialBlock)) {
  Expect(plugin.GetFunctionCount() == 1, "The library holds another number of functions than 1");
  Create();
}

Session::~Session() {
  plugin.DeleteDLLFunction(function_);
  // Deleting null has to be harmless: the count after it must still be 0.
  plugin.DeleteDLLFunction(nullptr);
  Expect(LiveFunctions() == 0, "A deleted function was not destructed");
  ExpectCalls();
}

void Session::Create() {
  // The second slot stays null unless the library stores more functions than the one it reports.
  std::array<Function*, 2> functions{};
  Expect(plugin.CreateDLLFunctions(functions.data()) == 1 && functions[0] && !functions[1],
         "CreateDLLFunctions did not store exactly one function");
  function_ = functions[0];
  block = initialBlock_;
  held = nullptr;
  Expect(LiveFunctions() == 1, "Another number of functions than 1 lives");
}

// The two steps that set a block take the calls they expect here. Calls made in any other step
// stay recorded, and TakeSteps() then fails on them.
void Session::TakeShared(Step step, Bytes& input) {
  switch (step) {
    case Step::SetBlock:
      SetBlock(input);
      return ExpectCalls(CallsOnNewBlock());
    case Step::EditWord:
      EditWord(input);
      return ExpectCalls(CallsOnNewBlock());
    case Step::GetBlock:
      return GetBlock(input);
    case Step::ShowDialog:
      return Call<void>(function_, kShowDialog, input.Long());
    case Step::Renew:
      Renew(input);
      return Restart();
    case Step::Ask:
      return Ask();
    case Step::kCount:
      return;
  }
}

Grabber* Session::ChooseGrabber(uint8_t choice) {
  return choice % 3 ? &grabbers_[choice % 3 - 1] : nullptr;
}

void Session::ExpectCalls(const std::vector<std::string>& calls) {
  for (Grabber& grabber : grabbers_) {
    const std::vector<std::string> made = grabber.TakeCalls();
    // The conditional yields a temporary vector, which the reference keeps alive for this pass.
    // With no grabber held, both must have been asked for nothing.
    const std::vector<std::string>& expected =
        &grabber == held ? calls : std::vector<std::string>{};
    if (made == expected) continue;
    std::string text = "The grabber was asked for";
    for (const std::string& call : made) text += " [" + call + "]";
    text += " instead of";
    for (const std::string& call : expected) text += " [" + call + "]";
    Fail(text);
  }
}

void Session::Renew(Bytes& input) {
  if (input.Byte() % 2) {
    Destroy(function_, 3);
  } else {
    plugin.DeleteDLLFunction(function_);
  }
  Expect(LiveFunctions() == 0, "A deleted function was not destructed");
  Create();
}

void Session::SetBlock(Bytes& input) {
  // The signed byte gives -128 to 127. A negative length reaches the function as it is, with an
  // empty buffer, and must act like 0.
  const int32_t length = static_cast<int8_t>(input.Byte());
  std::vector<uint8_t> bytes(std::max(length, 0));
  for (uint8_t& byte : bytes) byte = input.Byte();
  Call<void>(function_, kSetParameters, bytes.data(), length);

  // Three bytes set on a block of eight leave the last five zero, not as they were.
  std::fill(block.begin(), block.end(), 0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), block.size()), block.begin());
}

void Session::EditWord(Bytes& input) {
  // Picks an aligned word: in a block of 12 bytes, 7 gives 7 % 3 * 4 = 4. The block must hold at
  // least one word, or the modulo divides by zero.
  const size_t offset = input.Byte() % (block.size() / 4) * 4;
  const uint32_t value = input.Long();
  std::vector<uint8_t> bytes(block.size());
  Call<int32_t>(function_, kGetParameters, bytes.data(), static_cast<int32_t>(bytes.size()));
  Expect(bytes == block, "The block read back is not the one expected");
  std::memcpy(&bytes[offset], &value, sizeof value);
  Call<void>(function_, kSetParameters, bytes.data(), static_cast<int32_t>(bytes.size()));
  block = bytes;
}

void Session::GetBlock(Bytes& input) {
  const int32_t length = static_cast<int8_t>(input.Byte());
  std::vector<uint8_t> buffer(std::max(length, 0), 0xCC);
  const int32_t answer = Call<int32_t>(function_, kGetParameters, buffer.data(), length);
  Expect(answer == static_cast<int32_t>(block.size()), "GetParameters answered another size");

  // A buffer shorter than the block must stay untouched, and a longer one keeps its filler past
  // the end. For a block of 8 bytes, length 7 expects seven 0xCC, and length 10 the block and two
  // 0xCC.
  std::vector<uint8_t> expected(buffer.size(), 0xCC);
  if (expected.size() >= block.size()) std::ranges::copy(block, expected.begin());
  Expect(buffer == expected, "GetParameters gave another block, or wrote where it must not");
}

void Session::Ask() {
  // These two answers are not compared; the calls only have to return.
  Call<int32_t>(function_, kGetVersion);
  Call<int32_t>(function_, kHasDialog);
  Expect(Call<const char*>(function_, kGetName) == name_, "The function has another name");
  Expect(Call<int32_t>(function_, kGetParameterSize) == static_cast<int32_t>(block.size()),
         "GetParameterSize answered another size");
}

}  // namespace kdfuzz
