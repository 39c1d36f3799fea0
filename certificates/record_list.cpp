/*
 * Manages the bulk memory behind RecordList: blocks come from allocateBulk and go back through
 * releaseBulk with the same size. Moves hand over the block pointers, leaving the source empty and
 * the records in place.
 */
#include "certificates/record_list.h"

#include <utility>

#include "platform/bulk_memory.h"

namespace certlist {

namespace {
constexpr std::size_t kBlockSize = RecordList::kBlockRecords * sizeof(CertificateRecord);
}  // namespace

RecordList::RecordList(RecordList&& other) noexcept
    : blocks_(std::move(other.blocks_)), size_(std::exchange(other.size_, 0)) {
  other.blocks_.clear();
}

RecordList& RecordList::operator=(RecordList&& other) noexcept {
  if (this != &other) {
    release();
    blocks_ = std::move(other.blocks_);
    size_ = std::exchange(other.size_, 0);
    other.blocks_.clear();
  }
  return *this;
}

RecordList::~RecordList() {
  release();
}

void RecordList::addBlock() {
  // Making room first means push_back cannot throw after the block is allocated, which would leak
  // it.
  blocks_.reserve(blocks_.size() + 1);
  // CertificateRecord holds views only: its octets need no constructor to be assigned.
  blocks_.push_back(static_cast<CertificateRecord*>(allocateBulk(kBlockSize)));
}

void RecordList::release() noexcept {
  for (CertificateRecord* block : blocks_) releaseBulk(block, kBlockSize);
  blocks_.clear();
  size_ = 0;
}

}  // namespace certlist
