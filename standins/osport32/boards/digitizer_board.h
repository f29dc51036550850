// What ZETA and LX share: the Sport devices, which take 16-bit words and answer with one byte.
#pragma once

#include "standins/osport32/boards/board.h"
#include "standins/osport32/chips/acquisition_lca.h"
#include "standins/osport32/chips/serial_dac.h"
#include "standins/osport32/chips/synthesiser.h"

namespace kdsim {

class DigitizerBoard : public Board, private Chip {
 public:
  AcquisitionLca acquisition;
  bool digitalInput = false;

 protected:
  struct Wiring {
    Lca::Design design;
    uint32_t dacChannels;
    uint16_t dacStrobe;  // in port 0x50
  };
  static constexpr uint16_t kProgramPin = 0x02;  // in port 0x50

  DigitizerBoard(Surroundings& around, const BoardSetup& setup, int index, const Wiring& wiring);

  // Makes the board answer at `count` addresses, every second one from `first` on.
  void Decode(uint8_t first, int count);
  // The board's own devices: whatever it has added with Decode().
  virtual void WriteOwn(uint8_t address, uint16_t word) = 0;
  virtual uint16_t ReadOwn(uint8_t address) = 0;
  virtual void PortsChanged() = 0;
  // Its own bits of port 0x51.
  virtual uint8_t OwnStatus() const = 0;
  virtual int Input() const = 0;

  void Scan(Raster& raster) const override;

 private:
  bool Start(uint8_t address) override;
  void Write(int index, uint8_t byte) override;
  std::optional<uint8_t> Read(int index) override;
  void WriteWord(uint16_t word);
  uint8_t Status() const;

  bool SetFor60Hz() const override;
  bool Offers(bool odd) const override { return acquisition.Wants(odd); }
  void BeginField() override { acquisition.BeginField(Odd()); }
  void EndField() override { acquisition.EndField(); }

  uint16_t dacStrobe_;
  SerialDac dac_;
  Synthesiser synthesiser_;
  uint8_t address_ = 0;
  uint8_t highByte_ = 0;
  uint16_t lastRead_ = 0;
};

}  // namespace kdsim
