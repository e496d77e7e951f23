#include "platform/bigwig/write_error.hpp"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "platform/fs/file_io.hpp"
#include "platform/fs/line_reader.hpp"
#include "platform/text/debug_quote.hpp"

namespace platform::bigwig {

namespace {

// The kind names of I/O errors, grouped the way callers usually react to them.
const char* io_kind_name(int errnum) {
  switch (errnum) {
    case E2BIG:
      return "ArgumentListTooLong";
    case EADDRINUSE:
      return "AddrInUse";
    case EADDRNOTAVAIL:
      return "AddrNotAvailable";
    case EBUSY:
      return "ResourceBusy";
    case ECONNABORTED:
      return "ConnectionAborted";
    case ECONNREFUSED:
      return "ConnectionRefused";
    case ECONNRESET:
      return "ConnectionReset";
    case EDEADLK:
      return "Deadlock";
    case EDQUOT:
      return "FilesystemQuotaExceeded";
    case EEXIST:
      return "AlreadyExists";
    case EFBIG:
      return "FileTooLarge";
    case EHOSTUNREACH:
      return "HostUnreachable";
    case EINTR:
      return "Interrupted";
    case EINVAL:
      return "InvalidInput";
    case EISDIR:
      return "IsADirectory";
    case ELOOP:
      return "FilesystemLoop";
    case ENOENT:
      return "NotFound";
    case ENOMEM:
      return "OutOfMemory";
    case ENOSPC:
      return "StorageFull";
    case ENOSYS:
      return "Unsupported";
    case EMLINK:
      return "TooManyLinks";
    case ENAMETOOLONG:
      return "InvalidFilename";
    case ENETDOWN:
      return "NetworkDown";
    case ENETUNREACH:
      return "NetworkUnreachable";
    case ENOTCONN:
      return "NotConnected";
    case ENOTDIR:
      return "NotADirectory";
    case ENOTEMPTY:
      return "DirectoryNotEmpty";
    case EPIPE:
      return "BrokenPipe";
    case EROFS:
      return "ReadOnlyFilesystem";
    case ESPIPE:
      return "NotSeekable";
    case ESTALE:
      return "StaleNetworkFileHandle";
    case ETIMEDOUT:
      return "TimedOut";
    case ETXTBSY:
      return "ExecutableFileBusy";
    case EXDEV:
      return "CrossesDevices";
    case EINPROGRESS:
      return "InProgress";
    case EACCES:
    case EPERM:
      return "PermissionDenied";
    case EAGAIN:
      return "WouldBlock";
    default:
      return "Uncategorized";
  }
}

}  // namespace

std::string os_error_debug(int errnum) {
  char buffer[256];
  const char* text = strerror_r(errnum, buffer, sizeof buffer);
  return fmt::format("Os {{ code: {}, kind: {}, message: {} }}", errnum, io_kind_name(errnum),
                     debug_quote(text));
}

std::string io_error_debug(const Error& error) {
  if (error.os_code() != 0) return os_error_debug(error.os_code());
  if (!error.causes().empty()) {
    // What was being done, then why it failed, on one line.
    std::string chain = error.message();
    for (const std::string& cause : error.causes()) chain += ": " + cause;
    return fmt::format("Custom {{ kind: Other, error: {} }}", debug_quote(chain));
  }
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
  return {};
}

}  // namespace platform::bigwig
