/* The binary interface of the Tessara Qx drivers kdzeta32, kdlx32 and kddx32, for 32-bit hosts
 * written in C or C++. docs/hosts.md is the guide that goes with it. */
#ifndef TESSARA_H
#define TESSARA_H

#include <stddef.h>
#include <stdint.h>

#ifdef _MSC_VER
#define KD_STDCALL __stdcall
#define KD_CDECL __cdecl
#else
#define KD_STDCALL __attribute__((stdcall))
#define KD_CDECL __attribute__((cdecl))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Constants ------------------------------------------------------------------------------ */

enum {
  KD_SLOT_COUNT = 221,
  KD_LUT_COUNT = 16,
  KD_ERROR_TEXT_SIZE = 256,
  KD_LINE_SIZE = 256 /* the buffer that kdInterpreter hands to its read function */
};

/* Special arguments of the setters, which all return the previous value. */
enum {
  KD_QUERY = 0x4000,  /* change nothing */
  KD_REAPPLY = 0x4001 /* SelVideoMode and SearchDisplayMode: apply the stored value again */
};

/* DeviceHandle.errorCode */
enum {
  KD_ERROR_CODE_MASK = 0x0FFF,
  KD_ERROR_FLAG_STATE = 0x4000,  /* kernel driver not running, or an illegal colour mode */
  KD_ERROR_FLAG_ABORTED = 0x8000 /* the initialisation was aborted */
};

/* Indexes of DeviceHandle.accessSize, accessPhysical and accessLinear. */
enum { KD_ACCESS_CAPTURE = 0, KD_ACCESS_DISPLAY = 1, KD_ACCESS_REGISTERS = 2 };

/* Indexes of the per-field arrays of AcquireDef. */
enum { KD_ODD = 0, KD_EVEN = 1 };

/* AcquireDef.flags */
enum {
  /* 1 even, 2 odd, 3 both. With two fields a frame, 1 or 2 is the field that comes first. */
  KD_ACQUIRE_FIELDS = 0x0003,
  KD_ACQUIRE_TRIGGERED = 0x0200,
  KD_ACQUIRE_START_WAIT = 0x1000,
  KD_ACQUIRE_FIELD_TOGGLE = 0x2000
};

/* In AcquireDef.target and in the address of DefineBank: an offset into the display memory. */
#define KD_TARGET_DISPLAY 0x80000000u

/* Bits of SetIntrMask. */
enum { KD_INTR_EVEN_END = 1, KD_INTR_ODD_END = 2, KD_INTR_FIELD_BEGIN = 4 };

/* The bit of a SetVideoTiming entry that marks a pixel or a line as captured. */
enum { KD_TIMING_CAPTURED = 0x20 };

/* BoardParam.type */
enum { KD_PARAM_VALUE = 1, KD_PARAM_ARRAY = 2, KD_PARAM_FUNCTION = 3 };

/* As the index of GetBoardParam: return the address of the BoardParam itself. */
enum { KD_PARAM_ENTRY = 0xFFFF };

/* File formats of SaveImage and LoadImage. */
enum { KD_FILE_RAW = 0, KD_FILE_KDIFF = 1, KD_FILE_BMP = 2 };

/* ---- Records -------------------------------------------------------------------------------- */

typedef struct DeviceHandle DeviceHandle;
typedef struct KdDmaProgram KdDmaProgram; /* private to the driver */

/* Any command handler. Call it through its own type: see KD_CALL. */
typedef void(KD_CDECL* KdHandler)(void);

/* The leading members of two records whose rest is private to the driver. */
typedef struct KdHardwareResources {
  void* busInterface;
  KdDmaProgram* captureProgram;
} KdHardwareResources;

typedef struct KdBoardData {
  KdHardwareResources* hardware; /* null until INITBOARD */
} KdBoardData;

/* The first argument of the multi-buffer exports. The board must be initialised. */
#define KD_CAPTURE_PROGRAM(handle) ((handle)->block->boardData->hardware->captureProgram)

#pragma pack(push, 1)

typedef struct LutDescriptor {
  uint32_t entries;
  uint32_t levels;
  uint16_t* values;
} LutDescriptor;

