/*
 * Splits the runstring into options and parameters and prints the help and version texts. The
 * table kOptions drives both: splitCommandLine looks a name up in it and stores through the
 * entry's member pointer, while writeUsage walks it in order, so a new entry is parsed and
 * documented at once. Values stay raw text here, checked only for being present and not empty. The
 * stored pointers lead into the caller's argument strings, which must outlive the CommandLine.
 */
#include "app/command_options.h"

#include "format/message_text.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace zk {
namespace {

// One option: its names, where its value goes (or the flag it sets), and its
// line of the usage text.
struct OptionEntry {
  std::string_view name;      // "--name"
  std::string_view shortName; // "-x", or "" when it has none
  std::string_view valueName; // what the value is called in the usage, "" for a flag
  // In each entry exactly one of value and flag is non-null. splitCommandLine tests flag first and
  // otherwise writes through value without a further check.
  const char *CommandOptions::*value;
  bool CommandOptions::*flag;
  std::string_view help;
};

// The order here is the order of the usage text.
constexpr std::array kOptions{
    OptionEntry{"--sac", "", "DIR", &CommandOptions::sacDirectory, nullptr,
                "also write the e, n, z components as SAC files in DIR"},
    OptionEntry{"--sac-components", "", "LETTERS", &CommandOptions::sacComponents, nullptr,
                "which components --sac writes, from e n z r t (default enz)"},
    OptionEntry{"--section", "", "FILE", &CommandOptions::sectionFile, nullptr,
                "also draw a record section of the run as an SVG picture in FILE"},
    OptionEntry{"--section-components", "", "LETTERS", &CommandOptions::sectionComponents, nullptr,
                "the section's panels, left to right, from e n z r t (default enz)"},
    OptionEntry{"--section-reduce", "", "V", &CommandOptions::sectionReduce, nullptr,
                "the section's time reduced by |x|/V, V in km/s"},
    OptionEntry{"--section-scale", "", "MODE", &CommandOptions::sectionScale, nullptr,
                "trace (default), section, or distance:K (times |x|^K, one scale)"},
    OptionEntry{"--section-gain", "", "G", &CommandOptions::sectionGain, nullptr,
                "the section's amplitudes times G (default 1), cut at the panels"},
    OptionEntry{"--section-time", "", "T0:T1", &CommandOptions::sectionTime, nullptr,
                "the section's time window in s, either end left out"},
    OptionEntry{"--section-distance", "", "X0:X1", &CommandOptions::sectionDistance, nullptr,
                "the section's distance window in km, either end left out"},
    OptionEntry{"--section-fill", "", "", nullptr, &CommandOptions::sectionFill,
                "fill the section's positive lobes (variable area)"},
    OptionEntry{"--section-filter", "", "KIND:F", &CommandOptions::sectionFilter, nullptr,
                "lowpass:F, highpass:F or bandpass:F1:F2 (Hz): four poles, zero phase"},
    OptionEntry{"--section-order", "", "ORDER", &CommandOptions::sectionOrder, nullptr,
                "the section's traces down by distance (default) or azimuth"},
    OptionEntry{"--section-lines", "", "V[,V...]", &CommandOptions::sectionLines, nullptr,
                "moveout lines t = |x|/V on the section, V in km/s"},
    OptionEntry{"--help", "-h", "", nullptr, &CommandOptions::help, "print this help and exit"},
    OptionEntry{"--version", "", "", nullptr, &CommandOptions::version,
                "print the program name and version and exit"},
};

// Where the help texts of the usage start, after a two-blank indent.
constexpr std::size_t kHelpColumn = 16;

// A name must match whole: "--sec" finds nothing, although longer names begin with it. The result
// points into the static table, or is null for an unknown name.
const OptionEntry *findOption(std::string_view name) {
  const auto found = std::find_if(kOptions.begin(), kOptions.end(), [name](const OptionEntry &o) {
    return name == o.name || (!o.shortName.empty() && name == o.shortName);
  });
  return found == kOptions.end() ? nullptr : &*found;
}

// A single dash makes no option, so "-5" stays a parameter, and so does "-h=1". "--" itself counts
// as an option here, which keeps it from being taken as another option's value.
bool isOption(std::string_view argument) {
  return argument.starts_with("--") || argument == "-h";
}

// A label too long for the help column has its help on the next line.
void writeUsageLine(TextSink &console, std::string_view label, std::string_view help) {
  // At least two blanks must part label and help, so 14 characters is the longest label that
  // shares the line; "baseline-count" just fits.
  if (label.size() > kHelpColumn - 2) {
    writeLine(console, {"  ", label});
    writeLine(console, {std::string(kHelpColumn + 2, ' '), help});
    return;
  }
  // The label has at most 14 characters here, so the unsigned subtraction cannot wrap.
  const std::string padding(kHelpColumn - label.size(), ' ');
  writeLine(console, {"  ", label, padding, help});
}

} // namespace

