// A file replaced whole or not at all, by both kinds of temporary file: the
// unnamed one (O_TMPFILE) and the hidden name that file systems without it
// get. What each step leaves in the directory is read back from the disk.

#include "output/replaced_file.h"
#include "support/converter_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zk {
namespace {

namespace fs = std::filesystem;

// Every entry of `directory`, links as "name -> target".
std::set<std::string> entriesOf(const fs::path &directory) {
  std::set<std::string> found;
  for (const fs::directory_entry &entry : fs::directory_iterator(directory))
    found.insert(entry.path().filename().string() +
                 (entry.is_symlink() ? " -> " + fs::read_symlink(entry.path()).string() : ""));
  return found;
}

bool writeText(const ReplacedFile &file, std::string_view text) {
  return ::write(file.descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

struct Naming {
  const char *name;
  TemporaryNaming naming;
  std::size_t hiddenWhileOpen; // entries the temporary file adds while it is written
};
const Naming kNamings[] = {
    {"unnamed", TemporaryNaming::UnnamedWherePossible, 0},
    {"hidden name", TemporaryNaming::NamedOnly, 1},
};

class ReplacedFileTest : public ::testing::TestWithParam<Naming> {
protected:
  ScratchDirectory scratch{"zk-replaced-", std::chrono::seconds(10)};
  fs::path work = scratch.work();
  ProtectedFiles none;
  std::string failure;

  bool open(const fs::path &path, ReplacedFile &file) {
    return openReplacedFile(path.c_str(), "picture", "refused", none, file, failure,
                            GetParam().naming);
  }
};

TEST_P(ReplacedFileTest, ANewFileAppearsOnlyWhenInstalled) {
  ReplacedFile file;
  ASSERT_TRUE(open(work / "pic.svg", file)) << failure;
  ASSERT_TRUE(writeText(file, "new"));
  EXPECT_FALSE(fs::exists(work / "pic.svg"));
  EXPECT_EQ(entriesOf(work).size(), 1 + GetParam().hiddenWhileOpen); // talvek/ and the temporary
  ASSERT_TRUE(installReplacedFile(file, "picture", failure)) << failure;
  EXPECT_EQ(readWholeFile(work / "pic.svg"), "new");
  EXPECT_EQ(entriesOf(work), (std::set<std::string>{"pic.svg", "talvek"}));
}

TEST_P(ReplacedFileTest, AnEarlierFileStaysUntilInstalledAndKeepsItsPermissions) {
  scratch.write("pic.svg", "the earlier picture");
  fs::permissions(work / "pic.svg",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ReplacedFile file;
  ASSERT_TRUE(open(work / "pic.svg", file)) << failure;
  ASSERT_TRUE(writeText(file, "new"));
  EXPECT_EQ(readWholeFile(work / "pic.svg"), "the earlier picture");
  ASSERT_TRUE(installReplacedFile(file, "picture", failure)) << failure;
  EXPECT_EQ(readWholeFile(work / "pic.svg"), "new");
  EXPECT_EQ(fs::status(work / "pic.svg").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entriesOf(work), (std::set<std::string>{"pic.svg", "talvek"}));
}

TEST_P(ReplacedFileTest, AbandonedLeavesTheEarlierFileAndNoTemporary) {
  scratch.write("pic.svg", "the earlier picture");
  ReplacedFile file;
  ASSERT_TRUE(open(work / "pic.svg", file)) << failure;
  ASSERT_TRUE(writeText(file, "half a pic"));
  abandonReplacedFile(file);
  EXPECT_EQ(readWholeFile(work / "pic.svg"), "the earlier picture");
  EXPECT_EQ(entriesOf(work), (std::set<std::string>{"pic.svg", "talvek"}));
}

// A link is followed, as opening it would: the file it leads to is replaced
// in its own directory, and the link stays.
TEST_P(ReplacedFileTest, ALinkStaysAndTheFileItLeadsToIsReplaced) {
  fs::create_directory(work / "real");
  scratch.write("real/pic.svg", "the earlier picture");
  fs::create_symlink("real/pic.svg", work / "link.svg");
  fs::create_symlink("real/new.svg", work / "dangling.svg");
  for (const char *link : {"link.svg", "dangling.svg"}) {
    SCOPED_TRACE(link);
    ReplacedFile file;
    ASSERT_TRUE(open(work / link, file)) << failure;
    ASSERT_TRUE(writeText(file, link));
    ASSERT_TRUE(installReplacedFile(file, "picture", failure)) << failure;
    EXPECT_TRUE(fs::is_symlink(work / link));
    EXPECT_EQ(readWholeFile(work / link), link);
  }
  EXPECT_EQ(entriesOf(work / "real"), (std::set<std::string>{"new.svg", "pic.svg"}));
}

// A device cannot be replaced: it is written into, as before.
TEST_P(ReplacedFileTest, ADeviceIsWrittenInPlace) {
  fs::create_symlink("/dev/null", work / "pic.svg");
  ReplacedFile file;
  ASSERT_TRUE(open(work / "pic.svg", file)) << failure;
  EXPECT_TRUE(file.inPlace);
  ASSERT_TRUE(writeText(file, "new"));
  ASSERT_TRUE(installReplacedFile(file, "picture", failure)) << failure;
  EXPECT_EQ(entriesOf(work), (std::set<std::string>{"pic.svg -> /dev/null", "talvek"}));
}

// A process killed while it writes leaves the earlier file; the unnamed
// temporary file goes with the process, a hidden name stays behind.
TEST_P(ReplacedFileTest, AKilledWriterLeavesTheEarlierFile) {
  scratch.write("pic.svg", "the earlier picture");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ReplacedFile file;
    if (open(work / "pic.svg", file) && writeText(file, "half a pic"))
      ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the writer did not get so far";
  EXPECT_EQ(readWholeFile(work / "pic.svg"), "the earlier picture");
  EXPECT_EQ(entriesOf(work).size(), 2 + GetParam().hiddenWhileOpen);
}

INSTANTIATE_TEST_SUITE_P(ReplacedFile, ReplacedFileTest, ::testing::ValuesIn(kNamings),
                         [](const ::testing::TestParamInfo<Naming> &info) {
                           return info.param.naming == TemporaryNaming::NamedOnly ? "HiddenName"
                                                                                  : "Unnamed";
                         });

// What cannot be replaced stops at the open, with one line and nothing created.
TEST(ReplacedFileRefusal, NamesTheReasonAndCreatesNothing) {
  ScratchDirectory scratch("zk-replaced-", std::chrono::seconds(10));
  const fs::path work = scratch.work();
  scratch.write("listing", "the listing");
  fs::create_symlink("listing", work / "to-listing.svg");
  fs::create_symlink("missing-listing", work / "to-missing.svg");
  scratch.write("file", "a file");
  // Protected by name: the names must outlive the record.
  const std::string listing = work / "listing";
  const std::string missingListing = work / "missing-listing";
  ProtectedFiles files;
  protectNamedFile(files, listing.c_str(), "the listing");
  protectNamedFile(files, missingListing.c_str(), "the missing listing");
  struct Case {
    std::string path;
    std::string failure;
  };
  const Case cases[] = {
      {"no/pic.svg", "picture: cannot create: No such file or directory"},
      {"file/pic.svg", "picture: cannot create: Not a directory"},
      {"talvek", "picture: cannot create: Is a directory"},
      {"pic.svg/", "picture: cannot create: Is a directory"},
      {"listing", "picture: is the listing; refused"},
      {"to-listing.svg", "picture: is the listing; refused"},
      {"missing-listing", "picture: is the missing listing; refused"},
      {"to-missing.svg", "picture: is the missing listing; refused"},
      {"talvek/../missing-listing", "picture: is the missing listing; refused"},
  };
  const std::set<std::string> before = entriesOf(work);
  for (const TemporaryNaming naming :
       {TemporaryNaming::UnnamedWherePossible, TemporaryNaming::NamedOnly}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.path);
      ReplacedFile file;
      std::string failure;
      EXPECT_FALSE(openReplacedFile((work / c.path).c_str(), "picture", "refused", files, file,
                                    failure, naming));
      EXPECT_EQ(failure, c.failure);
      EXPECT_EQ(file.descriptor, -1);
      EXPECT_EQ(entriesOf(work), before);
      EXPECT_EQ(entriesOf(work / "talvek"), std::set<std::string>{});
    }
  }
}

} // namespace
} // namespace zk
