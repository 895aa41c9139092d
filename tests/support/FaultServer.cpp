/*
 * Plays scripted replies over raw sockets, with one worker thread per connection. A worker gathers
 * bytes until a head is complete, looks up the route, records the request, delivers the reply and
 * follows the scripted ending, looping only when the connection is kept alive. Routes, recorded
 * requests and counters are shared under mutex_, while changed_ serves both the tests' await calls
 * and the workers' own pauses. Every way out of the loop goes through finish(), which gives the
 * connection back and counts it.
 */
#include "FaultServer.h"

#include <sys/socket.h>

#include "WireRequest.h"

namespace varnholt_test {
namespace {

const std::string _headEnd = "\r\n\r\n";
const std::chrono::seconds _oneSecond(1);
// Ample for a client on loopback to read a reply, even under a sanitizer.
const std::chrono::milliseconds _idleMoment(200);

const FaultReply _notFound = {
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
    FaultReply::Trigger::request, FaultReply::Pace::whole,
    FaultReply::Ending::close};

// The request target named on the request line at the start of `head`.
std::string TargetOf(const std::string& head) {
  std::size_t lineEnd = head.find("\r\n");
  std::string line = head.substr(0, lineEnd);
  std::size_t first = line.find(' ');
  std::size_t last = line.rfind(' ');
  // A target needs two separate spaces around it. "GET /a HTTP/1.1" has them at 3 and 6, so 6 - 3
  // - 1 = 2 characters are taken, "/a".
  if (first == std::string::npos || first == last) {
    return "";
  }
  return line.substr(first + 1, last - first - 1);
}

}  // namespace

FaultReply KeptAliveReply(FaultReply::Pace pace) {
  return {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nkept",
          FaultReply::Trigger::request, pace, FaultReply::Ending::keepAlive};
}

FaultServer::FaultServer() { start(); }

// Stopping here, not in the base destructor, joins the workers while the routes, changed_ and the
// overrides they use still exist.
FaultServer::~FaultServer() { stop(); }

void FaultServer::wakeWorkers() { changed_.notify_all(); }

void FaultServer::route(const std::string& target, FaultReply reply,
                        std::string unsolicited) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[target] = {std::move(reply), std::move(unsolicited)};
}

std::vector<std::string> FaultServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::size_t FaultServer::closedConnections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

bool FaultServer::awaitRequests(std::size_t count,
                                std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit,
                           [&] { return requests_.size() >= count; });
}

bool FaultServer::awaitUnsolicited(std::size_t count,
                                   std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit,
                           [&] { return unsolicitedSent_ >= count; });
}

bool FaultServer::awaitClosedConnections(std::size_t count,
                                         std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return closed_ >= count; });
}

void FaultServer::serveConnection(int connection) {
  std::string pending;
  for (;;) {
    std::size_t headEnd = std::string::npos;
    // An earlier read may have brought in the next request already, so pending is searched before
    // more is read.
    while ((headEnd = pending.find(_headEnd)) == std::string::npos) {
      if (!ReceiveMore(connection, pending)) {
        finish(connection, false);
        return;
      }
    }
    FaultReply reply = _notFound;
    std::string unsolicited;
    {
      // The route is copied out, so the lock is not held while sending and a later route() call
      // cannot alter a reply under way.
      std::lock_guard<std::mutex> lock(mutex_);
      auto found = routes_.find(TargetOf(pending));
      if (found != routes_.end()) {
        reply = found->second.reply;
        unsolicited = found->second.unsolicited;
      }
    }
    std::size_t length = headEnd + _headEnd.size();
    if (reply.trigger == FaultReply::Trigger::request) {
      // A length of 0 means that the body is still incomplete.
      while ((length = CompleteRequestLength(pending)) == 0) {
        if (!ReceiveMore(connection, pending)) {
          finish(connection, false);
          return;
        }
      }
    }
    {
      // Recording comes before the reply, so a client that has its reply can count on finding the
      // request in requests().
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(pending.substr(0, length));
    }
    changed_.notify_all();
    pending.erase(0, length);
    if (!deliver(connection, reply)) {
      finish(connection, false);
      return;
    }
    switch (reply.ending) {
      case FaultReply::Ending::keepAlive:
        if (!unsolicited.empty()) {
          if (!wait(_idleMoment) || !SendAll(connection, unsolicited)) {
            finish(connection, false);
            return;
          }
          {
            std::lock_guard<std::mutex> lock(mutex_);
            ++unsolicitedSent_;
          }
          changed_.notify_all();
        }
        continue;
      case FaultReply::Ending::close:
        finish(connection, false);
        return;
      case FaultReply::Ending::reset:
        finish(connection, true);
        return;
      case FaultReply::Ending::silence:
        holdSilently(connection);
        finish(connection, false);
        return;
    }
  }
}

bool FaultServer::deliver(int connection, const FaultReply& reply) {
  if (reply.pace == FaultReply::Pace::whole) {
    return SendAll(connection, reply.bytes);
  }
  if (reply.pace == FaultReply::Pace::oneSecondLate) {
    return wait(_oneSecond) && SendAll(connection, reply.bytes);
  }
  // The pause follows the last byte too, so a reply of five bytes takes about five seconds before
  // its ending begins.
  for (char byte : reply.bytes) {
    if (!SendAll(connection, std::string(1, byte)) || !wait(_oneSecond)) {
      return false;
    }
  }
  return true;
}

bool FaultServer::wait(std::chrono::milliseconds pause) {
  std::unique_lock<std::mutex> lock(mutex_);
  // wait_for returns the predicate's value, hence the negation. Other notifications on changed_
  // wake this wait but do not shorten it, as stopping_ is still false.
  return !changed_.wait_for(lock, pause, [&] { return stopping_; });
}

void FaultServer::holdSilently(int connection) {
  // Reads and drops whatever comes until the client closes or the server
  // shuts the connection down.
  std::string ignored;
  while (ReceiveMore(connection, ignored)) {
    ignored.clear();
  }
}

void FaultServer::finish(int connection, bool resetting) {
  if (resetting) {
    // Lingering switched on with a time of zero makes close() send a reset instead of an orderly
    // end, so it has to be set before release() closes the socket.
    linger abort{};
    abort.l_onoff = 1;
    abort.l_linger = 0;
    setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  }
  release(connection);
  {
    // release() takes mutex_ itself, so the count needs a lock of its own. It rises only after the
    // close, which is what awaitClosedConnections() relies on.
    std::lock_guard<std::mutex> lock(mutex_);
    ++closed_;
  }
  changed_.notify_all();
}

}  // namespace varnholt_test
