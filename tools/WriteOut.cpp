/*
 * Splits a format into pieces of literal text and variables, then joins them once the transfer's
 * facts are known. Parse does all the checking, so an unknown name is reported there and Render
 * has no bad format to handle. The order of the pieces is the order of the output.
 */
#include "WriteOut.h"

#include <cstdio>

namespace varnholt::tool {

WriteOut WriteOut::Parse(const std::string& format) {
  WriteOut writeOut;
  std::string text;
  // Stores the text gathered so far before the variable, which keeps their order: "a%{http_code}b"
  // becomes "a", the status, "b".
  const auto addVariable = [&writeOut, &text](Variable variable) {
    if (!text.empty()) writeOut.pieces_.push_back({text, Variable::kNone});
    text.clear();
    writeOut.pieces_.push_back({std::string(), variable});
  };
  for (std::size_t index = 0; index < format.size(); ++index) {
    const char character = format[index];
    const bool hasNext = index + 1 < format.size();
    // At the end '\0' matches no case below, so a trailing '%' or backslash is copied.
    const char next = hasNext ? format[index + 1] : '\0';
    // Taken before "%{", so "%%{http_code}" gives the literal text "%{http_code}".
    if (character == '%' && next == '%') {
      text += '%';
      ++index;
    } else if (character == '%' && next == '{') {
      const std::size_t end = format.find('}', index + 2);
      if (end == std::string::npos) {
        text += format.substr(index);  // curl copies an unclosed %{ too
        break;
      }
      const std::string name = format.substr(index + 2, end - index - 2);
      if (name == "http_code" || name == "response_code") {
        addVariable(Variable::kStatus);
      } else if (name == "size_download") {
        addVariable(Variable::kSizeDownload);
      } else {
        throw WriteOutError("unknown --write-out variable: %{" + name + "}");
      }
      // Stops on the '}', which the loop's own increment then steps past.
      index = end;
    } else if (character == '\\' &&
               (next == 'n' || next == 'r' || next == 't' || next == '\\')) {
      text += next == 'n'   ? '\n'
              : next == 'r' ? '\r'
              : next == 't' ? '\t'
                            : '\\';
      ++index;
    } else {
      text += character;
    }
  }
  if (!text.empty()) writeOut.pieces_.push_back({text, Variable::kNone});
  return writeOut;
}

std::string WriteOut::Render(const TransferFacts& facts) const {
  std::string rendered;
  for (const Piece& piece : pieces_) {
    switch (piece.variable) {
      case Variable::kNone:
        rendered += piece.text;
        break;
      case Variable::kStatus: {
        // Room for any 32-bit int with its sign; status 0 gives "000".
        char digits[16];
        std::snprintf(digits, sizeof digits, "%03d", facts.status);
        rendered += digits;
        break;
      }
      case Variable::kSizeDownload:
        rendered += std::to_string(facts.bodyBytesWritten);
        break;
    }
  }
  return rendered;
}

}  // namespace varnholt::tool
