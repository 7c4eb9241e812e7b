// Where each of the record section's pixel columns starts in a component's
// samples: column c of `count` over `size` samples at c · size / count
// rounded down, so that the runs cover each sample once and differ in length
// by one at most. Kept as a quotient and a remainder instead of a division a
// column; the kernels and the section's scratch file step through them alike.
#pragma once

#include <cstddef>

namespace zk {

class RunStarts {
public:
  RunStarts(std::size_t size, std::size_t count)
      : count_(count), step_(count > 0 ? size / count : 0), extra_(count > 0 ? size % count : 0) {}
  // Moves to the next run and gives its length; `start()` is then where it begins.
  std::size_t next() {
    start_ += length_;
    remainder_ += extra_;
    const bool carry = remainder_ >= count_;
    remainder_ -= carry ? count_ : 0;
    length_ = step_ + carry;
    return length_;
  }
  std::size_t start() const { return start_; }

private:
  std::size_t count_;
  std::size_t step_;
  std::size_t extra_;
  std::size_t start_ = 0;
  std::size_t length_ = 0;
  std::size_t remainder_ = 0;
};

} // namespace zk