/* What the duplicates of a handle share. */
typedef struct BoardBlock {
  uint8_t blockTag;
  uint8_t deviceType; /* 0x80 ZETA, 0x70 LX, 0x60 DX */
  const char* deviceName;
  uint16_t maxWidth;
  uint16_t maxHeight;
  /* width, height and bytesPerPixel stay 4095, 4095 and 1 whatever the board captures: the acquire
   * definition gives the window, and a bank's view the pixel size. */
  uint16_t width;
  uint16_t height;
  uint16_t descriptor14;
  uint16_t descriptor16;
  uint16_t descriptor18;
  uint16_t bytesPerPixel;
  uint16_t videoMode;
  uint16_t descriptor24;
  uint16_t descriptor26;
  uint16_t currentInput;
  uint8_t reserved30[10];
  uint16_t colourMode;
  int32_t refCount;
  int32_t reserved46;
  KdBoardData* boardData; /* null after a failed open */
  LutDescriptor luts[KD_LUT_COUNT];
  uint8_t reserved246[8];
} BoardBlock;

struct DeviceHandle {
  BoardBlock* block;
  uint32_t reserved4;
  uint16_t reserved8;
  uint32_t reserved10[4];
  uint32_t accessSize[4]; /* these three: by KD_ACCESS_..., valid after INITBOARD */
  uint32_t accessPhysical[4];
  void* accessLinear[4];
  uint16_t memoryTestOff;
  uint16_t reserved76[4];
  uint16_t reserved84[4];
  uint8_t reserved92[12];
  uint16_t recordSize;
  uint8_t reserved106[22];
  char* errorText; /* KD_ERROR_TEXT_SIZE characters, or null */
  uint16_t aoiX;
  uint16_t aoiY;
  uint16_t aoiWidth;
  uint16_t aoiHeight;
  uint16_t reserved140;
  uint16_t reserved142;
  uint16_t errorCode; /* the first error stays until the host sets this to 0 */
  KdHandler defaultSlot;
  KdHandler slots[KD_SLOT_COUNT];
  uint32_t reserved1034;
};

/* The record at the start of a board's EEPROM. */
typedef struct BoardInfoRecord {
  uint16_t reserved0;
  uint16_t deviceType;
  char serialNumber[20];
  char revision[6];
  char boardType[28];
  char deviceName[10];
  char driverDate[12];
  uint8_t reserved80[36];
} BoardInfoRecord;

/* Where the fields of a frame go. The arrays are indexed by KD_ODD and KD_EVEN. */
typedef struct AcquireDef {
  uint16_t flags;
  uint16_t reserved2[6];
  uint16_t fieldsPerFrame;
  uint32_t target[4];   /* byte offset in the capture buffer, or with KD_TARGET_DISPLAY */
  uint32_t lineStep[4]; /* 1 to 16 lines, above that bytes; 0 means fieldsPerFrame */
  uint16_t reserved48[4];
  uint16_t width[4];
  uint16_t reserved64[4];
  uint16_t lines[4];
  uint16_t x[4];
  uint16_t y[4];
} AcquireDef;

/* A view of image memory. */
typedef struct BankAccess {
  uint8_t* address; /* pixel (0, 0) */
  uint32_t linePitch;
  uint16_t pixelStride;
  uint16_t pixelSize;
} BankAccess;

typedef struct KdPoint {
  int32_t x;
  int32_t y;
} KdPoint;

typedef int32_t(KD_CDECL* KdParamFunction)(DeviceHandle* handle, int32_t value);

typedef struct BoardParam {
  const char* name;
  int16_t type;
  int16_t count; /* of elements */
  union {
    int32_t value;
    int32_t* elements;
    KdParamFunction function;
  } data;
} BoardParam;

/* DX sequence capture: one entry for each frame follows the head. */
typedef struct KdSequenceBuffer {
  uint32_t offset; /* in the capture buffer */
  uint32_t unused;
} KdSequenceBuffer;

typedef struct KdSequenceList {
  uint32_t head; /* not read */
  KdSequenceBuffer buffers[1];
} KdSequenceList;

#pragma pack(pop)

#define KD_ASSERT_LAYOUT(name, condition) typedef char KdLayoutOf##name[(condition) ? 1 : -1]
KD_ASSERT_LAYOUT(DeviceHandle, sizeof(DeviceHandle) == 1038);
KD_ASSERT_LAYOUT(BoardBlock, sizeof(BoardBlock) == 254);

/* ---- Command slots -------------------------------------------------------------------------- */

/* X(number, name, result, parameters after the handle). A driver that lacks a command answers it
 * with error 50; docs/commands.md says which driver has which. */
