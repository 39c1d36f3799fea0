#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

#include "certificates/certificate_record.h"

namespace certlist {

// The records of a whole input in file order. They lie in blocks of bulk memory that never
// move: the list grows a block at a time, so it needs neither a count of the certificates
// beforehand (a pass over the whole input that waits on memory at every certificate) nor a copy
// of the records as it grows, and it holds at most one block more than it uses.
class RecordList {
 public:
  // Records per block: 2 MiB of them.
  static constexpr std::size_t kBlockRecords = (std::size_t{2} << 20) / sizeof(CertificateRecord);

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = CertificateRecord;
    using difference_type = std::ptrdiff_t;
    using pointer = const CertificateRecord*;
    using reference = const CertificateRecord&;

    const_iterator() = default;
    const CertificateRecord& operator*() const { return (*list_)[index_]; }
    const CertificateRecord* operator->() const { return &(*list_)[index_]; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++index_;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.index_ == b.index_;
    }

   private:
    friend class RecordList;
    const_iterator(const RecordList* list, std::size_t index) : list_(list), index_(index) {}

    const RecordList* list_ = nullptr;
    std::size_t index_ = 0;
  };

  RecordList() = default;
  RecordList(RecordList&& other) noexcept;
  RecordList& operator=(RecordList&& other) noexcept;
  RecordList(const RecordList&) = delete;
  RecordList& operator=(const RecordList&) = delete;
  ~RecordList();

  // Appends a record; throws std::bad_alloc when no block can be had.
  void push_back(const CertificateRecord& record) {
    if (size_ % kBlockRecords == 0) addBlock();
    blocks_.back()[size_ % kBlockRecords] = record;
    ++size_;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const CertificateRecord& operator[](std::size_t index) const {
    return blocks_[index / kBlockRecords][index % kBlockRecords];
  }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

 private:
  void addBlock();
  void release() noexcept;

  std::vector<CertificateRecord*> blocks_;
  std::size_t size_ = 0;
};

}  // namespace certlist
