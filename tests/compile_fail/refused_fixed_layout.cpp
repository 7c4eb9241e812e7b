// Must not compile: a fixed layout that the parser refuses stops the build,
// even where its value is taken at run time.
#include "format/layout.h"

zk::Layout refusedLayout() {
  return zk::fixedLayout("(i5,)");
}
