// The runstring's options: how they are split from the runstring parameters,
// and what --help, --version and options among the parameters do to a run.

#include "app/command_options.h"
#include "support/listing_text.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zk {
namespace {

// ---------------------------------------------------------------------------
// Splitting the runstring

struct SplitCase {
  // The words of the runstring without a program name in front.
  std::vector<const char *> arguments;
  std::string failure; // "" when the runstring splits
  // The defaults from here on describe a runstring without options, so a case names just what
  // differs, in field order.
  std::vector<std::string> parameters = {};
  std::string sacDirectory = ""; // "" when --sac is not given
  bool help = false;
  bool version = false;
  std::string sectionFile = ""; // "" when --section is not given
};

// Each case is split on its own. A refused runstring is checked for its message alone, an accepted
// one for its parameters and for the options read here.
TEST(CommandOptions, SplitsOptionsFromParameters) {
  // Names must match in full and in case, so "--sa" and "--SAC" are unknown. The message quotes
  // the name up to "=" and spells out a control byte as the four characters \x1b. A value in the
  // next word may not be another option such as "--version" or "-h", yet the same text is accepted
  // after "=".
  const SplitCase cases[] = {
      {{}, ""},
      {{"100", "500"}, "", {"100", "500"}},
      {{"--sac", "sac", "100", "500"}, "", {"100", "500"}, "sac"},
      {{"100", "--sac", "out", "500"}, "", {"100", "500"}, "out"},
      {{"100", "500", "--sac=out"}, "", {"100", "500"}, "out"},
      {{"--sac", "a", "--sac=b"}, "", {}, "b"},         // the last one wins
      {{"--sac=--odd", "7"}, "", {"7"}, "--odd"},       // after "=", anything is the value
      {{"--sac=a=b"}, "", {}, "a=b"},                   // only the first "=" separates
      {{"--", "--sac", "x"}, "", {"--sac", "x"}},       // "--" ends the options
      {{"5", "--", "--", "-h"}, "", {"5", "--", "-h"}}, // ... once
      {{"-5", "-h", "-x", "-"}, "", {"-5", "-x", "-"}, "", true}, // one dash: a parameter, but -h
      {{"--version", "1", "--help"}, "", {"1"}, "", true, true},
      {{"--sca", "sac"}, R"(unknown option "--sca"; --help lists the options)"},
      {{"1", "--bogus=3"}, R"(unknown option "--bogus"; --help lists the options)"},
      {{"---"}, R"(unknown option "---"; --help lists the options)"},
      {{"--\x1b[31m"}, R"(unknown option "--\x1b[31m"; --help lists the options)"},
      {{"--SAC", "sac"}, R"(unknown option "--SAC"; --help lists the options)"},
      {{"--sa", "sac"}, R"(unknown option "--sa"; --help lists the options)"},
      {{"0", "--sac"}, "option --sac needs a value: --sac DIR"},
      {{"--sac="}, "option --sac needs a value: --sac DIR"},
      {{"--sac", ""}, "option --sac needs a value: --sac DIR"},
      {{"--sac", "--version"}, "option --sac needs a value: --sac DIR"},
      {{"--sac", "-h"}, "option --sac needs a value: --sac DIR"},
      {{"--section", "s.svg", "1"}, "", {"1"}, "", false, false, "s.svg"},
      {{"2", "--section=a b.svg", "--sac", "d"}, "", {"2"}, "d", false, false, "a b.svg"},
      {{"0", "--section"}, "option --section needs a value: --section FILE"},
      {{"--version=2"}, "option --version takes no value"},
      {{"--help="}, "option --help takes no value"},
  };
  for (const SplitCase &c : cases) {
    std::string shown;
    for (const char *argument : c.arguments)
      shown += std::string(" ") + argument;
    SCOPED_TRACE("runstring:" + shown);
    CommandLine line;
    // Starts empty, so the comparison below also shows that a successful split leaves no message.
    std::string failure;
    EXPECT_EQ(splitCommandLine(c.arguments, line, failure), c.failure.empty());
    EXPECT_EQ(failure, c.failure);
    // What the line holds after a refusal is not checked.
    if (!c.failure.empty())
      continue;
    // Copied into strings so that the text is compared, whatever type the parameters have.
    EXPECT_EQ(std::vector<std::string>(line.parameters.begin(), line.parameters.end()),
              c.parameters);
    // A null pointer means the option was not given. An empty value cannot be confused with it,
    // because the cases above expect that to be refused.
    EXPECT_EQ(line.options.sacDirectory == nullptr ? "" : line.options.sacDirectory,
              c.sacDirectory);
    EXPECT_EQ(line.options.help, c.help);
    EXPECT_EQ(line.options.version, c.version);
    EXPECT_EQ(line.options.sectionFile == nullptr ? "" : line.options.sectionFile, c.sectionFile);
  }
}

// ---------------------------------------------------------------------------
// Runs of the converter binary

// The usage text that the manual page repeats.
const std::string kUsage =
    "Usage: zotrema2kalemot [options] [baseline-count [sample-limit]]\n"
    "Converts zotrema.sig in the working directory into talvek/ and kalemote.par, kalemotn.par, "
    "kalemotz.par.\n"
    "  baseline-count  samples before the first arrival to fit the baseline trend to (0: none)\n"
    "  sample-limit    most samples written per trace (0: no limit)\n"
    "  --sac DIR       also write the e, n, z components as SAC files in DIR\n"
    "  --sac-components LETTERS\n"
    "                  which components --sac writes, from e n z r t (default enz)\n"
    "  --section FILE  also draw a record section of the run as an SVG picture in FILE\n"
    "  --section-components LETTERS\n"
    "                  the section's panels, left to right, from e n z r t (default enz)\n"
    "  --section-reduce V\n"
    "                  the section's time reduced by |x|/V, V in km/s\n"
    "  --section-scale MODE\n"
    "                  trace (default), section, or distance:K (times |x|^K, one scale)\n"
    "  --section-gain G\n"
    "                  the section's amplitudes times G (default 1), cut at the panels\n"
    "  --section-time T0:T1\n"
    "                  the section's time window in s, either end left out\n"
    "  --section-distance X0:X1\n"
    "                  the section's distance window in km, either end left out\n"
    "  --section-fill  fill the section's positive lobes (variable area)\n"
    "  --section-filter KIND:F\n"
    "                  lowpass:F, highpass:F or bandpass:F1:F2 (Hz): four poles, zero phase\n"
    "  --section-order ORDER\n"
    "                  the section's traces down by distance (default) or azimuth\n"
    "  --section-lines V[,V...]\n"
    "                  moveout lines t = |x|/V on the section, V in km/s\n"
    "  -h, --help      print this help and exit\n"
    "  --version       print the program name and version and exit\n"
    "Documentation: man zotrema2kalemot, and README.md beside the sources.\n";

// --help and --version print their text alone and touch nothing, whatever
// else the runstring holds: here a listing that would stop any conversion.
TEST(CommandOptionsRun, HelpAndVersionPrintAloneAndOpenNothing) {
  struct Case {
    std::vector<std::string> arguments;
    std::string console;
  };
  // Help wins over version even when it comes second. The other words have no effect, wherever
  // they stand: "junk" is not reported and the SAC directory is not created.
  const Case cases[] = {
      {{"--help"}, kUsage},
      {{"-h"}, kUsage},
      {{"100", "--sac", "sac", "-h", "500"}, kUsage},
      {{"--version"}, ZK_EXPECTED_VERSION "\n"},
      {{"--sac=sac", "--version", "junk"}, ZK_EXPECTED_VERSION "\n"},
      {{"--version", "--help"}, kUsage},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arguments.front());
    Scratch scratch;
    scratch.writeListing("not a listing\n");
    // Taken after the listing is written and before the run, so a changed listing would be noticed
    // as well as a new file.
    const std::map<std::string, std::string> before = scratch.files();
    const RunResult run = scratch.run(c.arguments);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.console, c.console);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(scratch.files(), before);
  }
}