/* clang-format off */
#define KD_SLOTS(X) \
  X(  0, CloseBoard,           void,        (DeviceHandle*)) \
  X(  1, SelInput,             uint16_t,    (DeviceHandle*, uint16_t input)) \
  X(  3, SelVideoMode,         uint16_t,    (DeviceHandle*, uint16_t mode)) \
  X(  5, SelColorMode,         uint16_t,    (DeviceHandle*, uint16_t mode)) \
  X(  7, SelInputLUT,          uint16_t,    (DeviceHandle*, uint16_t lut)) \
  X(  8, SelInputClk,          uint16_t,    (DeviceHandle*, int16_t clock)) \
  X(  9, SelExtTrig,           uint16_t,    (DeviceHandle*, uint16_t trigger)) \
  X( 10, SelIntr,              uint16_t,    (DeviceHandle*, uint16_t enable)) \
  X( 14, SetMemBase,           uint32_t,    (DeviceHandle*, uint16_t location, uint32_t base, uint32_t displayMode)) \
  X( 15, CaptureSequence,      void,        (DeviceHandle*, uint16_t frames, const KdSequenceList* list)) \
  X( 16, SingleSnap,           int32_t,     (DeviceHandle*, uint16_t wait)) \
  X( 17, ContinousSnap,        void,        (DeviceHandle*)) \
  X( 18, StopContinousSnap,    int32_t,     (DeviceHandle*)) \
  X( 19, WriteLUTLin,          void,        (DeviceHandle*, uint16_t lut)) \
  X( 20, WriteLUTLinInv,       void,        (DeviceHandle*, uint16_t lut)) \
  X( 21, WriteLUTBin,          void,        (DeviceHandle*, uint16_t lut, uint16_t threshold)) \
  X( 22, WriteLUTBinInv,       void,        (DeviceHandle*, uint16_t lut, uint16_t threshold)) \
  X( 23, WriteLUTStretch,      void,        (DeviceHandle*, uint16_t lut, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1)) \
  X( 24, WriteLUT332,          int32_t,     (DeviceHandle*, uint16_t lut)) \
  X( 25, WriteLUTEgaCol,       int32_t,     (DeviceHandle*, uint16_t lut)) \
  X( 27, WriteLUTEntries,      int32_t,     (DeviceHandle*, uint16_t lut, uint16_t index, uint16_t count, const uint16_t* values)) \
  X( 28, ReadLUTEntries,       void,        (DeviceHandle*, uint16_t lut, uint16_t index, uint16_t count, uint16_t* values)) \
  X( 29, SetAOI,               int32_t,     (DeviceHandle*, int16_t x, int16_t y, uint16_t w, uint16_t h)) \
  X( 30, ReadPixel,            uint16_t,    (DeviceHandle*, int16_t bank, int16_t x, int16_t y)) \
  X( 31, WritePixel,           void,        (DeviceHandle*, int16_t bank, int16_t x, int16_t y, uint16_t value)) \
  X( 32, ReadPixelList,        int32_t,     (DeviceHandle*, int16_t bank, const KdPoint* points, int32_t count, int32_t step, void* buffer)) \
  X( 33, WritePixelList,       int32_t,     (DeviceHandle*, int16_t bank, const KdPoint* points, int32_t count, int32_t step, const void* buffer)) \
  X( 34, ReadRow,              void,        (DeviceHandle*, int16_t bank, int32_t x, int32_t y, int32_t count, int32_t step, void* buffer)) \
  X( 35, WriteRow,             void,        (DeviceHandle*, int16_t bank, int32_t x, int32_t y, int32_t count, int32_t step, const void* buffer)) \
  X( 36, ReadCol,              void,        (DeviceHandle*, int16_t bank, int32_t x, int32_t y, int32_t count, int32_t step, void* buffer)) \
  X( 37, WriteCol,             void,        (DeviceHandle*, int16_t bank, int32_t x, int32_t y, int32_t count, int32_t step, const void* buffer)) \
  X( 38, ReadLine,             void,        (DeviceHandle*, int16_t bank, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step, void* buffer)) \
  X( 39, WriteLine,            void,        (DeviceHandle*, int16_t bank, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step, const void* buffer)) \
  X( 40, ReadBlock,            void,        (DeviceHandle*, int16_t bank, int32_t x, int32_t y, int32_t w, int32_t h, int32_t step, void* buffer)) \
  X( 41, WriteBlock,           void,        (DeviceHandle*, int16_t bank, int32_t x, int32_t y, int32_t w, int32_t h, int32_t step, const void* buffer)) \
  X( 42, LoadImage,            void,        (DeviceHandle*, int16_t bank, int16_t x, int16_t y, uint16_t w, uint16_t h, const char* file, uint16_t format)) \
  X( 43, SaveImage,            void,        (DeviceHandle*, int16_t bank, int16_t x, int16_t y, uint16_t w, uint16_t h, const char* file, uint16_t format)) \
  X( 44, GetRowAdr,            uint8_t*,    (DeviceHandle*, int16_t bank, int32_t y)) \
  X( 45, ReleaseRowAdr,        void,        (DeviceHandle*, int16_t bank, int32_t y, uint8_t* row)) \
  X( 46, CopyImageTo,          void,        (DeviceHandle*, DeviceHandle* other)) \
  X( 48, InterpretIni,         int32_t,     (DeviceHandle*, const char* file, const char* const* lines, const char* section)) \
  X( 49, SetLogDevice,         void,        (DeviceHandle*, char* name)) \
  X( 50, MemTest,              void,        (DeviceHandle*, const char* answer)) \
  X( 52, ChipWriteData,        void,        (DeviceHandle*, uint32_t chip, uint32_t reg, uint32_t mask, uint32_t shift, uint32_t count, ...)) \
  X( 53, ReadRegisterWord,     uint16_t,    (DeviceHandle*, uint16_t address)) \
  X( 54, WriteRegisterWord,    int32_t,     (DeviceHandle*, uint16_t address, uint16_t data)) \
  X( 55, ReadEEPROM,           void,        (DeviceHandle*, uint16_t address, uint16_t count, void* buffer)) \
  X( 56, WriteEEPROM,          void,        (DeviceHandle*, uint16_t address, uint16_t count, const void* data)) \
  X( 57, ReadDigIO,            uint32_t,    (DeviceHandle*)) \
  X( 58, WriteDigIO,           void,        (DeviceHandle*, uint32_t bits)) \
  X( 59, ReadBoardInfoRecord,  void,        (DeviceHandle*, BoardInfoRecord* record)) \
  X( 60, InitBoard,            void,        (DeviceHandle*)) \
  X( 67, SelIRQNr,             uint16_t,    (DeviceHandle*, uint16_t line)) \
  X( 68, SetIntrCallback,      int32_t,     (DeviceHandle*, uint8_t index, uint32_t callback)) \
  X( 70, SetIntrMask,          uint16_t,    (DeviceHandle*, uint16_t mask)) \
  X( 71, GetDeviceInfo,        int32_t,     (DeviceHandle*, uint16_t item, uint16_t sub, uint32_t value)) \
  X( 76, LcaFileName,          void,        (DeviceHandle*, uint16_t lca, const char* name)) \
  X( 77, SetAnalogValue,       uint16_t,    (DeviceHandle*, uint16_t number, int16_t value)) \
  X( 79, LoadTimingRam,        void,        (DeviceHandle*)) \
  X( 80, SetVideoTiming,       int32_t,     (DeviceHandle*, uint16_t table, uint16_t start, uint16_t end, uint16_t step, uint16_t bits, uint16_t set)) \
  X( 81, SelSyncInput,         uint16_t,    (DeviceHandle*, uint16_t input)) \
  X( 82, SetAcquireDef,        void,        (DeviceHandle*, AcquireDef* definition)) \
  X( 83, GetAcquireDef,        void,        (DeviceHandle*, AcquireDef* definition)) \
  X( 85, SetGain,              uint16_t,    (DeviceHandle*, uint16_t input, uint16_t gain)) \
  X( 86, SetOffset,            uint16_t,    (DeviceHandle*, uint16_t input, uint16_t offset)) \
  X( 87, SetReference,         uint16_t,    (DeviceHandle*, uint16_t input, uint16_t dac, uint16_t value)) \
  X( 88, SetPixelFreq,         double,      (DeviceHandle*, double megahertz)) \
  X( 89, SelChrominanceFilter, uint16_t,    (DeviceHandle*, uint16_t filter)) \
  X( 91, DefineBank,           void,        (DeviceHandle*, uint16_t bank, uint32_t address, int32_t pitch, uint16_t stride, uint16_t size)) \
  X( 98, GetBankDefPtr,        BankAccess*, (DeviceHandle*, uint16_t bank)) \
  X( 99, SearchDisplayMode,    uint16_t,    (DeviceHandle*, uint16_t bank, uint16_t unused)) \
  X(100, SelCSCMode,           uint16_t,    (DeviceHandle*, uint16_t mode)) \
  X(108, AbortSnap,            int32_t,     (DeviceHandle*, uint16_t unused1, uint32_t unused2)) \
  X(109, InitDigIO,            uint16_t,    (DeviceHandle*, uint16_t setup)) \
  X(112, SetScalerMode,        int32_t,     (DeviceHandle*, uint16_t mode, uint32_t a, uint32_t b)) \
  X(113, SetLowPassFreq,       double,      (DeviceHandle*, double megahertz)) \
  X(114, SetSignalCoupling,    uint16_t,    (DeviceHandle*, uint16_t type, uint16_t kind)) \
  X(115, SetClockDelay,        uint16_t,    (DeviceHandle*, uint16_t delay)) \
  X(116, GetBoardParam,        int32_t,     (DeviceHandle*, const char* name, const char* subName, uint16_t index, void* destination)) \
  X(120, WaitForIntr,          uint32_t,    (DeviceHandle*, uint16_t a, uint16_t b)) \
  X(130, RequestSnapEvent,     int32_t,     (DeviceHandle*, void* event)) \
  X(131, StartSequenceCapture, int32_t,     (DeviceHandle*, uint16_t frames, const KdSequenceList* list, void* semaphore)) \
  X(187, SetFrameBufferOffset, void,        (DeviceHandle*, uint32_t displayMode))

