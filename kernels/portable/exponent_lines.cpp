#include "kernels/portable/portable_kernels.h"

#include "format/number_fields.h"
#include "format/usual_exponent_lines.h"

#include <algorithm>

namespace zk::portable {

// Field by field, each line's end after its (up to five) fields.
void writeExponentLines(std::span<const float> values, char *text) {
  for (std::size_t first = 0; first < values.size(); first += kUsualFieldsPerLine) {
    const std::size_t count = std::min(kUsualFieldsPerLine, values.size() - first);
    writeUsualExponentFields(values.subspan(first, count), text);
    text += count * kUsualFieldWidth;
    *text++ = '\n';
  }
}

} // namespace zk::portable
