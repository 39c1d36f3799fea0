#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace certlist {

// The arcs of an OBJECT IDENTIFIER, in order. The first few live inside the object: a name
// attribute type has four to ten arcs, and certificates carry many of them, so most need no
// allocation of their own.
class Arcs {
 public:
  using value_type = std::uint32_t;
  using const_iterator = const std::uint32_t*;
  using iterator = const_iterator;

  Arcs() = default;
  Arcs(std::initializer_list<std::uint32_t> arcs) { assign(arcs.begin(), arcs.size()); }
  Arcs(const std::vector<std::uint32_t>& arcs) { assign(arcs.data(), arcs.size()); }
  Arcs(const Arcs& other) { assign(other.data(), other.size_); }
  Arcs(Arcs&& other) noexcept { *this = std::move(other); }
  Arcs& operator=(const Arcs& other) {
    if (this != &other) {
      size_ = 0;
      assign(other.data(), other.size_);
    }
    return *this;
  }
  Arcs& operator=(Arcs&& other) noexcept {
    if (this != &other) {
      heap_ = std::move(other.heap_);
      capacity_ = other.capacity_;
      size_ = other.size_;
      if (!heap_) std::copy_n(other.inline_, size_, inline_);
      other.capacity_ = kInline;
      other.size_ = 0;
    }
    return *this;
  }
  ~Arcs() = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::uint32_t* data() const { return heap_ ? heap_.get() : inline_; }
  const std::uint32_t* begin() const { return data(); }
  const std::uint32_t* end() const { return data() + size_; }
  std::uint32_t operator[](std::size_t index) const { return data()[index]; }
  std::uint32_t back() const { return data()[size_ - 1]; }

  void reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    auto larger = std::make_unique<std::uint32_t[]>(capacity);
    std::copy_n(data(), size_, larger.get());
    heap_ = std::move(larger);
    capacity_ = capacity;
  }
  void push_back(std::uint32_t arc) {
    if (size_ == capacity_) reserve(2 * capacity_);
    (heap_ ? heap_.get() : inline_)[size_++] = arc;
  }

  friend bool operator==(const Arcs& a, const Arcs& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const Arcs& a, const std::vector<std::uint32_t>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  static constexpr std::size_t kInline = 10;

  void assign(const std::uint32_t* arcs, std::size_t count) {
    reserve(count);
    std::copy_n(arcs, count, heap_ ? heap_.get() : inline_);
    size_ = count;
  }

  std::uint32_t inline_[kInline] = {};
  std::unique_ptr<std::uint32_t[]> heap_;
  std::size_t capacity_ = kInline;
  std::size_t size_ = 0;
};

// An OBJECT IDENTIFIER as its arcs: at least two, each at most 268,435,455 (four base-128
// octets), as the reader's object identifier rules guarantee.
struct ObjectIdentifier {
  Arcs arcs;

  friend bool operator==(const ObjectIdentifier&, const ObjectIdentifier&) = default;
};

}  // namespace certlist