/* KD_SLOT_SelInput is the slot's number, KdSelInputHandler its type, and so on. */
#define KD_SLOT_NUMBER(number, name, result, parameters) KD_SLOT_##name = (number),
#define KD_SLOT_TYPE(number, name, result, parameters) typedef result(KD_CDECL* Kd##name##Handler) parameters;
/* clang-format on */
enum { KD_SLOTS(KD_SLOT_NUMBER) KD_SLOT_LAST = KD_SLOT_COUNT - 1 };
KD_SLOTS(KD_SLOT_TYPE)

/* previous = KD_CALL(handle, SelInput)(handle, 2); */
#define KD_CALL(handle, name) ((Kd##name##Handler)(handle)->slots[KD_SLOT_##name])

/* ---- Exports -------------------------------------------------------------------------------- */

typedef int(KD_STDCALL* KdInitFunction)(DeviceHandle* handle, const char* iniFile,
                                        const char* const* section);
typedef int(KD_CDECL* KdPrintFunction)(const char* format, ...);
typedef void(KD_CDECL* KdReadFunction)(char* line);

/* Ordinal 1. Returns a handle also when the initialisation failed: `error` says so, the handle
 * holds the text, and it must be closed. Every argument may be null. */
DeviceHandle* KD_STDCALL kdOpenDevice(const char* iniFile, const char* const* section, int* error,
                                      KdInitFunction init);
