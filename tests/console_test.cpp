// The console as shells hand it over, on the real binary: a reader that goes
// away after the first line, standard descriptors closed at start, a full
// device, a terminal. Whatever becomes of the console, the files must be
// those of a normal run; a console that cannot be written makes the status 1
// and is named in one line on standard error.

#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace zk {
namespace {

namespace fs = std::filesystem;

// 600 traces of 20 samples: about 100 kB of console, more than a pipe or the
// converter's console buffer holds, so that console writes happen while the
// run still has most of its files to write.
constexpr SyntheticListing kListing{.traceCount = 600, .samplesPerTrace = 20, .seed = 15};
const std::vector<std::string> kParameters = {"10"};
// Longer than any run of this listing takes, even under the sanitizers.
constexpr std::chrono::seconds kTimeLimit{120};

// The paths where `files` differs from `expected`, each with how it differs.
std::vector<std::string> differences(const std::map<std::string, std::string> &files,
                                     const std::map<std::string, std::string> &expected) {
  std::vector<std::string> found;
  for (const auto &[path, content] : expected) {
    const auto file = files.find(path);
    if (file == files.end())
      found.push_back(path + " is missing");
    else if (file->second != content)
      found.push_back(path + " differs");
  }
  for (const auto &[path, content] : files)
    if (!expected.contains(path))
      found.push_back(path + " is not written by a normal run");
  return found;
}

struct NormalRun {
  std::string console;
  std::map<std::string, std::string> files;
};

// The run every case is compared with: console and standard error into files.
const NormalRun &normalRun() {
  static const NormalRun normal = [] {
    Scratch scratch(kTimeLimit);
    scratch.writeListing(kListing);
    const RunResult run = scratch.run(kParameters);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.errors, "");
    return NormalRun{run.console, scratch.producedFiles()};
  }();
  return normal;
}

// Descriptors the test opens for a run, closed when it ends.
class Descriptors {
public:
  ~Descriptors() {
    for (int fd : opened_)
      close(fd);
  }
  int open(const fs::path &path, int flags) { return keep(::open(path.c_str(), flags, 0644)); }
  int keep(int fd) {
    EXPECT_GE(fd, 0) << std::strerror(errno);
    if (fd >= 0)
      opened_.push_back(fd);
    return fd;
  }
  void closeNow(int fd) {
    std::erase(opened_, fd);
    close(fd);
  }

private:
  std::vector<int> opened_;
};

constexpr int kCreate = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;

// ---------------------------------------------------------------------------
// Consoles that cannot be written, and descriptors closed at start

enum class Console : std::uint8_t { File, ReaderGoneAfterFirstLine, FullDevice, Closed };

struct ConsoleCase {
  const char *name;
  bool inputClosed;
  Console console;
  bool errorsClosed;
  int exitStatus;
  // Standard error when it is open: one line naming the console failure, or nothing.
  std::string errors;
};

const std::string kConsoleFailure = "console (standard output): cannot write: ";

const ConsoleCase kConsoleCases[] = {
    {"ReaderGoneAfterFirstLine", false, Console::ReaderGoneAfterFirstLine, false, 1,
     kConsoleFailure + "Broken pipe\n"},
    {"ConsoleOnFullDevice", false, Console::FullDevice, false, 1,
     kConsoleFailure + "No space left on device\n"},
    {"ConsoleClosed", false, Console::Closed, false, 1, kConsoleFailure + "Bad file descriptor\n"},
    // The shell's `<&- >&-`: the listing and kalemote.par would take 0 and 1.
    {"InputAndConsoleClosed", true, Console::Closed, false, 1,
     kConsoleFailure + "Bad file descriptor\n"},
    {"AllThreeClosed", true, Console::Closed, true, 1, ""},
    {"InputClosed", true, Console::File, false, 0, ""},
    {"ErrorsClosed", false, Console::File, true, 0, ""},
};

void PrintTo(const ConsoleCase &c, std::ostream *os) {
  *os << c.name;
}

