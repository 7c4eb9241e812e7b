/*
 * Readies the console before anything else, then runs the conversion and returns its status.
 */
#include "app/console.h"
#include "app/run.h"

#include <cstddef>

int main(int argc, char **argv) {
  zk::ConsoleSetup console;
  if (!zk::prepareConsole(console))
    return 1;
  // With argc 0 the count is 0, not a wrapped huge number.
  return zk::runConversion({argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)}, console);
}
