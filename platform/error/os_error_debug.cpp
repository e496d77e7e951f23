/*
 * Formats an errno as a debug record holding the code, a kind name and the system's message.
 * io_kind_name maps error numbers onto kind names: several numbers can share one kind, and any
 * number it does not list falls to Uncategorized. os_error_debug pairs that name with strerror_r's
 * text, quoted by debug_quote.
 */
#include "platform/error/os_error_debug.hpp"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "platform/text/debug_quote.hpp"

namespace platform {

namespace {

// The kind names of I/O errors, grouped the way callers usually react to them.
const char* io_kind_name(int errnum) {
  // EACCES and EPERM both give PermissionDenied; EAGAIN, which Linux also uses for EWOULDBLOCK,
  // gives WouldBlock. Any number not listed here, 0 included, gives Uncategorized.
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
  // The message is read through the returned pointer, not through buffer, since that pointer may
  // lead to a string outside buffer.
  const char* text = strerror_r(errnum, buffer, sizeof buffer);
  // The braces are doubled so that fmt prints them instead of reading them as fields.
  return fmt::format("Os {{ code: {}, kind: {}, message: {} }}", errnum, io_kind_name(errnum),
                     debug_quote(text));
}

}  // namespace platform
