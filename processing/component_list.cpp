/*
 * Turns a letter's place in kPreparedComponentLetters into a column counted from 1: z, at place 2,
 * gives 3.
 */
#include "processing/component_list.h"

namespace zk {

int componentColumn(char letter) {
  const std::size_t place = kPreparedComponentLetters.find(letter);
  return place == std::string_view::npos ? 0 : static_cast<int>(place) + 1;
}

} // namespace zk
