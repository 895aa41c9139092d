// varnholt: one HTTP(S) exchange from the command line through the library.
//
//   varnholt [-X METHOD] [-H 'Name: value']... [-d JSON|@FILE|@-] [-i]
//            [--fail] URL
//
// The response body goes to stdout unchanged (after a line "HTTP CODE" with
// -i), the status code to stderr as a line "status: CODE". The exit statuses
// are listed in kOptions (CommandLine.cpp) and in the man page varnholt.1.

#include <Varnholt.h>

#include <exception>
#include <iostream>
#include <string>
#include <utility>

#include "CommandLine.h"
#include "RequestBody.h"

namespace {

constexpr int kExitResponse = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitLocalInputOutput = 3;
constexpr int kExitHttpError = 22;

bool IsHttpError(int status) { return status >= 400 && status <= 599; }

int Exchange(const varnholt::tool::CommandLine& commandLine,
             const std::string& body) {
  std::pair<int, std::string> reply;
  try {
    reply = Varnholt::doHttpRequestResponse(commandLine.method, commandLine.url,
                                            commandLine.headers, body);
  } catch (const std::exception& failure) {
    std::cerr << failure.what() << '\n';
    return kExitFailure;
  }
  std::cerr << "status: " << reply.first << '\n';
  if (commandLine.includeStatus) std::cout << "HTTP " << reply.first << '\n';
  std::cout << reply.second << std::flush;
  if (!std::cout) {
    std::cerr << "varnholt: could not write the response to stdout\n";
    return kExitLocalInputOutput;
  }
  if (commandLine.failOnHttpError && IsHttpError(reply.first)) {
    std::cerr << "varnholt: the server answered with status " << reply.first
              << '\n';
    return kExitHttpError;
  }
  return kExitResponse;
}

}  // namespace

int main(int argc, char** argv) {
  using varnholt::tool::Action;
  varnholt::tool::CommandLine commandLine;
  try {
    commandLine = varnholt::tool::ParseCommandLine(argc, argv);
  } catch (const varnholt::tool::UsageError& error) {
    std::cerr << "varnholt: " << error.what() << '\n'
              << varnholt::tool::kUsage
              << "(varnholt --help explains the options)\n";
    return kExitUsage;
  }
  switch (commandLine.action) {
    case Action::kShowHelp:
      std::cout << varnholt::tool::kUsage << '\n' << varnholt::tool::kOptions;
      return kExitResponse;
    case Action::kShowVersion:
      std::cout << "varnholt " << VARNHOLT_VERSION << '\n';
      return kExitResponse;
    case Action::kExchange:
      break;
  }
  std::string body;
  try {
    body = varnholt::tool::ReadRequestBody(commandLine.bodySource);
  } catch (const varnholt::tool::BodyReadError& error) {
    std::cerr << "varnholt: " << error.what() << '\n';
    return kExitLocalInputOutput;
  }
  return Exchange(commandLine, body);
}