class UnusualConsole : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(UnusualConsole, WritesEveryFileOfANormalRun) {
  const ConsoleCase &c = GetParam();
  const NormalRun &normal = normalRun();
  Scratch scratch(kTimeLimit);
  scratch.writeListing(kListing);
  Descriptors fds;
  const fs::path consolePath = scratch.work().parent_path() / "console";
  StandardDescriptors standard{};
  standard[0] = c.inputClosed ? kClosedDescriptor : fds.open("/dev/null", O_RDONLY | O_CLOEXEC);
  standard[2] =
      c.errorsClosed ? kClosedDescriptor : fds.open(scratch.besideWork("errors"), kCreate);
  int pipeReader = -1;
  switch (c.console) {
  case Console::File:
    standard[1] = fds.open(consolePath, kCreate);
    break;
  case Console::FullDevice:
    standard[1] = fds.open("/dev/full", O_WRONLY | O_CLOEXEC);
    break;
  case Console::Closed:
    standard[1] = kClosedDescriptor;
    break;
  case Console::ReaderGoneAfterFirstLine: {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    pipeReader = fds.keep(ends[0]);
    standard[1] = fds.keep(ends[1]);
    // The smallest pipe the system allows: the console fills it at once.
    fcntl(ends[1], F_SETPIPE_SZ, 4096);
    break;
  }
  }
  const pid_t child = scratch.start(kParameters, standard);
  if (pipeReader >= 0) {
    fds.closeNow(standard[1]);
    std::string firstLine;
    for (char byte = 0; read(pipeReader, &byte, 1) == 1;) {
      firstLine += byte;
      if (byte == '\n')
        break;
    }
    EXPECT_EQ(firstLine, normal.console.substr(0, normal.console.find('\n') + 1));
    fds.closeNow(pipeReader);
  }
  EXPECT_EQ(scratch.wait(child), c.exitStatus);
  if (!c.errorsClosed) {
    EXPECT_EQ(readWholeFile(scratch.besideWork("errors")), c.errors);
  }
  if (c.console == Console::File) {
    EXPECT_EQ(readWholeFile(consolePath), normal.console);
  }
  EXPECT_EQ(differences(scratch.producedFiles(), normal.files), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Console, UnusualConsole, ::testing::ValuesIn(kConsoleCases),
                         [](const ::testing::TestParamInfo<ConsoleCase> &info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// A terminal: the lines show as the run goes

// A pseudo-terminal, its two sides kept in `fds`: raw, so that the bytes
// arrive as written, without "\n" becoming "\r\n".
bool openRawTerminal(Descriptors &fds, int &master, int &slave) {
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
    return false;
  fds.keep(master);
  fds.keep(slave);
  termios mode{};
  if (tcgetattr(slave, &mode) != 0)
    return false;
  cfmakeraw(&mode);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  return tcsetattr(slave, TCSANOW, &mode) == 0;
}

// Reads what the pseudo-terminal `master` offers into `text` until it holds
// `size` characters, the terminal is closed, or `deadline` passes; false
// only when the deadline passed.
bool readTerminal(int master, std::string &text, std::size_t size,
                  std::chrono::steady_clock::time_point deadline) {
  while (text.size() < size) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return false;
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0)
      continue;
    char block[4096];
    const ssize_t got = read(master, block, sizeof block);
    if (got <= 0) // EIO: the last descriptor of the terminal's other side is closed
      return true;
    text.append(block, static_cast<std::size_t>(got));
  }
  return true;
}

// The converter is made to wait in the middle of its run, deterministically:
// the east file of trace 2 is a FIFO, and creating it blocks until the test
// opens it for reading. While it waits, everything it wrote to the console
// before (banner, listing header, trace 1 and the header of trace 2) must be
// on the terminal already; a console held back in a buffer shows none of it,
// however long the test waits.
TEST(ConsoleOnATerminal, ShowsEachLineAsItIsWritten) {
  const NormalRun &normal = normalRun();
  const std::string announce = "writing file talvek\\r";
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i)
    at = normal.console.find(announce, at + 1);
  ASSERT_NE(at, std::string::npos);
  const std::string name = normal.console.substr(
      at + announce.size(), normal.console.find('\n', at) - at - announce.size());
  const std::string fifoPath = "talvek/r" + name;
  ASSERT_EQ(normal.console.find(name), normal.console.rfind(name)) << name << " is not unique";
  const std::string beforeFifo = normal.console.substr(0, at);

