// Must not compile: a checked layout whose fields do not take its values (an
// integer field given a float) stops the build.
#include "format/record_writer.h"

constexpr auto kRefused = zk::CheckedLayout<float>::parse("(i5)");
