// All that the framework knows of a board model. Each driver defines one kBoardDriver.
#pragma once

#include <cstdint>
#include <span>

#include "driver/framework/board/board_data.h"

namespace kd {

// The slow single-byte transfers on the bit-banged serial bus.
struct TimedI2c {
  Status (*writeRegister)(const RegisterObject&, uint8_t device, uint8_t subAddress, uint8_t data);
  Status (*readDevice)(const RegisterObject&, uint8_t device, uint8_t& data);
  Status (*readRegister)(const RegisterObject&, uint8_t device, uint8_t subAddress, uint8_t& data);
};

// Steps marked optional may be null.
struct BoardDriver {
  const char* deviceName;
  uint8_t deviceType;
  const char* iniSection;
  const char* driverTime;
  std::span<BoardParam> params;

  BoardData* (*newBoardData)();
  void (*deleteBoardData)(BoardData* data);

  // Library initialisation, in this order.
  void (*installBoardCommands)(DeviceHandle& handle);
  void (*describeBoard)(BoardBlock& block);  // optional: look-up tables and colour mode
  void (*installDigitizerCommands)(DeviceHandle& handle);
  uint32_t lutSections;                    // copies of each look-up table that the driver keeps
  void (*setFastI2CDelay)(int32_t delay);  // optional

  // INITBOARD, in this order.
  ResetHardware resetHardware;
  void (*setUpSerialBus)(DeviceHandle& handle);  // optional; an error it sets ends INITBOARD
  // Runs after the board record was read, also when that failed. Returns the board type that the
  // record must name, or null for no test.
  const char* (*identifyBoard)(DeviceHandle& handle);
  void (*setUpDigitizer)(DeviceHandle& handle);
  bool hasDigitalIo;

  TimedI2c i2c;
  uint32_t eepromReadPause;  // milliseconds before and after a read

  // Optional: ends the board's own threads that use `handle`, or all of them for null.
  void (*endThreads)(BoardData& data, const DeviceHandle* handle);
};

extern const BoardDriver kBoardDriver;

template <typename Data>
BoardData* NewBoardData() {
  return Make<Data>().release();
}

template <typename Data>
void DeleteBoardData(BoardData* data) {
  Release()(static_cast<Data*>(data));
}

}  // namespace kd
