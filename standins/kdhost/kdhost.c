/* The smallest useful host: kdhost DRIVER INI opens a board and runs the commands on its standard
 * input. It stands in for an acquisition program, and is the sample for writing one. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "tessara.h"

#define QUIT_WORD "quit"

typedef DeviceHandle*(KD_STDCALL* OpenDevice)(const char*, const char* const*, int*,
                                              KdInitFunction);
typedef int(KD_STDCALL* CloseDevice)(DeviceHandle*);
typedef uint16_t(KD_STDCALL* AddUserFunction)(const char*, KdHandler);
typedef void(KD_STDCALL* Interpreter)(DeviceHandle*, const char*, const char*, KdPrintFunction,
                                      KdReadFunction);

static KdHandler FindExport(HMODULE driver, const char* name) {
  return (KdHandler)GetProcAddress(driver, name);
}

/* A video mode only proposes a frame layout. It counts once the host has handed it back, and this
 * is the place to change it. */
static int KD_CDECL HandBack(DeviceHandle* device) {
  AcquireDef definition = {0};
  KD_CALL(device, GetAcquireDef)(device, &definition);
  KD_CALL(device, SetAcquireDef)(device, &definition);
  return 0;
}

static void KD_CDECL ReadCommand(char* line) {
  fflush(stdout);
  if (!fgets(line, KD_LINE_SIZE, stdin)) strcpy(line, QUIT_WORD);
  /* The rest of an overlong line must not pass for the next command. */
  int last = feof(stdin) || strchr(line, '\n') ? '\n' : 0;
  while (last != '\n' && last != EOF) last = getchar();
  line[strcspn(line, "\r\n")] = '\0';
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: kdhost DRIVER INI\n");
    return 2;
  }
  HMODULE driver = LoadLibraryA(argv[1]);
  if (!driver || !FindExport(driver, "kdOpenDevice")) {
    fprintf(stderr, "kdhost: cannot load the driver %s\n", argv[1]);
    return 1;
  }
  const OpenDevice openDevice = (OpenDevice)FindExport(driver, "kdOpenDevice");
  const CloseDevice closeDevice = (CloseDevice)FindExport(driver, "kdCloseDevice");
  const AddUserFunction addUserFunction = (AddUserFunction)FindExport(driver, "kdAddUserFunction");
  const Interpreter interpreter = (Interpreter)FindExport(driver, "kdInterpreter");

  /* A failed open still returns a handle, which has the error's text and must be closed. */
  int error = 0;
  DeviceHandle* device = openDevice(argv[2], NULL, &error, NULL);
  if (error) {
    const char* text = device && device->errorText ? device->errorText : "";
    fprintf(stderr, "kdhost: open failed with error %d: %s\n", error, text);
  } else {
    HandBack(device);
    addUserFunction("HandBack @", (KdHandler)HandBack);
    interpreter(device, "", QUIT_WORD, printf, ReadCommand);
  }
  closeDevice(device);
  FreeLibrary(driver);
  return error != 0;
}