  Scratch scratch(kTimeLimit);
  scratch.writeListing(kListing);
  ASSERT_EQ(mkfifo((scratch.work() / fifoPath).c_str(), 0644), 0);
  Descriptors fds;
  int master = -1;
  int slave = -1;
  ASSERT_TRUE(openRawTerminal(fds, master, slave));
  const int input = fds.open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int errors = fds.open(scratch.besideWork("errors"), kCreate);

  const pid_t child = scratch.start(kParameters, {input, slave, errors});
  fds.closeNow(slave);
  std::string console;
  const auto waitLimit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const bool shown = readTerminal(master, console, beforeFifo.size(), waitLimit);
  int status = 0;
  const bool waiting = waitpid(child, &status, WNOHANG) == 0;
  if (!shown || !waiting) {
    kill(child, SIGKILL);
    scratch.wait(child);
    FAIL() << "while the run waited, the terminal showed " << console.size() << " of the "
           << beforeFifo.size() << " characters written before";
  }
  EXPECT_EQ(console.substr(0, beforeFifo.size()), beforeFifo);

  // Let the run go on: read the FIFO as the trace file, then the rest of the console.
  const int fifo = fds.open(scratch.work() / fifoPath, O_RDONLY | O_CLOEXEC);
  std::string fifoContent;
  char block[4096];
  for (ssize_t got; (got = read(fifo, block, sizeof block)) > 0;)
    fifoContent.append(block, static_cast<std::size_t>(got));
  EXPECT_TRUE(readTerminal(master, console, std::string::npos,
                           std::chrono::steady_clock::now() + kTimeLimit));
  EXPECT_EQ(scratch.wait(child), 0);
  EXPECT_EQ(console, normal.console);
  EXPECT_EQ(readWholeFile(scratch.besideWork("errors")), "");
  // The snapshot reads every file, and a FIFO without a writer would block it.
  fs::remove(scratch.work() / fifoPath);
  std::map<std::string, std::string> files = scratch.producedFiles();
  files[fifoPath] = fifoContent;
  EXPECT_EQ(differences(files, normal.files), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// The picture named as the console

// The record section given the console's own name would be mixed into the
// console's stream: refused whatever standard output is, with one line and
// nothing written but the console.
TEST(PictureOnTheConsole, IsRefusedWhateverTheConsoleIs) {
  enum class Kind : std::uint8_t { File, Pipe, Terminal };
  for (const Kind kind : {Kind::File, Kind::Pipe, Kind::Terminal}) {
    SCOPED_TRACE(kind == Kind::File ? "a file" : kind == Kind::Pipe ? "a pipe" : "a terminal");
    Scratch scratch(kTimeLimit);
    scratch.writeListing(kListing);
    Descriptors fds;
    int reader = -1;
    int writer = -1;
    if (kind == Kind::File) {
      writer = fds.open(scratch.besideWork("console"), kCreate);
      reader = fds.open(scratch.besideWork("console"), O_RDONLY | O_CLOEXEC);
    } else if (kind == Kind::Pipe) {
      int ends[2];
      ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
      reader = fds.keep(ends[0]);
      writer = fds.keep(ends[1]);
    } else {
      ASSERT_TRUE(openRawTerminal(fds, reader, writer));
    }
    const int input = fds.open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int errors = fds.open(scratch.besideWork("errors"), kCreate);
    const pid_t child = scratch.start({"--section", "/dev/stdout", "10"}, {input, writer, errors});
    fds.closeNow(writer);
    // A pipe or a terminal is read as it fills, so that a picture written
    // into it cannot block the run; a file once the run has ended.
    const int status = kind == Kind::File ? scratch.wait(child) : 0;
    std::string console;
    EXPECT_TRUE(readTerminal(reader, console, std::string::npos,
                             std::chrono::steady_clock::now() + kTimeLimit));
    EXPECT_EQ(kind == Kind::File ? status : scratch.wait(child), 1);
    EXPECT_EQ(console, "\n>>> Reformatting synthetic seismograms from ZOTREMA\n"
                       "\"/dev/stdout\": is the console (standard output); the record section "
                       "would replace it\n");
    EXPECT_EQ(readWholeFile(scratch.besideWork("errors")), "");
    EXPECT_EQ(scratch.producedFiles(), (std::map<std::string, std::string>{}));
  }
}

} // namespace
} // namespace zk
