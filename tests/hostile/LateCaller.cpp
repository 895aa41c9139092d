// A program that calls the library late in its life, for the process-life
// tests:
//
//   late-caller POINT URL...
//
// It calls every URL once from main, then again at POINT:
//
//   atexit             from an atexit handler registered after the first calls
//   static-destructor  from the destructor of an object made before main,
//                      which runs after every other exit handler
//   late-thread        from a detached thread that keeps calling while main
//                      returns; the same object's destructor waits until
//                      the thread has called every URL once more
//
// Each call writes a line "WHERE: returned STATUS BODY" or "WHERE: failed:
// TEXT", or "WHERE: threw something that is not a std::exception". Nothing
// here is destroyed at exit that a late call uses.

#include <unistd.h>

#include <Varnholt.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

namespace {

const char* _point = "";
char** _urls = nullptr;
int _urlCount = 0;
// The rounds of calls that the late thread has finished, and whether main
// has returned.
std::atomic<int> _threadRounds{0};
std::atomic<bool> _mainReturned{false};

void Print(const std::string& line) {
  const std::string text = line + "\n";
  const ssize_t ignored = write(STDOUT_FILENO, text.data(), text.size());
  static_cast<void>(ignored);
}

std::string Outcome(const char* url) {
  try {
    // A connection for every call, so that a late call sets up TLS anew
    // instead of reading on a kept-alive connection.
    const std::pair<int, std::string> reply =
        Varnholt::doHttpRequestResponse("GET", url, {{"Connection", "close"}});
    return "returned " + std::to_string(reply.first) + " " + reply.second;
  } catch (const std::exception& failure) {
    return std::string("failed: ") + failure.what();
  } catch (...) {
    return "threw something that is not a std::exception";
  }
}

void CallEvery(const std::string& where) {
  for (int i = 0; i < _urlCount; ++i) Print(where + ": " + Outcome(_urls[i]));
}

void CallFromAtexit() { CallEvery("atexit"); }

void CallForever() {
  for (;;) {
    // A round that begins once main has returned is reported.
    if (_mainReturned.load()) {
      CallEvery("late thread");
    } else {
      for (int i = 0; i < _urlCount; ++i) Outcome(_urls[i]);
    }
    _threadRounds.fetch_add(1);
  }
}

// Made before main, so that it is destroyed after every exit handler that
// the library and the libraries under it registered.
struct LastExitHandler {
  LastExitHandler() = default;
  ~LastExitHandler() {
    if (std::strcmp(_point, "static-destructor") == 0) {
      CallEvery("static destructor");
    } else if (std::strcmp(_point, "late-thread") == 0) {
      // Two more rounds: the second of them began after main returned.
      const int target = _threadRounds.load() + 2;
      while (_threadRounds.load() < target) std::this_thread::yield();
    }
  }
  LastExitHandler(const LastExitHandler&) = delete;
  LastExitHandler& operator=(const LastExitHandler&) = delete;
};

LastExitHandler _lastExitHandler;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    Print("usage: late-caller atexit|static-destructor|late-thread URL...");
    return 2;
  }
  _point = argv[1];
  _urls = argv + 2;
  _urlCount = argc - 2;
  CallEvery("main");
  if (std::strcmp(_point, "atexit") == 0) {
    std::atexit(&CallFromAtexit);
  } else if (std::strcmp(_point, "late-thread") == 0) {
    std::thread(&CallForever).detach();
    while (_threadRounds.load() < 1) std::this_thread::yield();
  } else if (std::strcmp(_point, "static-destructor") != 0) {
    Print(std::string("unknown point ") + _point);
    return 2;
  }
  _mainReturned.store(true);
  return 0;
}
