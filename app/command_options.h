// The runstring's options: arguments that begin with "--" (and "-h"), taken
// out of the runstring before its parameters are counted and read.
#pragma once

#include "format/text_sink.h"

#include <span>
#include <string>
#include <vector>

namespace zk {

// What the options ask for; a value option that is not given stays nullptr.
struct CommandOptions {
  bool help = false;
  bool version = false;
  const char *sacDirectory = nullptr;  // --sac DIR: also write SAC files into DIR
  const char *sacComponents = nullptr; // --sac-components LETTERS: which components --sac writes
  const char *sectionFile = nullptr;   // --section FILE: also draw a record section into FILE
  // The record section's own options, each only with --section.
  const char *sectionComponents = nullptr; // --section-components LETTERS
  const char *sectionReduce = nullptr;     // --section-reduce V
  const char *sectionScale = nullptr;      // --section-scale MODE
  const char *sectionGain = nullptr;       // --section-gain G
  const char *sectionTime = nullptr;       // --section-time T0:T1
  const char *sectionDistance = nullptr;   // --section-distance X0:X1
  bool sectionFill = false;                // --section-fill
  const char *sectionFilter = nullptr;     // --section-filter KIND:CORNERS
  const char *sectionOrder = nullptr;      // --section-order ORDER
  const char *sectionLines = nullptr;      // --section-lines V[,V...]
};

struct CommandLine {
  CommandOptions options;
  std::vector<const char *> parameters; // the runstring parameters, in order
};

// Splits the runstring (without the program name) into options and
// parameters. An option takes its value as "--opt VALUE" or "--opt=VALUE";
// "--" alone ends the options, so that every later argument is a parameter.
// A repeated option keeps its last value. False with a one-line `failure`
// naming the option for an unknown option, a missing or empty value, or a
// value given to an option that takes none.
bool splitCommandLine(std::span<const char *const> arguments, CommandLine &line,
                      std::string &failure);

// The usage text of --help: the runstring parameters, then every option.
void writeUsage(TextSink &console);

// The one line of --version: program name and version.
void writeVersion(TextSink &console);

} // namespace zk
