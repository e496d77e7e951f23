/*
 * Builds the bigWig writer's error values and their debug texts. io_error_debug picks the text of
 * an I/O error by what the Error holds: an OS code first, then a chain of causes, then the two
 * known read-error messages, and anything else as a custom error. WriteError::io stores that text
 * when the error is made, so debug() needs no Error.
 */
#include "platform/bigwig/write_error.hpp"

#include <fmt/format.h>

#include "platform/error/os_error_debug.hpp"
#include "platform/fs/file_io.hpp"
#include "platform/fs/line_reader.hpp"
#include "platform/text/debug_quote.hpp"

namespace platform::bigwig {

std::string io_error_debug(const Error& error) {
  if (error.os_code() != 0) return os_error_debug(error.os_code());
  if (!error.causes().empty()) {
    // What was being done, then why it failed, on one line.
    std::string chain = error.message();
    for (const std::string& cause : error.causes()) chain += ": " + cause;
    return fmt::format("Custom {{ kind: Other, error: {} }}", debug_quote(chain));
  }
  // Compared by exact message text. An end-of-file error that carries causes is therefore already
  // shown as Custom above.
  if (error.message() == kUnexpectedEof) {
    return fmt::format("Error {{ kind: UnexpectedEof, message: {} }}", debug_quote(kUnexpectedEof));
  }
  if (error.message() == kInvalidUtf8) {
    return fmt::format("Error {{ kind: InvalidData, message: {} }}", debug_quote(kInvalidUtf8));
  }
  return fmt::format("Custom {{ kind: Other, error: {} }}", debug_quote(error.message()));
}

WriteError WriteError::invalid_input(std::string message) {
  return WriteError(Kind::InvalidInput, std::move(message), {});
}

WriteError WriteError::invalid_chromosome(std::string message) {
  return WriteError(Kind::InvalidChromosome, std::move(message), {});
}

WriteError WriteError::io(const Error& error) {
  return WriteError(Kind::Io, error.message(), io_error_debug(error));
}

std::string WriteError::debug() const {
  switch (kind_) {
    case Kind::InvalidInput:
      return "InvalidInput(" + debug_quote(message_) + ")";
    case Kind::InvalidChromosome:
      return "InvalidChromosome(" + debug_quote(message_) + ")";
    case Kind::Io:
      return "IoError(" + io_debug_ + ")";
  }
  // Reached only for a kind_ outside the three enumerators.
  return {};
}

}  // namespace platform::bigwig
