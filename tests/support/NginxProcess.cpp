#include "NginxProcess.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "FileContent.h"
#include "LoopbackSocket.h"

namespace varnholt_test {
namespace {

const char* const _nginxProgram = "/usr/sbin/nginx";
// nginx's temporary directories: the directive's name before "_temp_path",
// and the directory under prefix/temp.
struct TemporaryPath {
  const char* directive;
  const char* directory;
};
const TemporaryPath _temporaryPaths[] = {{"client_body", "body"},
                                         {"proxy", "proxy"},
                                         {"fastcgi", "fastcgi"},
                                         {"uwsgi", "uwsgi"},
                                         {"scgi", "scgi"}};
const int _startAttempts = 5;
const std::chrono::seconds _startTimeout(10);

std::vector<int> DistinctFreePorts(std::size_t count) {
  std::vector<int> ports;
  while (ports.size() < count) {
    const int port = FreeLoopbackPort();
    if (std::find(ports.begin(), ports.end(), port) == ports.end()) {
      ports.push_back(port);
    }
  }
  return ports;
}

// Starts nginx once; the process once it holds every port, else nothing.
std::unique_ptr<ChildProcess> StartOnce(const std::string& prefix,
                                        const std::vector<int>& ports) {
  const std::string pidPath = prefix + "/nginx.pid";
  std::remove(pidPath.c_str());
  auto process = std::make_unique<ChildProcess>(
      std::vector<std::string>{_nginxProgram, "-p", prefix + "/", "-c",
                               prefix + "/nginx.conf", "-e",
                               prefix + "/logs/error.log"},
      prefix + "/logs/nginx.out");
  const std::string pidLine = std::to_string(process->pid()) + "\n";
  const auto deadline = std::chrono::steady_clock::now() + _startTimeout;
  for (;;) {
    if (ReadFileBytes(pidPath) == pidLine &&
        std::all_of(ports.begin(), ports.end(), AcceptsConnections)) {
      return process;
    }
    if (process->hasExited()) return nullptr;
    if (std::chrono::steady_clock::now() > deadline) {
      process->stop();
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

std::string NginxMainDirectives(const std::string& prefix) {
  std::string directives = "pid " + prefix + "/nginx.pid;\nerror_log " +
                           prefix + "/logs/error.log warn;\n";
  if (geteuid() == 0) {
    const passwd* user = getpwuid(geteuid());
    const group* userGroup = getgrgid(getegid());
    if (user != nullptr && userGroup != nullptr) {
      directives += std::string("user ") + user->pw_name + " " +
                    userGroup->gr_name + ";\n";
    }
  }
  return directives;
}

std::string NginxTemporaryPaths(const std::string& prefix) {
  std::string directives;
  for (const TemporaryPath& path : _temporaryPaths) {
    directives += std::string("  ") + path.directive + "_temp_path " + prefix +
                  "/temp/" + path.directory + ";\n";
  }
  return directives;
}

RunningNginx StartNginx(
    const std::string& prefix, std::size_t portCount,
    const std::function<std::string(const std::vector<int>& ports)>&
        configuration) {
  WriteFileBytes(prefix + "/logs/.keep", "");
  for (const TemporaryPath& path : _temporaryPaths) {
    WriteFileBytes(prefix + "/temp/" + path.directory + "/.keep", "");
  }
  for (int attempt = 1; attempt <= _startAttempts; ++attempt) {
    RunningNginx nginx;
    nginx.ports = DistinctFreePorts(portCount);
    WriteFileBytes(prefix + "/nginx.conf", configuration(nginx.ports));
    nginx.process = StartOnce(prefix, nginx.ports);
    if (nginx.process) return nginx;
  }
  throw std::runtime_error("nginx did not start:\n" +
                           ReadFileBytes(prefix + "/logs/error.log") +
                           ReadFileBytes(prefix + "/logs/nginx.out"));
}

}  // namespace varnholt_test
