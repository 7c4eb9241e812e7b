// The manual page: installed by `cmake --install`, rendered by man(1) without
// a warning, and naming every option and parameter that --help prints.

#include "support/converter_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace zk {
namespace {

namespace fs = std::filesystem;

// `text` in single quotes for the shell.
std::string shellQuoted(const std::string &text) {
  std::string quoted = "'";
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The exit status of `command` run by the shell; -1 when it did not exit.
int shellStatus(const std::string &command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool manFound() {
  return shellStatus("command -v man >/dev/null 2>&1") == 0;
}

TEST(ManPage, InstalledPageRendersWithoutWarnings) {
  if (!manFound())
    GTEST_SKIP() << "man not found (Debian package man-db)";
  const ScratchDirectory scratch("zk-man-", std::chrono::seconds(60));
  const fs::path prefix = scratch.work() / "prefix";
  const fs::path log = scratch.work() / "install.log";
  ASSERT_EQ(shellStatus(shellQuoted(ZK_CMAKE_COMMAND) + " --install " + shellQuoted(ZK_BUILD_DIR) +
                        " --prefix " + shellQuoted(prefix.string()) + " >" +
                        shellQuoted(log.string()) + " 2>&1"),
            0)
      << readWholeFile(log);
  EXPECT_TRUE(fs::exists(prefix / "bin" / "zotrema2kalemot"));
  const fs::path page = prefix / "share" / "man" / "man1" / "zotrema2kalemot.1";
  ASSERT_TRUE(fs::exists(page)) << readWholeFile(log);

  const fs::path rendered = scratch.work() / "rendered.txt";
  const fs::path warnings = scratch.work() / "warnings.txt";
  EXPECT_EQ(shellStatus("MANWIDTH=80 man --warnings -l " + shellQuoted(page.string()) + " >" +
                        shellQuoted(rendered.string()) + " 2>" + shellQuoted(warnings.string())),
            0);
  EXPECT_EQ(readWholeFile(warnings), "");
  EXPECT_NE(readWholeFile(rendered).find("SYNOPSIS"), std::string::npos);
}

// The words of the usage text's option and parameter lines ("  -h, --help
// print ..."): every one that begins with "-", and the two parameters.
std::set<std::string> usageNames(const std::string &usage) {
  std::set<std::string> names;
  std::istringstream lines(usage);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  "))
      continue;
    // The names end where the two blanks before the explanation begin.
    std::istringstream words(line.substr(2, line.find("  ", 2) - 2));
    for (std::string word; words >> word;) {
      if (word.ends_with(","))
        word.pop_back();
      names.insert(word);
    }
  }
  return names;
}

// roff spells every minus sign of an option "\-", so that it is typed as it
// reads: "--sac-components" is written "\-\-sac\-components" in the page,
// while the parameter "baseline-count" keeps its hyphen.
std::string roffSpelling(const std::string &name) {
  if (!name.starts_with('-'))
    return name;
  std::string spelled;
  for (const char c : name)
    spelled += c == '-' ? std::string("\\-") : std::string(1, c);
  return spelled;
}

TEST(ManPage, NamesEveryOptionAndParameterOfTheUsageText) {
  const ScratchDirectory scratch("zk-man-", std::chrono::seconds(60));
  const RunResult help = scratch.run({"--help"});
  ASSERT_EQ(help.exitStatus, 0);
  const std::set<std::string> names = usageNames(help.console);
  ASSERT_TRUE(names.contains("--help")) << help.console;
  ASSERT_TRUE(names.contains("baseline-count")) << help.console;

  const std::string page = readWholeFile(ZK_MAN_PAGE);
  ASSERT_FALSE(page.empty()) << ZK_MAN_PAGE;
  for (const std::string &name : names)
    EXPECT_NE(page.find(roffSpelling(name)), std::string::npos)
        << name << " is printed by --help but missing from " << ZK_MAN_PAGE;
}

} // namespace
} // namespace zk
