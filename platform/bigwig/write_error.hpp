// Errors of the bigWig writer: a kind and a message, with a debug text that names both.
#pragma once

#include <expected>
#include <string>

#include "platform/error/error.hpp"

namespace platform::bigwig {

// The debug text of an I/O error value: os_error_debug for an operating-system error; for the
// read errors that have no code, Error { kind: UnexpectedEof, message: "failed to fill whole
// buffer" } and Error { kind: InvalidData, message: "stream did not contain valid UTF-8" };
// anything else as Custom { kind: Other, error: "{message}" }, the message followed by each of
// its causes after ": ".
std::string io_error_debug(const Error& error);

class WriteError {
 public:
  enum class Kind {
    InvalidInput,       // the bedGraph lines break a rule of the input
    InvalidChromosome,  // a line names a chromosome missing from the size map
    Io,                 // reading the lines or writing the file failed
  };

  static WriteError invalid_input(std::string message);
  static WriteError invalid_chromosome(std::string message);
  static WriteError io(const Error& error);

  Kind kind() const { return kind_; }
  // The message alone: the input rule that was broken, or the I/O error's text.
  const std::string& message() const { return message_; }
  // The kind with its payload: InvalidInput("Input bedGraph is empty."),
  // InvalidChromosome("..."), IoError(Os { code: 28, kind: StorageFull, message: "..." }).
  std::string debug() const;

 private:
  WriteError(Kind kind, std::string message, std::string io_debug)
      : kind_(kind), message_(std::move(message)), io_debug_(std::move(io_debug)) {}

  Kind kind_;
  std::string message_;
  std::string io_debug_;
};

template <class T = void>
using WriteResult = std::expected<T, WriteError>;

inline std::unexpected<WriteError> fail_write(WriteError error) {
  return std::unexpected<WriteError>(std::move(error));
}

}  // namespace platform::bigwig