/* 2. Returns 0, or 20 for null. The last handle of a board releases the board. */
int KD_STDCALL kdCloseDevice(DeviceHandle* handle);
/* 3. A null source means the handle that was opened last. */
DeviceHandle* KD_STDCALL kdDuplicateDeviceHandle(DeviceHandle* source);
/* 5, exported as "_kdLibInit@12", and 4 as "pcizetaLibInit", "pcilxLibInit" or "pcidxLibInit". */
int KD_STDCALL kdLibInit(DeviceHandle* handle, const char* iniFile, const char* const* section);
/* 11. Returns the number of user functions, or 0 when this one was not added. */
uint16_t KD_STDCALL kdAddUserFunction(const char* name, KdHandler function);
/* 12 */
uint16_t KD_STDCALL kdDelAllUserFunctions(void);
/* 13. Reads and runs lines until the quit word comes; with an empty quit word, one line. */
void KD_STDCALL kdInterpreter(DeviceHandle* handle, const char* prompt, const char* quitWord,
                              KdPrintFunction print, KdReadFunction read);
/* 14 */
void KD_STDCALL kdSetErrString(DeviceHandle* handle, const char* text);
/* 15. Cuts the comment off `line`. Returns 0 when the command was not found. */
int KD_STDCALL kdInterpretString(DeviceHandle* handle, char* line);
/* 16 */
const char* KD_STDCALL kdGetIniFilename(DeviceHandle* unused);
/* 17 (LX: 103). Returns bus * 256 + slot, or 0 or less when there is no such board. */
int KD_STDCALL kdGetBoardInfo(int board, BoardInfoRecord* record);
/* 18 (LX: 104). With a null handle, chooses the board of the next kdOpenDevice. */
void KD_STDCALL kdSelBoard(DeviceHandle* handle, int board);

/* 100 to 102, LX only. `count` counts fields, two for each buffer. */
int KD_CDECL kdsTerminateMultiBuffer(KdDmaProgram* program);
int KD_CDECL kdsInitialiseMultiBuffer(KdDmaProgram* program, uint32_t count, uint32_t step,
                                      uint32_t** counter);
int KD_CDECL kdsMultiBufferIsr(KdDmaProgram* program, int index);

#ifdef __cplusplus
}
#endif

#endif /* TESSARA_H */
