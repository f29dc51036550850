// Capturing. The bridge's DMA programs say where fields go; LCA 0 decides which ones come.
#pragma once

#include <cstdint>

#include "driver/framework/base/errors.h"
#include "tessara.h"

namespace kd {

// 0 returns once the capture is started, 1 waits for its end. 2 to 10000 wait too and are the new
// snap timeout in milliseconds; above that, the excess is the timeout in seconds. A snap that waits
// reports an overrun as the stop of continuous capture does.
int32_t SingleSnap(DeviceHandle& handle, uint16_t wait);
void ContinousSnap(DeviceHandle& handle);
// Lets the field that is under way arrive.
void StopFieldRequests(DeviceHandle& handle);
// Takes the bridge's overrun flags and reports the first.
Status ReportCaptureErrors(DeviceHandle& handle);
int32_t AbortSnap(DeviceHandle& handle);

// Holds continuous capture, if it runs, while a setting changes.
class CapturePause {
 public:
  enum Kind {
    kHoldFields,  // at the LCA only
    kRestart,     // by the stop and start commands, which arm the DMA programs again
  };

  explicit CapturePause(DeviceHandle& handle, Kind kind = kHoldFields);
  ~CapturePause();
  CapturePause(const CapturePause&) = delete;
  CapturePause& operator=(const CapturePause&) = delete;

 private:
  DeviceHandle& handle_;
  Kind kind_;
  bool wasRunning_;
};

}  // namespace kd
