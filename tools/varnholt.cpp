// varnholt: one HTTP(S) exchange from the command line through the library,
// with curl's everyday options (CommandLine.h; the man page varnholt.1).
//
// The response body goes to stdout or the -o file (after a line "HTTP CODE"
// with -i), the status code to stderr as a line "status: CODE" (not with
// -s), the -w text to stdout at the end. The exit statuses are listed in
// --help (CommandLine.cpp) and in the man page.

#include <Varnholt.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <utility>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "CallEnvironment.h"
#include "CommandLine.h"
#include "LoadedLibraries.h"
#include "RequestBody.h"

namespace {

using varnholt::tool::CommandLine;

constexpr int kExitResponse = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitBodyUnreadable = 3;
constexpr int kExitHttpError = 22;
constexpr int kExitWriteError = 23;

// A failure text for stderr: written unless -s without -S.
void Report(const CommandLine& commandLine, const std::string& text) {
  if (commandLine.silent && !commandLine.showError) return;
  std::cerr << text << '\n';
}

// stdout, or the -o file, opened on the first write (so that no file is
// made when nothing is written to it). Every write is flushed at once, so
// that a closed pipe or a full disk is seen where it happens.
class Output {
 public:
  explicit Output(std::string path) : path_(std::move(path)) {}
  ~Output() {
    if (file_ != nullptr && file_ != stdout) std::fclose(file_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // False when it could not be written; error() then says why.
  bool write(const std::string& text) {
    if (file_ == nullptr && !open()) return false;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() ||
        std::fflush(file_) != 0) {
      return fail();
    }
    return true;
  }

  // Closes the file; false when that fails (the last data not written).
  bool close() {
    if (file_ == nullptr || file_ == stdout) return true;
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) return fail();
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  bool open() {
    if (path_ == "-") {
      file_ = stdout;
      return true;
    }
    file_ = std::fopen(path_.c_str(), "wb");
    return file_ != nullptr || fail();
  }

  bool fail() {
    const int error = errno;
    error_ = "varnholt: cannot write " +
             (path_ == "-" ? std::string("to stdout") : path_) + ": " +
             std::strerror(error);
    return false;
  }

  std::string path_;
  std::FILE* file_ = nullptr;
  std::string error_;
};

// Writes the -w text, if any, to stdout. False when that fails.
bool WriteOut(const CommandLine& commandLine,
              const varnholt::tool::TransferFacts& facts) {
  if (!commandLine.writeOut) return true;
  Output standardOutput("-");
  if (standardOutput.write(commandLine.writeOut->Render(facts))) return true;
  Report(commandLine, standardOutput.error());
  return false;
}

int Exchange(const CommandLine& commandLine, const std::string& body) {
  varnholt::tool::TransferFacts facts;
  std::pair<int, std::string> reply;
  try {
    reply = Varnholt::doHttpRequestResponse(commandLine.method, commandLine.url,
                                            commandLine.headers, body);
  } catch (const std::exception& failure) {
    Report(commandLine, failure.what());
    WriteOut(commandLine, facts);
    return kExitFailure;
  }
  facts.status = reply.first;
  if (!commandLine.silent) std::cerr << "status: " << reply.first << '\n';
  const bool httpError =
      commandLine.failMode != varnholt::tool::FailMode::kNever &&
      reply.first >= 400;
  if (!httpError ||
      commandLine.failMode == varnholt::tool::FailMode::kWithBody) {
    Output output(commandLine.outputPath);
    std::string text;
    if (commandLine.includeStatus) {
      text = "HTTP " + std::to_string(reply.first) + '\n';
    }
    text += reply.second;
    if (!output.write(text) || !output.close()) {
      Report(commandLine, output.error());
      return kExitWriteError;
    }
    facts.bodyBytesWritten = reply.second.size();
  }
  if (!WriteOut(commandLine, facts)) return kExitWriteError;
  if (httpError) {
    Report(commandLine, "varnholt: the server answered with status " +
                            std::to_string(reply.first));
    return kExitHttpError;
  }
  return kExitResponse;
}

// Writes the --help or --version text to stdout.
int Show(const std::string& text) {
  Output standardOutput("-");
  if (standardOutput.write(text)) return kExitResponse;
  std::cerr << standardOutput.error() << '\n';
  return kExitWriteError;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(SIGPIPE)
  // A closed output pipe is a write error (exit 23), not the end of the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
#endif
#if defined(_WIN32)
  // The body as the library hands it over, without CR LF for LF.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  using varnholt::tool::Action;
  CommandLine commandLine;
  try {
    commandLine = varnholt::tool::ParseCommandLine(argc, argv);
  } catch (const varnholt::tool::UsageError& error) {
    std::cerr << "varnholt: " << error.what() << '\n';
    std::cerr << varnholt::tool::kUsage
              << "(varnholt --help explains the options)\n";
    return kExitUsage;
  }
  switch (commandLine.action) {
    case Action::kShowHelp:
      return Show(std::string(varnholt::tool::kUsage) + '\n' +
                  varnholt::tool::OptionsHelp());
    case Action::kShowVersion:
      return Show(std::string("varnholt ") + VARNHOLT_VERSION + '\n' +
                  varnholt::tool::LoadedLibraries());
    case Action::kExchange:
      break;
  }
  std::string body;
  try {
    body = commandLine.bodyVerbatim
               ? commandLine.bodySource
               : varnholt::tool::ReadRequestBody(commandLine.bodySource);
  } catch (const varnholt::tool::BodyReadError& error) {
    Report(commandLine, std::string("varnholt: ") + error.what());
    return kExitBodyUnreadable;
  }
  try {
    varnholt::tool::ApplyCallEnvironment(commandLine);
  } catch (const varnholt::tool::EnvironmentError& error) {
    Report(commandLine, std::string("varnholt: ") + error.what());
    return kExitFailure;
  }
  return Exchange(commandLine, body);
}
