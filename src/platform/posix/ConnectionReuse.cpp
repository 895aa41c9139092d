/*
 * Works out how long a connection may have lain idle and still carry a given request. The answer
 * is the smallest of the pool's idle age, a shorter bound for requests that are not idempotent,
 * and a bound from the timeout that the origin last advertised. noteAdvertised fills one shared
 * table of those timeouts and maxIdleSeconds reads it back by origin, under the table's own lock.
 */
#include "platform/posix/ConnectionReuse.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "platform/AsciiText.h"
#include "platform/posix/ConnectionPool.h"
#include "platform/posix/ProcessLife.h"

namespace varnholt::platform {
namespace {

std::atomic<long long> _maxIdleBeforeUnsafeSeconds{
    ConnectionReuse::kMaxIdleBeforeUnsafe.count()};

// The timeouts that origins advertised, as "scheme://host:port". At most
// as many as the pool keeps connections; when full, one is forgotten,
// which only lets its connections live to the pool's idle age.
class Advertised {
 public:
  static Advertised& Get() { return Lasting<Advertised>(); }

  std::optional<std::chrono::seconds> of(const HttpUrl& url) {
    // Most servers advertise nothing: then no lock is taken.
    if (count_.load(std::memory_order_acquire) == 0) return std::nullopt;
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = timeouts_.find(Origin(url));
    if (found == timeouts_.end()) return std::nullopt;
    return found->second;
  }

  // No timeout is news too: it erases what the origin advertised before, so its connections go
  // back to the other bounds. With an empty table there is nothing to erase, and the lock is
  // skipped.
  void note(const HttpUrl& url, std::optional<std::chrono::seconds> timeout) {
    if (!timeout && count_.load(std::memory_order_acquire) == 0) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (timeout) {
      if (timeouts_.size() >= ConnectionPool::kMaxIdleConnections) {
        timeouts_.erase(timeouts_.begin());
      }
      timeouts_[Origin(url)] = *timeout;
    } else {
      timeouts_.erase(Origin(url));
    }
    count_.store(timeouts_.size(), std::memory_order_release);
  }

  void clear() noexcept {
    std::map<std::string, std::chrono::seconds> released;  // ends unlocked
    const std::lock_guard<std::mutex> lock(mutex_);
    released.swap(timeouts_);
    count_.store(0, std::memory_order_release);
  }

 private:
  static std::string Origin(const HttpUrl& url) {
    return url.scheme + "://" + url.host + ":" + std::to_string(url.port);
  }

  ForkSafeMutex mutex_;
  std::map<std::string, std::chrono::seconds> timeouts_;
  // Follows timeouts_.size(), stored under mutex_ after each change, so that of() and note() can
  // see an empty table without locking.
  std::atomic<std::size_t> count_{0};
};

}  // namespace

long long ConnectionReuse::maxIdleSeconds(const HttpUrl& url, bool idempotent) {
  long long maxIdle = ConnectionPool::maxIdleAge().count();
  if (!idempotent) {
    // Idle time is compared in whole seconds, rounded down, so a bound of 2 s gives 1: a
    // connection idle for 1.9 s passes, one idle for 2.0 s does not.
    maxIdle = std::min(maxIdle, _maxIdleBeforeUnsafeSeconds.load() - 1);
  }
  if (const auto advertised = Advertised::Get().of(url)) {
    // timeout=5 gives 3, which allows reuse until the connection has been idle for 4 s; timeout=1
    // gives -1, so only a new connection will do.
    maxIdle = std::min<long long>(maxIdle, advertised->count() - 2);
  }
  return maxIdle;
}

void ConnectionReuse::noteAdvertised(
    const HttpUrl& url, std::optional<std::chrono::seconds> timeout) {
  Advertised::Get().note(url, timeout);
}

void ConnectionReuse::Release() noexcept { Advertised::Get().clear(); }

void ConnectionReuse::setMaxIdleBeforeUnsafeForTesting(
    std::chrono::seconds bound) noexcept {
  _maxIdleBeforeUnsafeSeconds.store(bound.count());
}

std::optional<std::chrono::seconds> AdvertisedTimeout(
    std::string_view value) noexcept {
  for (;;) {
    const std::size_t comma = value.find(',');
    const std::string_view parameter = TrimmedBlanks(value.substr(0, comma));
    const std::size_t equals = parameter.find('=');
    if (equals != std::string_view::npos &&
        EqualsIgnoringAsciiCase(TrimmedBlanks(parameter.substr(0, equals)),
                                "timeout")) {
      // The first timeout parameter decides: if its value is malformed, later parameters are not
      // tried.
      const std::string_view digits =
          TrimmedBlanks(parameter.substr(equals + 1));
      // Longer than six digits (eleven days) makes no difference to a pool
      // that keeps an idle connection for at most its idle age.
      if (digits.empty() || digits.size() > 6 ||
          digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
      }
      long long seconds = 0;
      for (const char digit : digits) seconds = seconds * 10 + (digit - '0');
      return std::chrono::seconds(seconds);
    }
    if (comma == std::string_view::npos) return std::nullopt;
    value.remove_prefix(comma + 1);
  }
}

}  // namespace varnholt::platform
