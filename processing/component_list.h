// The components a run can prepare, by letter: east, north and vertical (the
// trace files' three, columns 1–3 after rotation) and radial and transverse
// (the source–receiver frame, kept in columns 4 and 5).
#pragma once

#include <array>
#include <string_view>

namespace zk {

inline constexpr std::string_view kPreparedComponentLetters = "enzrt";

// The column of SampleMatrix that holds component `letter` once the trace is
// combined and rotated: e 1, n 2, z 3, r 4, t 5; 0 for any other letter.
int componentColumn(char letter);

// Components in the order given, each at most once.
struct ComponentList {
  std::array<char, kPreparedComponentLetters.size()> letters{};
  int count = 0;

  std::string_view text() const { return {letters.data(), static_cast<std::size_t>(count)}; }
  bool holds(char letter) const { return text().find(letter) != std::string_view::npos; }
};

// The trace files' components, east, north, vertical.
inline constexpr ComponentList kWrittenComponents{{'e', 'n', 'z'}, 3};

} // namespace zk
