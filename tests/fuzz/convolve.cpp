// convolve as a host drives it: through its exports and its function's table, with parameter blocks
// of any length and content, host events of any code, and grabbers that say anything of
// themselves.
//
// The input is a series of steps, each a byte that chooses it and what the step reads. The host
// expects of the function what its manual says: it keeps only a grabber that has the kernel filter,
// and sends that one, and no other, exactly the command of each change, in the words of the
// manual: the filter's state for every event, and the coefficients for every block that is set.
#include <string>
#include <vector>

#include "tests/fuzz/plugin_host.h"

namespace kdfuzz {
namespace {

// The block as the function is constructed with it, in 32-bit words: the kernel index with the
// reserved half word after it, two words carried along, nine coefficients row by row, the right
// shift and the offset.
constexpr std::array<int32_t, 14> kInitialBlock{1,   0,    9,    -127, 127,  -127, -127,
                                                127, -127, -127, 127,  -127, 1,    0};
constexpr size_t kFirstCoefficient = 3;
constexpr size_t kCommandWords = 11;  // the coefficients, the shift and the offset

constexpr uint8_t kFilterCaps = 0xD0;
constexpr int32_t kEventFilterOn = 2;
constexpr int32_t kEventFilterOff = 3;

class Host : public Session {
 public:
  enum class Step : uint8_t { Event, Offer, BaseImage, kCount };

  explicit Host(const Plugin& library)
      : Session(library, "Filter (KDarden)", BytesOf(kInitialBlock)) {}

  void Take(Step step, Bytes& input) {
    switch (step) {
      case Step::Event:
        return Event(input.Long());
      case Step::Offer:
        return Offer(input);
      case Step::BaseImage:
        // The base's, which sends nothing.
        Call<int32_t>(function(), kCalculateImage, nullptr, nullptr);
        Call<void*>(function(), kCreateOutputImage, nullptr);
        return;
      case Step::kCount:
        return;
    }
  }

 private:
  std::vector<std::string> CallsOnNewBlock() const override {
    const auto words = As<std::array<int32_t, 14>>(block);
    std::string command = "SET3X3KERNELCOEFF";
    for (size_t i = 0; i < kCommandWords; ++i) {
      command += " " + std::to_string(words[kFirstCoefficient + i]);
    }
    return {command};
  }

  void Restart() override { filterOn_ = false; }

  void Event(int32_t code) {
    if (code == kEventFilterOn) filterOn_ = true;
    if (code == kEventFilterOff) filterOn_ = false;
    Expect(Call<int32_t>(function(), kHandleEvent, code) == 0, "HandleEvent did not answer 0");
    ExpectCalls({filterOn_ ? "SETKERNELFILTER 1" : "SETKERNELFILTER 0"});
  }

  // The grabber first says what it is. A refused one is not kept, and the one held before stays.
  void Offer(Bytes& input) {
    Grabber* const grabber = ChooseGrabber(input.Byte());
    const auto caps = static_cast<Grabber::Caps>(input.Byte() % 3);
    const uint8_t bits = input.Byte();
    const uint32_t type = input.Long();
    const bool withFunction = input.Byte() % 4 != 0;
    if (grabber) {
      grabber->capsShape = caps;
      grabber->caps[1] = bits;
      grabber->type = static_cast<uint8_t>(type);
      grabber->typeAbove = type;
    }

    const bool suits = grabber && caps == Grabber::Caps::Record &&
                       (bits & kFilterCaps) == kFilterCaps && (type & 0xFF) != 9 &&
                       (type & 0xFF) != 15;
    const bool kept = suits && withFunction;
    Expect(plugin.CheckGrabberType(withFunction ? function() : nullptr, grabber) == kept,
           kept ? "convolve refused a grabber with the filter" : "convolve took a grabber");
    if (kept) held = grabber;
  }

  bool filterOn_ = false;
};

}  // namespace

void Run(Bytes& input) {
  static const Plugin plugin("convolve_headless");
  Host host(plugin);
  TakeSteps(host, input);
}

}  // namespace kdfuzz
