#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace certlist {

// The arcs of an OBJECT IDENTIFIER, in order. Up to eight live inside the object: a name
// attribute type has four to seven arcs and certificates carry many of them, so most need no
// allocation of their own, and the object stays at 40 octets.
class Arcs {
 public:
  using value_type = std::uint32_t;
  using const_iterator = const std::uint32_t*;
  using iterator = const_iterator;

  Arcs() = default;
  Arcs(std::initializer_list<std::uint32_t> arcs) { assign(arcs.begin(), arcs.size()); }
  Arcs(const std::vector<std::uint32_t>& arcs) { assign(arcs.data(), arcs.size()); }
  Arcs(const Arcs& other) { assign(other.data(), other.size_); }
  Arcs(Arcs&& other) noexcept { take(other); }
  Arcs& operator=(const Arcs& other) {
    if (this != &other) {
      size_ = 0;
      assign(other.data(), other.size_);
    }
    return *this;
  }
  Arcs& operator=(Arcs&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~Arcs() { release(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::uint32_t* data() const { return onHeap() ? heap_ : inline_; }
  const std::uint32_t* begin() const { return data(); }
  const std::uint32_t* end() const { return data() + size_; }
  std::uint32_t operator[](std::size_t index) const { return data()[index]; }
  std::uint32_t back() const { return data()[size_ - 1]; }

  void reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    auto* larger = new std::uint32_t[capacity];
    std::copy_n(data(), size_, larger);
    release();
    heap_ = larger;
    capacity_ = static_cast<std::uint32_t>(capacity);
  }
  void push_back(std::uint32_t arc) {
    if (size_ == capacity_) reserve(2 * capacity_);
    writable()[size_++] = arc;
  }

  // How many arcs fit without an allocation.
  static constexpr std::uint32_t kInline = 8;

  friend bool operator==(const Arcs& a, const Arcs& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const Arcs& a, const std::vector<std::uint32_t>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  bool onHeap() const { return capacity_ > kInline; }
  std::uint32_t* writable() { return onHeap() ? heap_ : inline_; }

  void assign(const std::uint32_t* arcs, std::size_t count) {
    reserve(count);
    std::copy_n(arcs, count, writable());
    size_ = static_cast<std::uint32_t>(count);
  }
  // Takes other's arcs, leaving it empty; this holds nothing before.
  void take(Arcs& other) {
    size_ = other.size_;
    capacity_ = other.capacity_;
    if (other.onHeap()) {
      heap_ = other.heap_;
    } else {
      // All eight: a copy of fixed size is two vector moves, no call.
      std::copy_n(other.inline_, kInline, inline_);
    }
    other.size_ = 0;
    other.capacity_ = kInline;
  }
  void release() {
    if (onHeap()) delete[] heap_;
    capacity_ = kInline;
  }

  // An OID content of at most 2^32 - 1 octets holds fewer arcs than that.
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = kInline;
  union {
    std::uint32_t inline_[kInline] = {};
    std::uint32_t* heap_;
  };
};

// An OBJECT IDENTIFIER as its arcs: at least two, each at most 268,435,455 (four base-128
// octets), as the reader's object identifier rules guarantee.
struct ObjectIdentifier {
  Arcs arcs;

  friend bool operator==(const ObjectIdentifier&, const ObjectIdentifier&) = default;
};

}  // namespace certlist