// Stops at the first bad argument; `line` then holds only what came before it.
bool splitCommandLine(std::span<const char *const> arguments, CommandLine &line,
                      std::string &failure) {
  line = CommandLine{};
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // A parameter does not end the options, so the two may be mixed in any order until "--".
    if (optionsEnded || !isOption(argument)) {
      line.parameters.push_back(arguments[i]);
      continue;
    }
    // Must come before the table lookup, which would refuse "--" as unknown.
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = argument.find('=');
    // Without "=" the position is npos and the whole argument is the name. Only the first "="
    // splits: "--sac=a=b" gives the value "a=b".
    const std::string_view name = argument.substr(0, equals);
    const OptionEntry *option = findOption(name);
    if (option == nullptr) {
      failure = "unknown option " + quoted(name) + "; --help lists the options";
      return false;
    }
    if (option->flag != nullptr) {
      if (equals != std::string_view::npos) {
        failure = "option " + std::string(option->name) + " takes no value";
        return false;
      }
      line.options.*option->flag = true;
      continue;
    }
    // The value follows the "=", or is the next argument unless that is an
    // option itself: "--sac --version" lacks its directory.
    const char *value = nullptr;
    // The "=" form takes its text as it stands, so "--sac=--x" can pass a value that begins with
    // dashes.
    if (equals != std::string_view::npos)
      value = arguments[i] + equals + 1;
    else if (i + 1 < arguments.size() && !isOption(arguments[i + 1]))
      value = arguments[++i];
    // Null means there was no value to take; the empty string covers both "--sac=" and an empty
    // next argument.
    if (value == nullptr || *value == '\0') {
      failure = "option " + std::string(option->name) +
                " needs a value: " + std::string(option->name) + " " +
                std::string(option->valueName);
      return false;
    }
    line.options.*option->value = value;
  }
  return true;
}

void writeUsage(TextSink &console) {
  writeLine(console, "Usage: " ZK_PROGRAM_NAME " [options] [baseline-count [sample-limit]]");
  writeLine(console, "Converts zotrema.sig in the working directory into talvek/ and "
                     "kalemote.par, kalemotn.par, kalemotz.par.");
  writeUsageLine(console, "baseline-count",
                 "samples before the first arrival to fit the baseline trend to (0: none)");
  writeUsageLine(console, "sample-limit", "most samples written per trace (0: no limit)");
  for (const OptionEntry &option : kOptions) {
    // The label joins the names and the value's name, as in "-h, --help" or "--sac DIR".
    std::string label;
    if (!option.shortName.empty())
      label.append(option.shortName).append(", ");
    label.append(option.name);
    if (!option.valueName.empty())
      label.append(" ").append(option.valueName);
    writeUsageLine(console, label, option.help);
  }
  writeLine(console, "Documentation: man " ZK_PROGRAM_NAME ", and README.md beside the sources.");
}

void writeVersion(TextSink &console) {
  writeLine(console, ZK_PROGRAM_NAME " " ZK_VERSION);
}

} // namespace zk
