#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "basics/result.h"
#include "gathering/certificate_sink.h"
#include "platform/replacing_file.h"
#include "platform/sequential_file.h"

namespace certlist {

// Where a gather writes: FILE, through a file beside it that takes FILE's name only once it is
// complete; or, written as the certificates come, standard output ("-") or a FILE that is no
// regular file (a device, a FIFO). Octets are collected in a buffer of fixed size and written
// in large pieces.
class GatherOutput final : public CertificateSink {
 public:
  // Creates FILE's companion beside it, "FILE.XXXXXXXX.partial" (XXXXXXXX random), registered
  // for removal on an interrupt and given the permission bits of the regular file it replaces;
  // FILE's symbolic links are followed first, and the companion stands beside the file they end
  // in. Opens a FILE that is no regular file, or takes standard output for "-". Fails with
  // "create PATH: REASON" or "open PATH: REASON".
  [[nodiscard]] static Result<GatherOutput> open(const std::string& file);

  GatherOutput(GatherOutput&& other) noexcept;
  GatherOutput& operator=(GatherOutput&&) = delete;
  // Discards an output neither committed nor discarded.
  ~GatherOutput();

  [[nodiscard]] Check append(Bytes octets) override;

  // Writes what is left; for a companion, flushes it to the storage device, closes it and gives
  // it FILE's name, replacing the file there. Fails with "write PATH: REASON", "sync PATH: REASON",
  // "close PATH: REASON" or "rename PATH to FILE: REASON", and the companion removed.
  [[nodiscard]] Check commit();

  // Closes and removes the companion: FILE stays as it was.
  void discard();

 private:
  explicit GatherOutput(SequentialOutput into);
  explicit GatherOutput(ReplacingFile replacing);
  [[nodiscard]] Check write(Bytes octets);
  [[nodiscard]] Check flush();

  // One of the two: FILE written as it is (standard output, a device, a FIFO), or replaced.
  std::optional<SequentialOutput> into_;
  std::optional<ReplacingFile> replacing_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t buffered_ = 0;
};

}  // namespace certlist
