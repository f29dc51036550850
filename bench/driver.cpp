// The drivers' image transfers and their bring-up, through the built DLLs.
#include <cstring>
#include <stdexcept>
#include <vector>

#include "bench/measure.h"
#include "tests/support/host.h"
#include "tests/support/scratch.h"

namespace kd::bench {
namespace {

using kdtest::Device;

constexpr int kWidth = 768;
constexpr int kHeight = 576;
constexpr int kPacked = 1;
constexpr int kBankRed = 8;
constexpr int kBank24Bit = 11;

void Check(const kdtest::Error& error) {
  if (error.code != 0) throw std::runtime_error("driver error: " + error.text);
}

void Capture(const Device& device, int colourMode) {
  Check(device.Run("SELCOLORMODE " + std::to_string(colourMode)));
  Check(device.Run("SINGLESNAP 1"));
}

// One frame alone is too short to be timed.
template <typename Work>
auto Repeated(Work work) {
  return [work] {
    for (int i = 0; i < 20; ++i) work();
  };
}

__attribute__((noinline)) void CopyRows(uint8_t* to, const uint8_t* from, size_t rowBytes) {
  for (int y = 0; y < kHeight; ++y) std::memcpy(to + y * rowBytes, from + y * rowBytes, rowBytes);
}

template <int size>
__attribute__((noinline)) void PickFrom32(uint8_t* to, const uint8_t* from) {
  for (int pixel = 0; pixel < kWidth * kHeight; ++pixel, from += 4) {
    for (int byte = 0; byte < size; ++byte) *to++ = from[byte];
  }
}

auto ReadFrame(const Device& device, int bank, uint8_t* buffer) {
  return Repeated(
      [=, &device] { CALL(device, ReadBlock, bank, 0, 0, kWidth, kHeight, kPacked, buffer); });
}

void MeasurePacked(Report& report, const Device& device, int bytesPerPixel) {
  const std::string depth = ", " + std::to_string(8 * bytesPerPixel) + "-bit";
  const size_t rowBytes = kWidth * bytesPerPixel;
  std::vector<uint8_t> storage(rowBytes * kHeight);
  uint8_t* buffer = storage.data();
  uint8_t* image = device.CaptureBuffer();

  report.Figure(
      "ReadBlock" + depth + " / memcpy by rows",
      BestRatio(ReadFrame(device, 0, buffer), Repeated([&] { CopyRows(buffer, image, rowBytes); })),
      1.25);
  const auto write = [&] { CALL(device, WriteBlock, 0, 0, 0, kWidth, kHeight, kPacked, buffer); };
  report.Figure("WriteBlock" + depth + " / memcpy by rows",
                BestRatio(Repeated(write), Repeated([&] { CopyRows(image, buffer, rowBytes); })),
                1.25);

  const auto save = [&] {
    CALL(device, SaveImage, 0, 0, 0, kWidth, kHeight, "a.raw", KD_FILE_RAW);
  };
  const auto plainSave = [&] {
    std::FILE* file = std::fopen("b.raw", "wb");
    std::fwrite(image, 1, storage.size(), file);
    std::fclose(file);
  };
  report.Figure("SAVEIMAGE raw" + depth + " / one fwrite", BestRatio(save, plainSave), 2);
  Check(device.TakeError());
}

template <int size>
void MeasurePicking(Report& report, const Device& device, int bank, const std::string& name) {
  std::vector<uint8_t> buffer(kWidth * kHeight * size);
  const auto plain = [&] { PickFrom32<size>(buffer.data(), device.CaptureBuffer()); };
  report.Figure("ReadBlock, " + name + " / plain loop",
                BestRatio(ReadFrame(device, bank, buffer.data()), Repeated(plain)), 1.5);
  Check(device.TakeError());
}

// A snap lands two fields of the model's picture, which should be copied rows rather than pixels
// rendered one by one.
void MeasureSnap(Report& report, const Device& device, int bytesPerPixel) {
  const size_t rowBytes = kWidth * bytesPerPixel;
  std::vector<uint8_t> buffer(rowBytes * kHeight);
  const auto snap = [&] { Check(device.Run("SINGLESNAP 1")); };
  const auto copy = [&] { CopyRows(buffer.data(), device.CaptureBuffer(), rowBytes); };
  report.Figure("SINGLESNAP, " + std::to_string(8 * bytesPerPixel) + "-bit / memcpy by rows",
                BestRatio(Repeated(snap), Repeated(copy)), 8);
}

// The real time of some work over the time that it would take on a real board, at best.
template <typename Work>
double OverModelTime(Work work) {
  double best = std::numeric_limits<double>::infinity();
  for (int round = 0; round < 5; ++round) {
    const kdsim::Nanoseconds start = kdsim::Now();
    const double seconds = Seconds(work);
    best = std::min(best, seconds * 1e9 / static_cast<double>(kdsim::Now() - start));
  }
  return best;
}

void MeasureOpen(Report& report, const kdtest::Driver& driver) {
  report.Figure("ZETA open / the model's clock",
                OverModelTime([&] { Check(driver.Open().TakeError()); }), 0.2);
}

// Loading the timing RAMs is nearly all register accesses that bit-bang the serial bus, each
// far cheaper than the bridge's own, so the figure is in thousandths.
void MeasureSerialBus(Report& report, const Device& device) {
  const double ratio = OverModelTime([&] { Check(device.Run("SELVIDEOMODE 0")); });
  report.Figure("ZETA SELVIDEOMODE / the model's clock, per mille", 1000 * ratio, 60);
}

}  // namespace
}  // namespace kd::bench

int main() {
  using namespace kd::bench;
  const kdtest::Scratch scratch;
  kdsim::Install({.boards = {{.type = kdsim::BoardType::Zeta}}, .freeRunning = false});
  const kdtest::Driver driver(kdsim::BoardType::Zeta);
  Report report;
  MeasureOpen(report, driver);

  const Device device = driver.Open();
  MeasureSerialBus(report, device);
  Check(device.HandBack());
  Capture(device, 0);
  MeasurePacked(report, device, 1);
  Capture(device, 17);
  MeasurePacked(report, device, 4);
  MeasureSnap(report, device, 4);
  MeasurePicking<1>(report, device, kBankRed, "one colour byte");
  MeasurePicking<3>(report, device, kBank24Bit, "24-bit pixels");
  return report.ExitCode();
}
