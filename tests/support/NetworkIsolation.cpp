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

std::vector<std::string> WithHostsFile(
    const std::string& hostsPath, const std::vector<std::string>& command) {
  // unshare makes the new namespace's mounts private, so the bind mount
  // stays in it.
  std::vector<std::string> wrapped{
      "unshare",
      "-m",
      "sh",
      "-c",
      "mount --bind \"$0\" /etc/hosts && exec \"$@\"",
      hostsPath};
  wrapped.insert(wrapped.end(), command.begin(), command.end());
  return wrapped;
}

}  // namespace varnholt_test
