#include "NetworkIsolation.h"

#include <ifaddrs.h>

#include <cstring>

namespace varnholt_test {

bool OnlyLoopbackNetwork() {
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) {
    return false;
  }
  bool onlyLoopback = true;
  for (const ifaddrs* entry = interfaces; entry != nullptr;
       entry = entry->ifa_next) {
    if (std::strcmp(entry->ifa_name, "lo") != 0) {
      onlyLoopback = false;
    }
  }
  freeifaddrs(interfaces);
  return onlyLoopback;
}

}  // namespace varnholt_test
