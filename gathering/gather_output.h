#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "basics/result.h"
#include "gathering/certificate_sink.h"
#include "platform/sequential_file.h"

namespace certlist {

// Where a gather writes: FILE, through a file beside it that takes FILE's name only once it is
// complete, or standard output ("-"), written as the certificates come. Octets are collected
// in a buffer of fixed size and written in large pieces.
class GatherOutput final : public CertificateSink {
 public:
  // Creates FILE's companion beside it, "FILE.XXXXXXXX.partial" (XXXXXXXX random), or takes
  // standard output for "-". Fails with "create PATH: REASON".
  [[nodiscard]] static Result<GatherOutput> open(const std::string& file);

  GatherOutput(GatherOutput&& other) noexcept;
  GatherOutput& operator=(GatherOutput&&) = delete;
  // Discards an output neither committed nor discarded.
  ~GatherOutput();

  [[nodiscard]] Check append(Bytes octets) override;

  // Writes what is left, flushes the file to the storage device, closes it and gives it FILE's
  // name, replacing the file there. Fails with "write PATH: REASON", "sync PATH: REASON",
  // "close PATH: REASON" or "rename PATH to FILE: REASON", and the companion removed.
  [[nodiscard]] Check commit();

  // Closes and removes the companion: FILE stays as it was.
  void discard();

 private:
  GatherOutput(SequentialOutput output, std::string partial, std::string file);
  [[nodiscard]] Check flush();

  std::optional<SequentialOutput> output_;
  std::string partial_;  // empty for standard output
  std::string file_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t buffered_ = 0;
};

}  // namespace certlist
