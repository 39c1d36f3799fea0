#pragma once

// A FIFO fed by another process, for reads that must go on until the writer closes its end.

#include <sys/types.h>

#include <filesystem>

#include "support/der_builder.h"

namespace certlist::testing {

// Makes a FIFO at path and starts a child process that opens it for writing (which waits for a
// reader), writes content in small pieces so that a reader sees it arrive in parts, and closes
// it.
class FifoFeeder {
 public:
  FifoFeeder(std::filesystem::path path, const Octets& content);
  ~FifoFeeder();
  FifoFeeder(const FifoFeeder&) = delete;
  FifoFeeder& operator=(const FifoFeeder&) = delete;

  // Call once the reader is done. Whether the writer got all of content into the FIFO; a writer
  // still waiting for a reader, or blocked on one that left early, is made to give up first.
  bool wroteEverything();

 private:
  std::filesystem::path path_;
  pid_t writer_ = -1;
};

}  // namespace certlist::testing
