#pragma once
// COM port numbers, as the program and its settings count them, mapped onto Linux devices.
// TESSARA_COM<n>=/dev/... in the environment wins. Otherwise COM1 and COM2 are /dev/ttyS0 and
// /dev/ttyS1; COM3 upwards are the USB and ACM adapters present (/dev/ttyUSB*, then
// /dev/ttyACM*, each sorted by number), then /dev/ttyS2 upwards.

#include <string>
#include <vector>

namespace platform {

// The device of COM `port`; empty when there is none.
std::string PLATFORM_ComPortDevice(int port);
// Same mapping over an explicit list of adapter devices (for tests).
std::string PLATFORM_ComPortDeviceFrom(int port, const std::vector<std::string> &usbDevices,
                                       const std::vector<std::string> &acmDevices);

} // namespace platform