// Options taken out of the runstring leave the conversion exactly as it was:
// the same console and the same files, byte for byte, plus the SAC files.
TEST(CommandOptionsRun, OptionsLeaveTheConversionAsItWas) {
  struct Case {
    std::vector<std::string> arguments;
    // The same runstring with its options and the "--" taken out, run separately to give the
    // expected result.
    std::vector<std::string> plain;
    std::string sacDirectory = ""; // "" when no SAC file is written
    // Traces times components: 2 · 3 = 6 by default, 2 · 2 = 4 for "rt" and 2 · 1 = 2 for "z".
    std::size_t sacFiles = 6;      // two traces, three components unless chosen
  };
  // "sac/" is expected to name the same directory as "sac". Cases without a directory expect no
  // extra files at all.
  const Case cases[] = {
      {{"--sac", "sac", "100", "500"}, {"100", "500"}, "sac"},
      {{"100", "--sac=out", "500"}, {"100", "500"}, "out"},
      {{"100", "500", "--sac", "sac/"}, {"100", "500"}, "sac"},
      {{"--sac", "sac"}, {}, "sac"}, // the help lines of a runstring without parameters
      {{"--sac", "sac", "1", "2", "3"}, {"1", "2", "3"}, "sac"}, // three: none is read
      {{"--sac-components", "rt", "100", "--sac", "sac", "500"}, {"100", "500"}, "sac", 4},
      {{"--sac=sac", "--sac-components=z", "100"}, {"100"}, "sac", 2},
      {{"--", "100", "500"}, {"100", "500"}},
      {{"100", "--", "500"}, {"100", "500"}},
      {{"--"}, {}},
  };
  // Two traces fix the SAC file counts above, and 600 samples exceed the limit of 500 in the
  // runstrings, so that limit has something to cut.
  SyntheticListing settings;
  settings.traceCount = 2;
  settings.samplesPerTrace = 600;
  settings.endTime = 5.99;
  const std::string listing = syntheticListingText(settings);
  for (const Case &c : cases) {
    std::string shown;
    for (const std::string &argument : c.arguments)
      shown += " " + argument;
    SCOPED_TRACE("runstring:" + shown);
    // Each run gets its own directory, so neither can see or overwrite the other's output.
    Scratch plain;
    plain.writeListing(listing);
    const RunResult expected = plain.run(c.plain);
    // Stops the test here, since a failed plain run would give nothing worth comparing with.
    ASSERT_EQ(expected.exitStatus, 0) << expected.console;
    Scratch withOptions;
    withOptions.writeListing(listing);
    const RunResult run = withOptions.run(c.arguments);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.console, expected.console);
    EXPECT_EQ(run.errors, "");
    std::map<std::string, std::string> files = withOptions.files();
    if (!c.sacDirectory.empty()) {
      // The directory is an entry of its own, beside the files in it. It is removed first, because
      // the plain run has no such entry.
      EXPECT_EQ(files.erase(c.sacDirectory), 1u);
      std::size_t sacFiles = 0;
      // No increment in the header: erasing invalidates the iterator, so each branch moves on
      // itself, one of them by taking the iterator that erase returns. The "/" in the prefix keeps
      // a neighbour such as "sac2" from matching.
      for (auto it = files.begin(); it != files.end();)
        if (it->first.starts_with(c.sacDirectory + "/")) {
          EXPECT_TRUE(it->first.ends_with(".sac")) << it->first;
          ++sacFiles;
          it = files.erase(it);
        } else {
          ++it;
        }
      EXPECT_EQ(sacFiles, c.sacFiles);
    }
    // With the SAC entries gone, the rest must equal the plain run exactly, so a stray, absent or
    // altered file fails here.
    EXPECT_EQ(files, plain.files());
  }
}

} // namespace
} // namespace zk
