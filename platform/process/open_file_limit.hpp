// The number of files the process may hold open at once.
#pragma once

namespace platform {

// Raises the soft limit on open files to the hard limit. Every worker thread holds its own readers
// of the input files, so the descriptors in use grow with the thread count; with the common soft
// limit of 1024 a run at many threads would fail where the same run at one thread succeeds.
// Calling it first thing in main keeps every later open within the same, highest, limit. When the
// limit cannot be raised the run goes on within the old one, and an open beyond it fails with the
// operating system's own error where it happens.
void raise_open_file_limit();

}  // namespace platform
