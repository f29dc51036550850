// Every way that a host may take to its first picture, on each model board. A way is a choice of
// colour mode (and when it is made), video mode, hand-back, fields and target memory. Each snap
// either delivers exactly the picture that the model shows for what the driver reports, or sets an
// error: never a wrong picture with error 0.
//
// The ways are an all-pairs covering set, generated below: any two choices meet in some row. Values
// that the driver cannot tell apart (colour modes of one format, video modes of one table row) form
// one class, and its members take turns, so that every mode is taken at least once.
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <tuple>

#include "tests/support/driver_test.h"
#include "tests/support/zeta_tables.h"

namespace kdtest {
namespace {

using kdsim::Rgb;

// ---- What the boards offer ---------------------------------------------------------------------

enum class Family { Zeta, Lx, Dx };

Family FamilyOf(BoardType board) {
  if (board == BoardType::Zeta || board == BoardType::ZetaNoMsvp) return Family::Zeta;
  return board == BoardType::Dx ? Family::Dx : Family::Lx;
}

constexpr int kNoFormat = 99;
// Colour mode -> DMA colour format, the same in all three drivers.
constexpr std::array<int, 26> kFormatOfMode{6, 99, 99, 99, 99, 99, 99, 0, 1, 6, 1, 1, 99,
                                            2, 5,  0,  99, 1,  0,  0,  0, 0, 0, 0, 0, 0};

// Bytes x 16 of a pixel in plane 0, and in planes 1 and 2, by format.
constexpr std::array<int, 7> kPlane0Size{32, 64, 32, 16, 16, 16, 16};
constexpr std::array<int, 7> kChromaSize{0, 0, 0, 1, 4, 8, 0};

using Tables = kdtest::ZetaTables;
constexpr Tables TablesOf(int mode) { return kdtest::ZetaTablesOf(mode); }

bool ConvertsColourSpace(int mode) { return mode == 7 || mode == 10 || mode == 11 || mode == 15; }

int DefaultColourMode(BoardType board) { return FamilyOf(board) == Family::Zeta ? 8 : 0; }

// The LX-A has one table chip and no byte pixels. The ZETA makes 16-bit pixels only through its
// colour-space conversion.
bool Delivers(BoardType board, int mode, int format) {
  if (format == kNoFormat || (board == BoardType::LxA && format == 6)) return false;
  return !(FamilyOf(board) == Family::Zeta && format == 0 && !ConvertsColourSpace(mode));
}

// A video mode's effect: ZETA and LX take (signal, format, norm) from the table of their timing
// modes, the DX (standard, source mode) from its own.
struct VideoRow {
  int a;
  int b;
  int c = 0;
  bool operator==(const VideoRow&) const = default;
  bool operator<(const VideoRow& other) const {
    return std::tie(a, b, c) < std::tie(other.a, other.b, other.c);
  }
};

constexpr VideoRow kRefused{-1, -1, -1};

VideoRow VideoRowOf(BoardType board, int mode) {
  static constexpr std::array<VideoRow, 30> kDigitizer{{
      {2, 1, 4},  {2, 1, 4},  {2, 2, 4},  {3, 1, 1},  {3, 2, 3},  {3, 1, 2},
      {4, 1, 1},  {1, 3, 4},  {2, 1, 4},  {3, 1, 1},  {5, 1, 0},  {15, 0, 0},
      {15, 0, 0}, {15, 0, 0}, {15, 0, 0}, {15, 0, 0}, {15, 0, 0}, {15, 0, 0},
      {15, 0, 0}, {15, 0, 0}, {15, 0, 0}, {4, 2, 3},  {4, 1, 2},  {0, 0, 0},
      {0, 0, 0},  {0, 0, 0},  {0, 0, 0},  {0, 0, 0},  {0, 0, 0},  {0, 0, 0},
  }};
  static constexpr std::array<VideoRow, 30> kDecoder{{
      {1, 0},   {4, 2},   {3, 2},   {1, 0},   {0, 0},   {2, 0},   {1, 1},   {-1, -1},
      {4, 0},   {1, 0},   {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1},
      {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {0, 1},   {2, 1},   {0, 0},
      {0, 0},   {0, 0},   {0, 0},   {0, 0},   {0, 0},   {0, 0},
  }};
  switch (FamilyOf(board)) {
    case Family::Zeta: {
      const VideoRow row = kDigitizer[mode == 0 ? 10 : mode];
      return row.a == 15 ? kRefused : row;
    }
    case Family::Lx: {
      const VideoRow row = kDigitizer[mode == 0 ? 1 : mode];
      return row.a == 15 ? kRefused : VideoRow{row.a, row.b};  // without norms
    }
    case Family::Dx: {
      const VideoRow row = kDecoder[mode];
      return row.a < 0 ? kRefused : VideoRow{row.a, row.b, -1};
    }
  }
  return kRefused;
}

// Whether a video mode is one that the board takes without an error.
bool Accepts(BoardType board, int mode) {
  const VideoRow row = VideoRowOf(board, mode);
  if (row == kRefused) return false;
  if (FamilyOf(board) == Family::Zeta) return row.c != 2;  // no SECAM
  if (FamilyOf(board) == Family::Lx) return row.a != 1 || board == BoardType::LxVs;
  return true;
}

// The DX decoder's standards 0 and 3 are its 60 Hz ones, with a crop window of 640 x 240.
bool DecoderAt60Hz(int mode) {
  const int standard = VideoRowOf(BoardType::Dx, mode).a;
  return standard == 0 || standard == 3;
}

// ---- The ways ----------------------------------------------------------------------------------

enum class Path { AheadWithInitBoard, AheadAlone, After, Again };
enum class HandBack { Never, Early, Late };  // Early: after the open, ahead of the video mode
enum class Fields { Both, Even, Odd };
enum class Target { Capture, Display, CaptureWithoutScreen };

// A class of values and its members; class 0 of colour and video modes means none is chosen.
struct ValueClass {
  std::string name;
  std::vector<int> members;
};

struct Dimensions {
  std::vector<ValueClass> colour;
  std::vector<ValueClass> video;
};

enum Dimension { kColour, kPath, kVideo, kHandBack, kFields, kTarget, kDimensions };
using Choice = std::array<int, kDimensions>;

template <typename Key>
std::vector<ValueClass> Classes(const char* none, const std::vector<int>& values,
                                const std::function<Key(int)>& keyOf,
                                const std::function<std::string(const Key&)>& nameOf) {
  std::vector<ValueClass> classes{{none, {}}};
  std::map<Key, size_t> index;
  for (const int value : values) {
    const Key key = keyOf(value);
    auto [at, added] = index.try_emplace(key, classes.size());
    if (added) classes.push_back({nameOf(key), {}});
    classes[at->second].members.push_back(value);
  }
  return classes;
}

Dimensions DimensionsOf(BoardType board) {
  std::vector<int> modes(26);
  std::iota(modes.begin(), modes.end(), 0);
  std::vector<int> videoModes(30);
  std::iota(videoModes.begin(), videoModes.end(), 0);
  const bool zeta = FamilyOf(board) == Family::Zeta;
  return {
      Classes<std::pair<int, Tables>>(
          "default", modes,
          [&](int mode) {
            const int format = kFormatOfMode[mode];
            return std::pair{Delivers(board, mode, format) ? format : kNoFormat,
                             zeta && format != kNoFormat ? TablesOf(mode) : Tables::Kept};
          },
          [](const auto& key) { return "format " + std::to_string(key.first); }),
      Classes<VideoRow>(
          "none", videoModes, [&](int mode) { return VideoRowOf(board, mode); },
          [](const VideoRow& row) {
            return "row " + std::to_string(row.a) + "," + std::to_string(row.b);
          }),
  };
}

// A dimension counts in a row only where another one lets it.
bool Active(const Choice& row, int dimension) {
  if (dimension == kPath) return row[kColour] != 0;
  if (dimension == kFields) return row[kHandBack] != static_cast<int>(HandBack::Never);
  return true;
}

// Only a hand-back sends the fields to the display.
bool Compatible(int d1, int v1, int d2, int v2) {
  return !(d1 == kHandBack && v1 == static_cast<int>(HandBack::Never) && d2 == kTarget &&
           v2 == static_cast<int>(Target::Display));
}

// Greedy: each new row starts from a pair not yet covered, and each of its other values is the
// one that covers the most new pairs. A fixed seed keeps the table the same from run to run.
std::vector<Choice> CoveringSet(const Dimensions& dimensions) {
  const std::array<int, kDimensions> sizes{static_cast<int>(dimensions.colour.size()),
                                           4,
                                           static_cast<int>(dimensions.video.size()),
                                           3,
                                           3,
                                           3};
  const auto pairIndex = [&](int d1, int v1, int d2, int v2) {
    return ((d1 * kDimensions + d2) * 64 + v1) * 64 + v2;
  };
  std::set<int> uncovered;
  for (int d1 = 0; d1 < kDimensions; ++d1) {
    for (int d2 = d1 + 1; d2 < kDimensions; ++d2) {
      for (int v1 = 0; v1 < sizes[d1]; ++v1) {
        for (int v2 = 0; v2 < sizes[d2]; ++v2) {
          Choice probe{};
          probe[d1] = v1;
          probe[d2] = v2;
          if (Active(probe, d1) && Active(probe, d2) && Compatible(d1, v1, d2, v2)) {
            uncovered.insert(pairIndex(d1, v1, d2, v2));
          }
        }
      }
    }
  }
  using Set = std::array<bool, kDimensions>;
  const auto newPairs = [&](const Choice& row, const Set& set) {
    int count = 0;
    for (int d1 = 0; d1 < kDimensions; ++d1) {
      for (int d2 = d1 + 1; d2 < kDimensions; ++d2) {
        count += set[d1] && set[d2] && Active(row, d1) && Active(row, d2) &&
                 uncovered.contains(pairIndex(d1, row[d1], d2, row[d2]));
      }
    }
    return count;
  };
  // A value fits unless it clashes with one already set or silences one of the starting pair.
  const auto fits = [&](const Choice& row, const Set& set, const Set& start, int d) {
    for (int other = 0; other < kDimensions; ++other) {
      if (!set[other] || other == d) continue;
      const bool compatible = d < other ? Compatible(d, row[d], other, row[other])
                                        : Compatible(other, row[other], d, row[d]);
      if (!compatible || (start[other] && !Active(row, other))) return false;
    }
    return true;
  };

  uint32_t seed = 12345;
  const auto random = [&] { return (seed = seed * 1103515245 + 12345) >> 16; };
  std::vector<Choice> rows;
  const Set all{true, true, true, true, true, true};
  while (!uncovered.empty()) {
    Choice best{};
    int bestCount = -1;
    for (int candidate = 0; candidate < 20; ++candidate) {
      const int start = *std::next(uncovered.begin(), random() % uncovered.size());
      const int d1 = start / 64 / 64 / kDimensions, d2 = start / 64 / 64 % kDimensions;
      Choice row{};
      Set set{};
      row[d1] = start / 64 % 64;
      row[d2] = start % 64;
      set[d1] = set[d2] = true;
      const Set pair = set;
      // Those that others depend on first.
      for (const int d : {kColour, kHandBack, kVideo, kPath, kFields, kTarget}) {
        if (set[d]) continue;
        set[d] = true;
        int bestValue = 0, bestGain = -1;
        for (int value = 0; value < sizes[d] && Active(row, d); ++value) {
          row[d] = value;
          if (!fits(row, set, pair, d)) continue;
          const int gain = newPairs(row, set) * 16 + static_cast<int>(random() % 16);
          if (gain > bestGain) bestGain = gain, bestValue = value;
        }
        row[d] = bestValue;
      }
      if (const int count = newPairs(row, all); count > bestCount) {
        best = row;
        bestCount = count;
      }
    }
    for (int d1 = 0; d1 < kDimensions; ++d1) {
      for (int d2 = d1 + 1; d2 < kDimensions; ++d2) {
        if (Active(best, d1) && Active(best, d2)) {
          uncovered.erase(pairIndex(d1, best[d1], d2, best[d2]));
        }
      }
    }
    rows.push_back(best);
  }
  return rows;
}

// One way, with the members of its classes chosen.
struct Way {
  std::optional<int> colourMode;
  Path path = Path::After;
  std::optional<int> videoMode;
  HandBack handBack = HandBack::Never;
  Fields fields = Fields::Both;
  Target target = Target::Capture;
};

std::ostream& operator<<(std::ostream& stream, const Way& way) {
  constexpr const char* kPaths[] = {"ahead of INITBOARD", "alone ahead of INITBOARD", "after",
                                    "ahead and after"};
  constexpr const char* kHandBacks[] = {"no hand-back", "hand-back before the video mode",
                                        "hand-back"};
  constexpr const char* kFields[] = {"two fields", "even field", "odd field"};
  if (way.colourMode) {
    stream << "colour mode " << *way.colourMode << ' ' << kPaths[static_cast<int>(way.path)];
  } else {
    stream << "default colour mode";
  }
  stream << ", ";
  if (way.videoMode) {
    stream << "video mode " << *way.videoMode;
  } else {
    stream << "no video mode";
  }
  stream << ", " << kHandBacks[static_cast<int>(way.handBack)];
  if (way.handBack != HandBack::Never) stream << ", " << kFields[static_cast<int>(way.fields)];
  if (way.target == Target::Display) stream << " into the display";
  if (way.target == Target::CaptureWithoutScreen) stream << ", no display";
  return stream;
}

std::vector<Way> WaysFor(BoardType board) {
  const Dimensions dimensions = DimensionsOf(board);
  std::map<std::pair<int, int>, size_t> turns;
  const auto member = [&](const std::vector<ValueClass>& classes, int dimension, int index) {
    const std::vector<int>& members = classes[index].members;
    return members[turns[{dimension, index}]++ % members.size()];
  };
  std::vector<Choice> rows = CoveringSet(dimensions);
  // A class with more members than rows takes the rest in copies of its first row.
  for (const int dimension : {kColour, kVideo}) {
    const std::vector<ValueClass>& classes =
        dimension == kColour ? dimensions.colour : dimensions.video;
    for (int index = 1; index < std::ssize(classes); ++index) {
      const auto holds = [&](const Choice& row) { return row[dimension] == index; };
      const Choice first = *std::find_if(rows.begin(), rows.end(), holds);
      const auto uses = std::count_if(rows.begin(), rows.end(), holds);
      rows.insert(rows.end(),
                  std::max<std::ptrdiff_t>(std::ssize(classes[index].members) - uses, 0), first);
    }
  }
  std::vector<Way> ways;
  for (const Choice& row : rows) {
    Way way;
    if (row[kColour] != 0) way.colourMode = member(dimensions.colour, kColour, row[kColour]);
    way.path = static_cast<Path>(row[kPath]);
    if (row[kVideo] != 0) way.videoMode = member(dimensions.video, kVideo, row[kVideo]);
    way.handBack = static_cast<HandBack>(row[kHandBack]);
    if (way.handBack != HandBack::Never) way.fields = static_cast<Fields>(row[kFields]);
    way.target = static_cast<Target>(row[kTarget]);
    ways.push_back(way);
  }
  return ways;
}

// Whether the Parts promise a picture on this way: a mode with a format that the board delivers,
// a video mode without an error, and the definition handed back after it.
bool PromisesAPicture(BoardType board, const Way& way) {
  const int mode = way.colourMode.value_or(DefaultColourMode(board));
  return Delivers(board, mode, kFormatOfMode[mode]) && way.path != Path::AheadAlone &&
         (!way.videoMode || Accepts(board, *way.videoMode)) &&
         (way.handBack == HandBack::Late || (way.handBack == HandBack::Early && !way.videoMode));
}

// ---- The expected picture ----------------------------------------------------------------------

// What a pixel becomes in a format, without the place it goes to. `column` counts in the window.
class Encoder {
 public:
  Encoder(BoardType board, int colourMode) : board_(board), mode_(colourMode) {
    if (FamilyOf(board) == Family::Zeta && ConvertsColourSpace(mode_)) {
      green_ = kdsim::LookUpTable(0, 1);  // no mode loads it for the wide tables
    }
  }

  uint32_t Plane0(Rgb c, int format, int column) const {
    switch (FamilyOf(board_)) {
      case Family::Lx:
        return Lx(c, format, column);
      case Family::Zeta:
        if (ConvertsColourSpace(mode_)) return Converted(c, format);
        [[fallthrough]];
      case Family::Dx:
        break;
    }
    if (format == 0) return kdsim::Rgb555(c);
    if (format == 1) return kdsim::Rgb32(c);
    if (format == 2) return kdsim::Grey(c) | Chroma(c, column % 2) << 8;
    return kdsim::Grey(c);
  }

  // Plane 1 holds U, plane 2 V.
  uint8_t Chroma(Rgb c, bool v) const {
    if (FamilyOf(board_) == Family::Lx) return 128;
    return v ? kdsim::ChromaV(c) : kdsim::ChromaU(c);
  }

 private:
  // The wide table maps the 5-5-5 value: its low byte leaves through the blue channel, its high
  // byte through the red one.
  uint32_t Converted(Rgb c, int format) const {
    const uint16_t index = kdsim::Rgb555(c);
    const uint16_t value = TablesOf(mode_) == Tables::Ramp555
                               ? (index >> 10) * 2048 + (index >> 5 & 31) * 64 + (index & 31)
                               : index;
    if (format == 0) return value;
    if (format == 1) return kdsim::Rgb32({uint8_t(value >> 8), green_[index], uint8_t(value)});
    if (format == 2) return kdsim::Grey(c) | Chroma(c, false) << 8;
    return kdsim::Grey(c);
  }

  // Both table chips hold the linear table; the LX-A has only the first.
  uint32_t Lx(Rgb c, int format, int column) const {
    const uint8_t a = kdsim::Grey(c);
    const uint8_t b = board_ == BoardType::LxA ? 0 : a;
    if (format == 0) return b << 8 | a;
    if (format == 1) return a * 0x010101U;
    if (format == 2) return a | 128 << 8;
    return format == 6 && column % 2 ? b : a;
  }

  BoardType board_;
  int mode_;
  std::vector<uint8_t> green_;
};

// Where a field's planes go, by the acquire definition's meaning.
struct FieldPlacement {
  const uint8_t* memory;
  uint32_t memorySize;
  int bankOfPlane0;  // 0 even, 1 odd
  std::array<uint32_t, 3> start{};
  std::array<uint32_t, 3> first{};
  std::array<uint32_t, 3> bytesPerLine{};
  std::array<uint32_t, 3> stride{};
  int width;
  int lines;
  int yOrigin;  // in target lines
};

FieldPlacement Place(const Device& device, BoardType board, const AcquireDef& d, bool odd,
                     int format) {
  const int element = odd ? KD_ODD : KD_EVEN;
  // The DX takes the window of a single field from its own element, the others from the odd one.
  const int window = FamilyOf(board) == Family::Dx && d.fieldsPerFrame == 1 ? element : KD_ODD;
  const bool display = d.target[element] & KD_TARGET_DISPLAY;
  const int access = display ? KD_ACCESS_DISPLAY : KD_ACCESS_CAPTURE;
  const uint32_t lineStep = d.lineStep[element] ? d.lineStep[element] : d.fieldsPerFrame;
  const int targetWidth = display ? kdsim::DisplaySetup{}.width : 0;

  FieldPlacement place{static_cast<const uint8_t*>(device->accessLinear[access]),
                       device->accessSize[access],
                       odd ? 1 : 0,
                       {},
                       {},
                       {},
                       {},
                       d.width[window],
                       d.lines[window],
                       d.y[element]};
  const int lineWidth = targetWidth > 0 && lineStep <= 16 ? targetWidth : place.width;
  uint32_t start = d.target[element] & ~KD_TARGET_DISPLAY;
  for (int plane = 0; plane < 3; ++plane) {
    const int size = plane == 0 ? kPlane0Size[format] : kChromaSize[format];
    if (size == 0) break;
    place.start[plane] = start;
    place.bytesPerLine[plane] = lineWidth * size >> 4;
    place.stride[plane] = lineStep <= 16 ? lineStep * place.bytesPerLine[plane] : lineStep;
    place.first[plane] =
        (start + (size * d.x[element] >> 4) + d.y[element] * place.bytesPerLine[plane]) & ~3U;
    start += (place.lines * place.stride[plane] + 3) & ~3U;
  }
  return place;
}

// The decoder's scaler: output pixel i shows crop pixel i x crop / output.
struct Scale {
  int cropWidth = 0;  // 0: one to one
  int cropLines = 0;
};

std::string CheckField(const FieldPlacement& place, const kdsim::CapturedField& field, int format,
                       const Encoder& encoder, const Scale& scale) {
  const int bytes = kPlane0Size[format] >> 4;
  const int perChroma = kChromaSize[format] ? 16 / kChromaSize[format] : 0;
  const auto column = [&](int i) {
    return scale.cropWidth ? i * scale.cropWidth / place.width : i;
  };
  // A window that is not cut starts on the picture's first or second row.
  if (field.firstRow != (field.odd ? 1 : 0) && (scale.cropLines || field.firstRow > 1)) {
    return "the field begins at picture row " + std::to_string(field.firstRow);
  }
  const auto row = [&](int line) {
    if (!scale.cropLines) return field.firstRow + 2 * line;
    return 2 * (line * scale.cropLines / place.lines) + field.firstRow;
  };
  for (int line = 0; line < place.lines; ++line) {
    const int y = row(line);
    for (int plane = 0; plane < (perChroma ? 3 : 1); ++plane) {
      const int samples = plane == 0 ? place.width : place.width / perChroma;
      const uint32_t begin = place.first[plane] + line * place.stride[plane];
      const int size = plane == 0 ? bytes : 1;
      if (uint64_t{begin} + static_cast<uint64_t>(samples) * size > place.memorySize) {
        return "line " + std::to_string(line) + " would leave the memory";
      }
      for (int sample = 0; sample < samples; ++sample) {
        const int x = plane == 0 ? sample : sample * perChroma;
        const Rgb colour = kdsim::Picture(field.input, column(x), y, field.frame);
        const uint32_t wanted =
            plane == 0 ? encoder.Plane0(colour, format, x) : encoder.Chroma(colour, plane == 2);
        uint32_t found = 0;
        std::memcpy(&found, place.memory + begin + sample * size, size);
        if (found != (size == 4 ? wanted : wanted & ((1U << 8 * size) - 1))) {
          std::ostringstream text;
          text << "plane " << plane << " of the " << (field.odd ? "odd" : "even") << " field, line "
               << line << ", pixel " << x << ": 0x" << std::hex << found << ", not 0x" << wanted;
          return text.str();
        }
      }
    }
  }
  return {};
}

// The bank views of a field's planes: where its area begins, the target's line and the pixel.
std::string CheckBanks(const Device& device, const FieldPlacement& place, int format) {
  for (int plane = 0; plane < 3 && place.bytesPerLine[plane]; ++plane) {
    const int bank = place.bankOfPlane0 + 2 * plane;
    const BankAccess* view = CALL(device, GetBankDefPtr, bank);
    if (!view) return "bank " + std::to_string(bank) + " is undefined";
    const int pixelSize = (plane == 0 ? kPlane0Size[format] : kChromaSize[format]) >> 4;
    if (view->address != place.memory + place.start[plane] ||
        view->linePitch != place.bytesPerLine[plane] || view->pixelSize != pixelSize) {
      std::ostringstream text;
      text << "bank " << bank << " views " << view->linePitch << "-byte lines of "
           << view->pixelSize << "-byte pixels at offset " << (view->address - place.memory)
           << ", not " << place.bytesPerLine[plane] << " of " << pixelSize << " at "
           << place.start[plane];
      return text.str();
    }
  }
  return {};
}

// ---- Walking a way -----------------------------------------------------------------------------

struct Walk {
  std::string failedStep;  // empty when the snap succeeded
  Error error;
  std::string wrongPicture;  // after a snap with error 0
};

// A board's ways come in parts, which may run side by side.
struct Part {
  BoardType board;
  int index;
};
constexpr int kParts = 3;

void PrintTo(const Part& part, std::ostream* stream) {
  *stream << ::testing::PrintToString(part.board) << " part " << part.index + 1;
}

class FirstPicture : public DriverTest, public ::testing::WithParamInterface<Part> {
 protected:
  static constexpr kdsim::DisplaySetup kDisplay{};

  BoardType Board() const { return GetParam().board; }

  // The definition with the way's fields and target.
  void Shape(AcquireDef& d, const Way& way) const {
    if (way.target == Target::Display) d.target[KD_ODD] = d.target[KD_EVEN] = KD_TARGET_DISPLAY;
    if (way.fields == Fields::Both) return;
    const bool odd = way.fields == Fields::Odd;
    d.fieldsPerFrame = 1;
    // On the DX bit 0 picks the odd field; on the others the bits are the fields, 1 the even one.
    if (FamilyOf(Board()) == Family::Dx) {
      d.flags = (d.flags & ~KD_ACQUIRE_FIELDS) | (odd ? 1 : 0);
    } else {
      d.flags = (d.flags & ~KD_ACQUIRE_FIELDS) | (odd ? 2 : 1);
    }
    d.y[KD_ODD] = d.y[KD_EVEN] = 0;
    d.lineStep[KD_ODD] = d.lineStep[KD_EVEN] = 0;
  }

  Walk Take(const Way& way) {
    Start({.boards = {{.type = Board()}},
           .display = way.target == Target::CaptureWithoutScreen
                          ? std::nullopt
                          : std::optional<kdsim::DisplaySetup>(kDisplay),
           .freeRunning = false});
    std::vector<std::string> section;
    const std::string choose =
        way.colourMode ? "SELCOLORMODE " + std::to_string(*way.colourMode) : std::string();
    if (way.colourMode && way.path != Path::After) section.push_back(choose);
    if (way.colourMode && (way.path == Path::AheadWithInitBoard || way.path == Path::Again)) {
      section.emplace_back("INITBOARD");
    }

    const Device device = TheDriver().Open(section);
    Walk walk;
    const auto failed = [&](const std::string& step, Error error) {
      if (error == kOk) return false;
      walk = {step, std::move(error), {}};
      return true;
    };
    if (device.OpenResult() != 0 && failed("open", {device.OpenResult(), "(open result)"})) {
      return walk;
    }
    if (failed("open", device.TakeError())) return walk;
    if (way.colourMode && (way.path == Path::After || way.path == Path::Again) &&
        failed(choose, device.Run(choose))) {
      return walk;
    }

    // What the host has handed over last is what it expects; the DX's crop follows both that and
    // the video mode's standard.
    std::optional<AcquireDef> handed;
    Scale scale;
    const auto handBack = [&] {
      AcquireDef d = device.Definition();
      Shape(d, way);
      handed = d;
      scale = {};
      CALL(device, SetAcquireDef, &d);
      return device.TakeError();
    };
    if (way.handBack == HandBack::Early && failed("hand-back", handBack())) return walk;
    if (way.videoMode) {
      const std::string line = "SELVIDEOMODE " + std::to_string(*way.videoMode);
      if (failed(line, device.Run(line))) return walk;
      if (FamilyOf(Board()) == Family::Dx) {
        scale = DecoderAt60Hz(*way.videoMode) ? Scale{640, 240} : Scale{768, 288};
      }
    }
    if (way.handBack == HandBack::Late && failed("hand-back", handBack())) return walk;
    if (failed("SINGLESNAP 1", device.Run("SINGLESNAP 1"))) return walk;

    walk.wrongPicture = Judge(device, way, handed.value_or(device.Definition()), scale);
    return walk;
  }

  std::string Judge(const Device& device, const Way& way, const AcquireDef& d, Scale scale) const {
    // A mode chosen ahead of INITBOARD may give way to the board's default, but the picture has
    // to follow what the driver reports.
    const int reported = CALL(device, SelColorMode, KD_QUERY);
    const int chosen = way.colourMode.value_or(DefaultColourMode(Board()));
    const bool ahead = way.path == Path::AheadWithInitBoard || way.path == Path::AheadAlone;
    if ((reported != chosen && !(ahead && reported == DefaultColourMode(Board()))) ||
        device->block->colourMode != reported) {
      return "the driver reports colour mode " + std::to_string(reported) + ", not " +
             std::to_string(chosen);
    }
    // The display keeps the format of the screen, 32-bit pixels.
    const bool display = d.target[KD_EVEN] & KD_TARGET_DISPLAY;
    const int format = display ? 1 : kFormatOfMode[reported];
    if (!Delivers(Board(), reported, format)) return "a snap in a mode without a format";

    const Encoder encoder(Board(), reported);
    if (scale.cropWidth == d.width[KD_ODD] && scale.cropLines == d.lines[KD_ODD]) scale = {};
    const std::vector<kdsim::CapturedField> fields = kdsim::CapturedFields();
    std::vector<bool> wanted;  // odd, in the order in which the fields arrive
    const bool dx = FamilyOf(Board()) == Family::Dx;
    if (d.fieldsPerFrame > 1) {
      wanted = {false, true};
    } else {
      wanted = {dx ? (d.flags & 1) != 0 : (d.flags & KD_ACQUIRE_FIELDS) == 2};
    }
    if (fields.size() < wanted.size()) return "no frame arrived";
    const auto last = fields.end() - static_cast<std::ptrdiff_t>(wanted.size());
    std::string problem;
    for (size_t i = 0; i < wanted.size() && problem.empty(); ++i) {
      const kdsim::CapturedField& field = last[static_cast<std::ptrdiff_t>(i)];
      const bool odd = wanted.size() == 1 ? wanted[0] : field.odd;
      if (field.odd != odd || (i == 1 && field.odd == last->odd)) {
        return "the last fields are not those asked for";
      }
      const FieldPlacement place = Place(device, Board(), d, field.odd, format);
      // Two fields interleave: each line lands on its own picture row.
      if (d.fieldsPerFrame > 1 && place.yOrigin != field.firstRow) {
        return "the fields are swapped";
      }
      problem = CheckField(place, field, format, encoder, scale);
      if (problem.empty()) problem = CheckBanks(device, place, format);
    }
    return problem;
  }

  void WalkThePart() {
    const std::vector<Way> ways = WaysFor(Board());
    int pictures = 0;
    for (size_t i = GetParam().index; i < ways.size(); i += kParts) {
      const Way& way = ways[i];
      SCOPED_TRACE(::testing::Message() << "way " << i << ": " << way);
      const Walk walk = Take(way);
      if (walk.failedStep.empty()) {
        ++pictures;
        EXPECT_EQ(walk.wrongPicture, "") << "a wrong picture with error 0";
      } else {
        EXPECT_FALSE(PromisesAPicture(Board(), way)) << walk.failedStep << " gave " << walk.error;
      }
      TheDriver().Unload();
      EXPECT_THAT(kdsim::Violations(), ::testing::IsEmpty());
      EXPECT_FALSE(kdsim::Inspect().BusMastering());
      EXPECT_EQ(LiveAllocations(), 0U);
    }
    EXPECT_GT(pictures, 0);
  }
};

TEST_P(FirstPicture, EveryWayEndsInThePictureOrAnError) { WalkThePart(); }

TEST(FirstPictureWays, CoverEveryPairAndEveryMode) {
  for (const BoardType board : {BoardType::Zeta, BoardType::Lx, BoardType::Dx}) {
    const std::vector<Way> ways = WaysFor(board);
    std::set<int> colourModes, videoModes;
    for (const Way& way : ways) {
      if (way.colourMode) colourModes.insert(*way.colourMode);
      if (way.videoMode) videoModes.insert(*way.videoMode);
    }
    EXPECT_EQ(colourModes.size(), 26U);
    EXPECT_EQ(videoModes.size(), 30U);
    EXPECT_LT(ways.size(), 200U);
  }
}

std::vector<Part> Parts() {
  std::vector<Part> parts;
  for (const BoardType board : {BoardType::Zeta, BoardType::ZetaNoMsvp, BoardType::Lx,
                                BoardType::LxVs, BoardType::LxA, BoardType::Dx}) {
    for (int index = 0; index < kParts; ++index) parts.push_back({board, index});
  }
  return parts;
}

INSTANTIATE_TEST_SUITE_P(, FirstPicture, ::testing::ValuesIn(Parts()), [](const auto& test) {
  return ::testing::PrintToString(test.param.board) + "_" + std::to_string(test.param.index + 1);
});

}  // namespace
}  // namespace kdtest
