// A program that uses the library as a plugin host uses a plugin, for the
// process-life tests:
//
//   plugin-host LIBRARY CYCLES URL...
//
// Each cycle loads LIBRARY with dlopen, calls every URL once on a thread
// that then ends, and unloads it with dlclose. It writes one line per
// cycle that went wrong, "cycle N: TEXT", and at the end
//
//   descriptors FIRST LAST
//   resident FIRST LAST
//   unloaded COUNT
//
// the open descriptors and the resident memory (KiB) after the first cycle
// and after the last, and how many cycles left the library unloaded
// (dlopen with RTLD_NOLOAD finds it no more). The program is not linked
// with the library: everything of it arrives with dlopen.

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <Varnholt.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>
#include <thread>
#include <utility>

namespace {

using Call = std::pair<int, std::string> (*)(
    const std::string&, const std::string&,
    const std::map<std::string, std::string>&, const std::string&);

// Varnholt::doHttpRequestResponse(method, url, headers, body), as the
// Itanium C++ ABI names it with libstdc++'s std::string.
constexpr const char* kCallSymbol =
    "_ZN8Varnholt21doHttpRequestResponseERKNSt7__cxx1112basic_stringIcSt11"
    "char_traitsIcESaIcEEES7_RKSt3mapIS5_S5_St4lessIS5_ESaISt4pairIS6_S5_"
    "EEES7_";

void Print(const std::string& line) {
  const std::string text = line + "\n";
  const ssize_t ignored = write(STDOUT_FILENO, text.data(), text.size());
  static_cast<void>(ignored);
}

long OpenDescriptors() {
  DIR* directory = opendir("/proc/self/fd");
  if (directory == nullptr) return -1;
  long count = 0;
  while (const dirent* entry = readdir(directory)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(directory);
  return count - 1;  // the directory's own
}

long ResidentKib() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return -1;
  long size = 0;
  long resident = 0;
  const bool read = std::fscanf(statm, "%ld %ld", &size, &resident) == 2;
  std::fclose(statm);
  return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// One call; an empty text when it returned 200, else what went wrong.
std::string Failure(Call call, const char* url) {
  try {
    const std::pair<int, std::string> reply = call("GET", url, {}, "");
    if (reply.first == 200) return std::string();
    return "status " + std::to_string(reply.first);
  } catch (const std::exception& failure) {
    return failure.what();
  } catch (...) {
    return "threw something that is not a std::exception";
  }
}

// Runs one cycle; false when it could not, after saying why.
bool Cycle(int cycle, const char* library, char** urls, int urlCount,
           bool& unloaded) {
  const std::string where = "cycle " + std::to_string(cycle) + ": ";
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    Print(where + "dlopen failed: " + dlerror());
    return false;
  }
  auto call = reinterpret_cast<Call>(dlsym(handle, kCallSymbol));
  if (call == nullptr) {
    Print(where + "no symbol " + kCallSymbol);
    dlclose(handle);
    return false;
  }
  std::thread([&] {
    for (int i = 0; i < urlCount; ++i) {
      const std::string failure = Failure(call, urls[i]);
      if (failure.empty()) continue;
      std::string line = where;
      line.append(urls[i]).append(": ").append(failure);
      Print(line);
    }
  }).join();
  if (dlclose(handle) != 0) {
    Print(where + "dlclose failed: " + dlerror());
    return false;
  }
  void* still = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  unloaded = still == nullptr;
  if (still != nullptr) dlclose(still);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    Print("usage: plugin-host LIBRARY CYCLES URL...");
    return 2;
  }
  const int cycles = std::atoi(argv[2]);
  long firstDescriptors = 0;
  long firstResident = 0;
  int unloadedCycles = 0;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    bool unloaded = false;
    if (!Cycle(cycle, argv[1], argv + 3, argc - 3, unloaded)) return 1;
    if (unloaded) ++unloadedCycles;
    if (cycle == 1) {
      firstDescriptors = OpenDescriptors();
      firstResident = ResidentKib();
    }
  }
  Print("descriptors " + std::to_string(firstDescriptors) + " " +
        std::to_string(OpenDescriptors()));
  Print("resident " + std::to_string(firstResident) + " " +
        std::to_string(ResidentKib()));
  Print("unloaded " + std::to_string(unloadedCycles));
  return 0;
}
