#include "http/RequestExecution.h"

#include <exception>
#include <optional>

#include "http/FailureReport.h"
#include "http/HeaderEncoding.h"
#include "http/TextConversion.h"
#include "platform/CallTrace.h"
#include "platform/HttpClient.h"
#include "platform/HttpMethod.h"
#include "platform/PlatformException.h"

namespace varnholt::http {
namespace {

constexpr char kRequestFailurePrefix[] = "Http Request: ";

// Narrow text of a platform message for a failure text. Where the message
// cannot be converted to the thread's encoding, its ASCII characters are
// kept and every other character becomes "?".
std::string NarrowMessage(const platform::UnicodeString& message,
                          const NarrowText& narrow) {
  try {
    return narrow.write(message);
  } catch (const platform::PlatformException&) {
    std::string ascii;
    for (const char c : message.utf8()) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80) {
        ascii.push_back(c);
      } else if (byte >= 0xC0) {  // the first byte of a non-ASCII character
        ascii.push_back('?');
      }
    }
    return ascii;
  }
}

// The failure text of a platform exception: the message of its innermost
// cause behind the prefix.
std::string PlatformFailureText(const platform::PlatformException& caught,
                                const NarrowText& narrow) {
  const platform::PlatformException* cause = &caught;
  while (cause->innerException() != nullptr) cause = cause->innerException();
  return kRequestFailurePrefix + NarrowMessage(cause->message(), narrow);
}

platform::HttpResponse Send(platform::HttpClient& client,
                            const std::string& method,
                            const platform::UnicodeString& url,
                            const std::string& body, const NarrowText& narrow) {
  const std::optional<platform::HttpMethod> known =
      platform::MethodNamed(method);
  if (!known) {
    throw FailureReport(std::string(kRequestFailurePrefix) + "unknown method");
  }
  // The body of a method that sends none is not even read.
  if (!platform::SendsContent(*known)) return client.send(*known, url, nullptr);
  const platform::UnicodeText content = narrow.readBorrowing(body);
  return client.send(*known, url, &content);
}

}  // namespace

std::pair<int, std::string> ExecuteRequest(
    const std::string& method, const std::string& url,
    const std::map<std::string, std::string>& headers,
    const std::string& body) {
  // The encodings of the whole call, failure texts included.
  const NarrowText narrow;
  std::optional<platform::CallTrace> trace = platform::CallTrace::Requested();
  try {
    // libcurl keeps no process-wide set of TLS versions: every connection
    // the client opens allows TLS 1.2 (and newer) by its own minimum.
    platform::HttpClient client;
    if (trace) client.traceTo(*trace);
    const platform::UnicodeString target = narrow.read(url);
    for (const auto& [name, value] : headers) {
      client.addHeader(narrow.read(name), narrow.read(Encode(value)));
    }
    platform::HttpResponse response =
        Send(client, method, target, body, narrow);
    const int status = response.statusCode();
    std::pair<int, std::string> result{
        status, narrow.write(std::move(response).readAsString())};
    if (trace) trace->returned(result.first, result.second.size());
    return result;
  } catch (const std::exception& failure) {
    // The library's own failure reports, and standard exceptions of its own
    // code (std::bad_alloc, say), reach the caller unchanged.
    if (trace) trace->failed(failure.what());
    throw;
  } catch (const platform::PlatformException& failure) {
    const FailureReport report(PlatformFailureText(failure, narrow));
    if (trace) trace->failed(report.what());
    throw report;
  } catch (...) {
    const FailureReport report(std::string(kRequestFailurePrefix) +
                               "unknown exception");
    if (trace) trace->failed(report.what());
    throw report;
  }
}

}  // namespace varnholt::http
