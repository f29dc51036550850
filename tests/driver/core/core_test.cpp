/*
 * Gives the driver tests handlers that append their handle, argument words and, for texts, the
 * string behind word 0 to one shared list, and then return a value the test has chosen. A test
 * puts such a handler into a slot or registers it as a user function, runs a command line, and
 * compares the entries of Calls() with what WordsOf() and Halves() build. The call list and the
 * two result values are function-local statics, so the test sources and the handlers see the same
 * objects. The slot names and the list of boards that EveryDriver runs on are defined here once.
 */
#include "tests/driver/core/core_test.h"

#include <cstring>

namespace kdtest {
namespace {

// Copies the characters into a std::string, so a recorded text stays readable after the caller has
// reused its buffer. Address 0 becomes an empty text instead of a read through a null pointer.
std::string TextAt(uint32_t address) {
  // The word widens to uintptr_t before it turns into a pointer. It is a complete address only
  // where pointers have 32 bits.
  return address ? reinterpret_cast<const char*>(static_cast<uintptr_t>(address)) : "";
}

// Fifteen words after the handle, as many as Words holds. A recorder reads all of them even if the
// line had fewer arguments, which is how the filler values become visible to a test.
#define KD_WORDS                                                                             \
  uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5, uint32_t w6, \
      uint32_t w7, uint32_t w8, uint32_t w9, uint32_t w10, uint32_t w11, uint32_t w12,       \
      uint32_t w13, uint32_t w14
// Must name the parameters of KD_WORDS in their order, so that words[i] is the word the driver
// passed at position i.
#define KD_WORD_LIST \
  { w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14 }

// The result is read at the time of the call, so a test has to set RecorderResult() before it runs
// the line.
uint32_t KD_CDECL Record(DeviceHandle* handle, KD_WORDS) {
  Calls().push_back({handle, KD_WORD_LIST, ""});
  return RecorderResult();
}

// Only for signatures whose first argument is a text. Any other nonzero word 0 would be read as an
// address.
uint32_t KD_CDECL RecordText(DeviceHandle* handle, KD_WORDS) {
  Calls().push_back({handle, KD_WORD_LIST, TextAt(w0)});
  return RecorderResult();
}

// A 32-bit cdecl function hands a double back on the x87 stack and not in EAX, so a caller has to
// know that this handler returns a real number.
double KD_CDECL RecordReal(DeviceHandle* handle, KD_WORDS) {
  Calls().push_back({handle, KD_WORD_LIST, ""});
  return RealResult();
}

}  // namespace

std::vector<Call>& Calls() {
  // Constructed at the first call, so the list exists even if another source file asks for it
  // during static initialisation.
  static std::vector<Call> calls;
  return calls;
}

// The cast drops the real parameter list. The call works because the recorders are cdecl, where
// the caller removes the arguments, and take the handle first.
KdHandler Recorder() { return reinterpret_cast<KdHandler>(Record); }
KdHandler TextRecorder() { return reinterpret_cast<KdHandler>(RecordText); }
KdHandler RealRecorder() { return reinterpret_cast<KdHandler>(RecordReal); }

// Returned by reference so that a test can assign to it. CoreTest::SetUp() empties only the call
// list, so a value set here stays until something sets it again.
uint32_t& RecorderResult() {
  static uint32_t result = 0;
  return result;
}

double& RealResult() {
  static double result = 0;
  return result;
}

// With this function in place of the usual initialisation, an open runs no INI section, so
// commands meet a handle as the framework left it.
int KD_STDCALL InitialiseNothing(DeviceHandle* /*handle*/, const char* /*iniFile*/,
                                 const char* const* /*section*/) {
  return 0;
}

Words WordsOf(std::initializer_list<uint32_t> values) {
  // Starts from the filler and overwrites the front: WordsOf({5}) is 5, 0x33333333, 0x44444444 and
  // so on. The copy does not check its length, so at most fifteen values may be given.
  Words words = kFiller;
  std::copy(values.begin(), values.end(), words.begin());
  return words;
}

std::pair<uint32_t, uint32_t> Halves(double value) {
  uint32_t halves[2];
  // A byte copy reads the representation without breaking the aliasing rules. On a little-endian
  // machine 1.5, which is 0x3FF8000000000000, becomes {0, 0x3FF80000}.
  std::memcpy(halves, &value, sizeof halves);
  return {halves[0], halves[1]};
}

// Googletest puts this text into the test's name, so it has to be unique for each board and made
// of letters, digits and underscores.
std::string DriverName(const ::testing::TestParamInfo<BoardType>& info) {
  return ::testing::PrintToString(info.param);
}

// This one instantiation serves the TEST_P cases of every source file linked into the program that
// uses EveryDriver. The empty prefix leaves the suite name as it is.
INSTANTIATE_TEST_SUITE_P(, EveryDriver,
                         ::testing::Values(BoardType::Zeta, BoardType::Lx, BoardType::Dx),
                         DriverName);

// clang-format off
const std::array<const char*, KD_SLOT_COUNT> kSlotNames = {
    /*   0 */ "CLOSEBOARD @",
    /*   1 */ "SELINPUT @W",
    /*   2 */ "SELOVERLAY @W",
    /*   3 */ "SELVIDEOMODE @W",
    /*   4 */ "SELDISPLAYSOURCE @W",
    /*   5 */ "SELCOLORMODE @W",
    /*   6 */ "SELSNAPSTART @WW",
    /*   7 */ "SELINPUTLUT @W",
    /*   8 */ "SELINPUTCLK @W",
    /*   9 */ "SELEXTTRIG @W",
    /*  10 */ "SELINTR @W",
    /*  11 */ "SELOUTPUTSYNCPOL @W",
    /*  12 */ "SELOUTPUTSYNCLINE @W",
    /*  13 */ "SETIOBASE @W",
    /*  14 */ "SETMEMBASE @WLL",
    /*  15 */ " ",
    /*  16 */ "SINGLESNAP @W",
    /*  17 */ "CONTINOUSSNAP @",
    /*  18 */ "STOPCONTINOUSSNAP @",
    /*  19 */ "WRITELUTLIN @W",
    /*  20 */ "WRITELUTLININV @W",
    /*  21 */ "WRITELUTBIN @WW",
    /*  22 */ "WRITELUTBININV @WW",
    /*  23 */ "WRITELUTSTRETCH @WWWWW",
    /*  24 */ "WRITELUT332 @W",
    /*  25 */ "WRITELUTEGACOL @W",
    /*  26 */ "WRITELUTVGACOL @W",
    /*  27 */ " ",
    /*  28 */ " ",
    /*  29 */ "SETAOI @WWWW",
    /*  30 */ "READPIXEL @WWW",
    /*  31 */ "WRITEPIXEL @WWWW",
    /*  32 */ " ",
    /*  33 */ " ",
    /*  34 */ " ",
    /*  35 */ " ",
    /*  36 */ " ",
    /*  37 */ " ",
    /*  38 */ " ",
    /*  39 */ " ",
    /*  40 */ " ",
    /*  41 */ " ",
    /*  42 */ "LOADIMAGE  @WWWWWSW",
    /*  43 */ "SAVEIMAGE @WWWWWSW",
    /*  44 */ " ",
    /*  45 */ " ",
    /*  46 */ " ",
    /*  47 */ "SETZPS @WWW",
    /*  48 */ "INTERPRETINI @SLS",
    /*  49 */ "SETLOGDEVICE @S",
    /*  50 */ "MEMTEST @S",
    /*  51 */ " ",
    /*  52 */ "CHIPWRITEDATA ",
    /*  53 */ "READREGISTERWORD @W",
    /*  54 */ "WRITEREGISTERWORD @WW",
    /*  55 */ " ",
    /*  56 */ "WRITEEEPROM @WWS",
    /*  57 */ "READDIGIO @",
    /*  58 */ "WRITEDIGIO @L",
    /*  59 */ " ",
    /*  60 */ "INITBOARD @",
    /*  61 */ "SETDISPLAYSIZE @WWWWWF",
    /*  62 */ "SETDISPLAYPOS @WW",
    /*  63 */ " ",
    /*  64 */ "SETKEYCOL @W",
    /*  65 */ "SETMIXDELAY @W",
    /*  66 */ " ",
    /*  67 */ "SELIRQNR @W",
    /*  68 */ " ",
    /*  69 */ "SETDISPMEMXSIZE @W",
    /*  70 */ "SETINTRMASK @W",
    /*  71 */ "GETDEVICEINFO @WWL",
    /*  72 */ " ",
    /*  73 */ "LOADCOFF @S",
    /*  74 */ "GSPEXECUTE @L",
    /*  75 */ "EXECUTEKERNEL @S",
    /*  76 */ "LCAFILENAME @WS",
    /*  77 */ "SETANALOGVALUE @WW",
    /*  78 */ "SETVSCANPAR ",
    /*  79 */ "LOADTIMINGRAM @",
    /*  80 */ "SETVIDEOTIMING @WWWWWW",
    /*  81 */ "SELSYNCINPUT @W",
    /*  82 */ " ",
    /*  83 */ " ",
    /*  84 */ " ",
    /*  85 */ "SETGAIN @WW",
    /*  86 */ "SETOFFSET @WW",
    /*  87 */ "SETREFERENCE @WWW",
    /*  88 */ "SETPIXELFREQ @F",
    /*  89 */ "SELCHROMINANCEFILTER @W",
    /*  90 */ "RAMTEST @WLLL",
    /*  91 */ "DEFINEBANK @WLLWW",
    /*  92 */ "SELDISPLAYMODE @W",
    /*  93 */ "DEFDISPLAYMODE @WSWWWWWWWWWWWWW",
    /*  94 */ " ",
    /*  95 */ " ",
    /*  96 */ "GETACTDISPLAYMODE ",
    /*  97 */ "SEARCHDISPLAYMODE ",
    /*  98 */ "GETACTDISPLAYMODE @",
    /*  99 */ "SEARCHDISPLAYMODE @WW",
    /* 100 */ "SELCSCMODE @W",
    /* 101 */ "LOADCSCLUT @SWWWW",
    /* 102 */ "SELCSCTOPIPEMUX @WWW",
    /* 103 */ "SELPIPETOBUSMUX @WWWW",
    /* 104 */ "SETPALETTEMODE @W",
    /* 105 */ "ADDPCICHIP @WWWS",
    /* 106 */ " ",
    /* 107 */ "SETPIXELMASK @WL",
    /* 108 */ "ABORTSNAP @WL",
    /* 109 */ "INITDIGIO @W",
    /* 110 */ "SETZOOM @WW",
    /* 111 */ "SETTIMEOUT @L",
    /* 112 */ "SETSCALERMODE @WLL",
    /* 113 */ "SETLOWPASSFREQ @F",
    /* 114 */ "SETSIGNALCOUPLING @WW",
    /* 115 */ "SETCLOCKDELAY @W",
    /* 116 */ " ",
    /* 117 */ "SELSYNCPOLARITY @W",
    /* 118 */ "",
    /* 119 */ " ",
    /* 120 */ " ",
    /* 121 */ "READREGISTERDWORD @W",
    /* 122 */ "WRITEREGISTERDWORD @WL",
    /* 123 */ " ",
    /* 124 */ " ",
    /* 125 */ "ALLOCFRAMEBUFFER @L",
    /* 126 */ " ",
    /* 127 */ "SETEXPOSE @WLL",
    /* 128 */ "SETSHUTTER @WL",
    /* 129 */ "SETMSBDATAPOS @W",
    /* 130 */ " ",
    /* 131 */ " ",
    /* 132 */ " ",
    /* 133 */ " ",
    /* 134 */ " ",
    /* 135 */ " ",
    /* 136 */ " ",
    /* 137 */ " ",
    /* 138 */ " ",
    /* 139 */ " ",
    /* 140 */ " ",
    /* 141 */ " ",
    /* 142 */ " ",
    /* 143 */ " ",
    /* 144 */ " ",
    /* 145 */ " ",
    /* 146 */ " ",
    /* 147 */ " ",
    /* 148 */ " ",
    /* 149 */ " ",
    /* 150 */ " ",
    /* 151 */ " ",
    /* 152 */ " ",
    /* 153 */ " ",
    /* 154 */ " ",
    /* 155 */ " ",
    /* 156 */ " ",
    /* 157 */ " ",
    /* 158 */ " ",
    /* 159 */ " ",
    /* 160 */ " ",
    /* 161 */ " ",
    /* 162 */ " ",
    /* 163 */ "READDIGIOBIT @L",
    /* 164 */ "WRITEDIGIOBIT @LL",
    /* 165 */ "SETTRIGGERPERIOD @L",
    /* 166 */ " ",
    /* 167 */ " ",
    /* 168 */ " ",
    /* 169 */ " ",
    /* 170 */ " ",
    /* 171 */ "SETHORIZONTALFREQ @L",
    /* 172 */ " ",
    /* 173 */ " ",
    /* 174 */ " ",
    /* 175 */ " ",
    /* 176 */ " ",
    /* 177 */ " ",
    /* 178 */ " ",
    /* 179 */ " ",
    /* 180 */ " ",
    /* 181 */ " ",
    /* 182 */ " ",
    /* 183 */ " ",
    /* 184 */ "SETDISPLAYIMAGERECT @LLLL",
    /* 185 */ " ",
    /* 186 */ " ",
    /* 187 */ "SETFRAMEBUFFEROFFSET @L",
    /* 188 */ " ",
    /* 189 */ " ",
    /* 190 */ " ",
    /* 191 */ " ",
    /* 192 */ "SELTRIGEDGE @L",
    /* 193 */ " ",
    /* 194 */ " ",
    /* 195 */ "DIGIOPASSTHROUGH @LLL",
    /* 196 */ " ",
    /* 197 */ " ",
    /* 198 */ " ",
    /* 199 */ " ",
    /* 200 */ " ",
    /* 201 */ " ",
    /* 202 */ "SETDATAVALID @L",
    /* 203 */ "SETEXPOSEOUTPUT @L",
    /* 204 */ "SETEXPOSEDIVIDER @F",
    /* 205 */ "SETEXPOSEPOLARITY @L",
    /* 206 */ "SELINPUTSWITCHMODE  @L",
    /* 207 */ " ",
    /* 208 */ " ",
    /* 209 */ " ",
    /* 210 */ " ",
    /* 211 */ "SELLINECOUNTER @L",
    /* 212 */ "ASSIGNCLPORTS @L",
    /* 213 */ "SETFLASHCURRENT @L",
    /* 214 */ "CAMSETBINNING @L",
    /* 215 */ " ",
    /* 216 */ " ",
    /* 217 */ " ",
    /* 218 */ "ASSIGNCONNECTOR @SS",
    /* 219 */ " ",
    /* 220 */ "SETVERTICALFREQ @L",
};
// clang-format on

}  // namespace kdtest
