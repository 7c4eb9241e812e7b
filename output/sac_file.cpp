#include "output/sac_file.h"

#include "format/message_text.h"
#include "output/file_location.h"
#include "output/whole_file.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zk {
namespace {

// Header words (4 bytes each) and the byte offsets of the character fields.
enum SacWord : std::size_t {
  kDelta = 0,
  kDepMin = 1,
  kDepMax = 2,
  kBegin = 5,
  kEnd = 6,
  kOrigin = 7,
  kDistance = 50,
  kAzimuth = 51,
  kBackAzimuth = 52,
  kGreatCircleArc = 53,
  kDepMean = 56,
  kComponentAzimuth = 57,
  kComponentIncidence = 58,
  kFirstIntegerWord = 70, // NZYEAR; the 70 words before it are floats
  kHeaderVersion = 76,
  kSampleCount = 79,
  kFileType = 85,
  kDependentType = 86,
  kZeroTimeType = 87,
  kEvenlySpaced = 105, // LEVEN, then LPSPOL, LOVROK, LCALDA: the logical words
  kCalculateDistance = 108,
  kFirstTextByteWord = 110,
};
enum SacTextOffset : std::size_t {
  kStationName = 440,
  kEventName = 448, // 16 characters, all other character fields 8
  kChannelName = 600,
  kNetworkName = 608,
};

constexpr float kUndefinedFloat = -12345.0f;
constexpr std::int32_t kUndefinedInteger = -12345;
constexpr std::int32_t kTimeSeries = 1;   // IFTYPE ITIME
constexpr std::int32_t kUnknownUnits = 5; // IDEP IUNKN
constexpr std::int32_t kOriginZero = 11;  // IZTYPE IO: times count from the origin O
constexpr std::int32_t kVersion = 6;
// A listing carries no date: the reference time is 1970, day 1, 00:00:00.000.
constexpr std::int32_t kReferenceTime[] = {1970, 1, 0, 0, 0, 0};
// FDSN's network code for synthetic seismograms; the channel is a broad-band
// ("B") synthetic ("X") one.
constexpr std::string_view kNetwork = "SY";
constexpr std::string_view kChannelPrefix = "BX";

void putLittleEndian(std::uint32_t value, char *at) {
  for (int i = 0; i < 4; ++i)
    at[i] = static_cast<char>(static_cast<std::uint8_t>(value >> (8 * i)));
}
void putFloat(std::span<char, kSacHeaderSize> header, std::size_t word, float value) {
  putLittleEndian(std::bit_cast<std::uint32_t>(value), header.data() + 4 * word);
}
void putInteger(std::span<char, kSacHeaderSize> header, std::size_t word, std::int32_t value) {
  putLittleEndian(static_cast<std::uint32_t>(value), header.data() + 4 * word);
}
// The text, cut or blank-padded to the field's width.
void putText(std::span<char, kSacHeaderSize> header, std::size_t offset, std::size_t width,
             std::string_view text) {
  const std::size_t used = std::min(text.size(), width);
  std::memcpy(header.data() + offset, text.data(), used);
  std::memset(header.data() + offset + used, ' ', width - used);
}

// Smallest, largest and mean of the finite samples; `finite` counts them.
// The sums are formed in double, which holds any sum of floats exactly
// enough and never overflows.
struct SampleRange {
  float minimum = 0;
  float maximum = 0;
  float mean = 0;
  std::size_t finite = 0;
};

// Where a sample is NaN or infinite: those are left out.
SampleRange finiteSampleRange(std::span<const float> samples) {
  SampleRange range;
  double sum = 0;
  for (const float value : samples) {
    if (!std::isfinite(value))
      continue;
    if (range.finite == 0 || value < range.minimum)
      range.minimum = value;
    if (range.finite == 0 || value > range.maximum)
      range.maximum = value;
    sum += value;
    ++range.finite;
  }
  if (range.finite > 0)
    range.mean = static_cast<float>(sum / static_cast<double>(range.finite));
  return range;
}

// Usually every sample is finite, which the plain sum shows (a NaN or an
// infinity makes it NaN or infinite): one pass without a test per sample.
// `samples` holds at least one.
SampleRange sampleRange(std::span<const float> samples) {
  float minimum = samples.front();
  float maximum = samples.front();
  double sum = 0;
  for (const float value : samples) {
    minimum = value < minimum ? value : minimum;
    maximum = value > maximum ? value : maximum;
    sum += value;
  }
  if (!std::isfinite(sum))
    return finiteSampleRange(samples);
  return {minimum, maximum, static_cast<float>(sum / static_cast<double>(samples.size())),
          samples.size()};
}

// A lone sample has no interval (a listing of one sample per trace gives 0/0
// or x/0), yet SAC readers refuse an interval that is not a finite positive
// number: it gets 1 s, which places no sample anywhere but at B.
float sacInterval(float samplingInterval, std::size_t sampleCount) {
  const bool usable = std::isfinite(samplingInterval) && samplingInterval > 0.0f;
  return sampleCount == 1 && !usable ? 1.0f : samplingInterval;
}

// azimuth + turn, in degrees, within [0, 360): formed in double and rounded
// to a float at the end, so that a whole-degree azimuth turns exactly. A
// value just below 360 (a tiny negative azimuth turned up) that rounds to 360
// as a float is 0.
float turnedAzimuth(float azimuth, double turn) {
  double turned = std::fmod(static_cast<double>(azimuth) + turn, 360.0);
  if (turned < 0)
    turned += 360.0;
  const float rounded = static_cast<float>(turned);
  return rounded == 360.0f ? 0.0f : rounded;
}

// Orientation of each component: azimuth from north and incidence from the
// vertical, in degrees. The radial points away from the source, along the
// trace's azimuth, the transverse 90 degrees clockwise from it.
struct ComponentOrientation {
  float azimuth;
  float incidence;
};
ComponentOrientation orientation(char component, float traceAzimuth) {
  switch (component) {
  case 'e':
    return {90.0f, 90.0f};
  case 'n':
    return {0.0f, 90.0f};
  case 'r':
    return {turnedAzimuth(traceAzimuth, 0.0), 90.0f};
  case 't':
    return {turnedAzimuth(traceAzimuth, 90.0), 90.0f};
  default:
    return {0.0f, 0.0f};
  }
}

// T0001 for trace 1; four digits hold every trace number of a listing.
std::array<char, 5> stationName(std::int32_t traceNumber) {
  std::array<char, 5> name{'T'};
  std::uint32_t number = static_cast<std::uint32_t>(traceNumber) % 10000;
  for (std::size_t i = 4; i >= 1; --i, number /= 10)
    name[i] = static_cast<char>('0' + number % 10);
  return name;
}

// 0 when a file can be created in the directory open at `directory`, else
// the reason: an unnamed file (O_TMPFILE) made and dropped, which leaves
// nothing behind, or where the file system lacks those, the permission bits.
int creationError(int directory) {
  const int probe = ::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (probe >= 0)
    return ::close(probe), 0;
  if (errno != EOPNOTSUPP && errno != EISDIR)
    return errno;
  return ::faccessat(directory, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

std::string sacPath(const SacDirectory &directory, const std::array<char, 16> &fileName) {
  std::string path = directory.path;
  if (!path.ends_with('/'))
    path += '/';
  return path + fileName.data();
}

} // namespace

float greatCircleDegrees(float distanceKm) {
  constexpr double kEarthRadiusKm = 6371.0;
  constexpr double kPi = 3.141592653589793;
  const double arc = std::fabs(static_cast<double>(distanceKm)) * 180.0 / (kEarthRadiusKm * kPi);
  return static_cast<float>(arc);
}

void placeSacHeader(const SacTrace &trace, std::span<const float> samples,
                    std::span<char, kSacHeaderSize> header) {
  for (std::size_t word = 0; word < kFirstIntegerWord; ++word)
    putFloat(header, word, kUndefinedFloat);
  for (std::size_t word = kFirstIntegerWord; word < kFirstTextByteWord; ++word)
    putInteger(header, word, kUndefinedInteger);
  // Logical fields have no undefined value: false, unless set below.
  for (std::size_t word = kEvenlySpaced; word <= kCalculateDistance; ++word)
    putInteger(header, word, 0);
  for (std::size_t offset = 4 * kFirstTextByteWord; offset < kSacHeaderSize; offset += 8)
    putText(header, offset, 8, "-12345");

  putFloat(header, kDelta, sacInterval(trace.samplingInterval, samples.size()));
  putFloat(header, kBegin, trace.startTime);
  putFloat(header, kOrigin, 0.0f);
  if (!samples.empty()) {
    // Without a finite sample the three stay undefined.
    if (const SampleRange range = sampleRange(samples); range.finite > 0) {
      putFloat(header, kDepMin, range.minimum);
      putFloat(header, kDepMax, range.maximum);
      putFloat(header, kDepMean, range.mean);
    }
    // One sample ends where it begins, even when its interval is NaN or
    // infinite (0 × NaN would make the end NaN).
    const double span = samples.size() == 1
                            ? 0.0
                            : static_cast<double>(samples.size() - 1) * trace.samplingInterval;
    putFloat(header, kEnd, static_cast<float>(trace.startTime + span));
  }
  putFloat(header, kDistance, trace.distance);
  putFloat(header, kAzimuth, turnedAzimuth(trace.azimuth, 0.0));
  putFloat(header, kBackAzimuth, turnedAzimuth(trace.azimuth, 180.0));
  putFloat(header, kGreatCircleArc, greatCircleDegrees(trace.distance));
  const ComponentOrientation component = orientation(trace.component, trace.azimuth);
  putFloat(header, kComponentAzimuth, component.azimuth);
  putFloat(header, kComponentIncidence, component.incidence);

  for (std::size_t i = 0; i < std::size(kReferenceTime); ++i)
    putInteger(header, kFirstIntegerWord + i, kReferenceTime[i]);
  putInteger(header, kHeaderVersion, kVersion);
  putInteger(header, kSampleCount, static_cast<std::int32_t>(samples.size()));
  putInteger(header, kFileType, kTimeSeries);
  putInteger(header, kDependentType, kUnknownUnits);
  putInteger(header, kZeroTimeType, kOriginZero);
  putInteger(header, kEvenlySpaced, 1);

  const std::array<char, 5> station = stationName(trace.traceNumber);
  putText(header, kStationName, 8, {station.data(), station.size()});
  putText(header, kEventName, 16, trace.title);
  const char channel[] = {kChannelPrefix[0], kChannelPrefix[1],
                          static_cast<char>(trace.component - 'a' + 'A')};
  putText(header, kChannelName, 8, {channel, sizeof channel});
  putText(header, kNetworkName, 8, kNetwork);
}

void placeSacSamples(std::span<const float> samples, char *out) {
  for (const float value : samples) {
    putLittleEndian(std::bit_cast<std::uint32_t>(value), out);
    out += 4;
  }
}

bool checkSacDirectory(const char *path, std::string &failure) {
  const std::string shown = shownPath(path);
  const int directory = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    const int error = creationError(directory);
    ::close(directory);
    if (error != 0)
      failure = systemFailure(shown, "create files in it", error);
    return error == 0;
  }
  // What is there but not a directory is what opening it will refuse.
  if (errno != ENOENT) {
    failure = systemFailure(
        shown, errno == ENOTDIR && ::access(path, F_OK) == 0 ? "open" : "create", errno);
    return false;
  }
  // Missing: its parent must take it.
  const std::string parent = parentDirectory(path);
  const int above = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const int error = above >= 0 ? creationError(above) : errno;
  if (above >= 0)
    ::close(above);
  if (error != 0)
    failure = systemFailure(shown, "create", error);
  return error == 0;
}

bool openSacDirectory(const char *path, SacDirectory &directory, std::string &failure) {
  directory.path = path;
  if (::mkdir(path, 0777) != 0 && errno != EEXIST) {
    failure = systemFailure(shownPath(path), "create", errno);
    return false;
  }
  directory.descriptor = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory.descriptor < 0) {
    failure = systemFailure(shownPath(path), "open", errno);
    return false;
  }
  return true;
}

void closeSacDirectory(SacDirectory &directory) {
  if (directory.descriptor >= 0)
    ::close(directory.descriptor);
  directory.descriptor = -1;
}

std::array<char, 16> sacFileName(const TraceFileName &name) {
  constexpr std::size_t kDirectoryPart = 7; // "talvek\"
  std::array<char, 16> fileName{};
  std::memcpy(fileName.data(), name.data() + kDirectoryPart, name.size() - kDirectoryPart);
  std::memcpy(fileName.data() + name.size() - kDirectoryPart, ".sac", 4);
  return fileName;
}

std::string sacFileShown(const SacDirectory &directory, const TraceFileName &name) {
  return shownPath(sacPath(directory, sacFileName(name)));
}

bool writeSacFile(const SacDirectory &directory, const TraceFileName &name, const SacTrace &trace,
                  std::span<const float> samples, const ProtectedFiles &protectedFiles,
                  std::span<char> buffer, std::string &failure) {
  const std::array<char, 16> fileName = sacFileName(name);
  const std::string shown = sacFileShown(directory, name);
  OutputFile file;
  if (!openOutputFile(directory.descriptor, fileName.data(), shown,
                      "the SAC file would write over it", Emptying::Never, protectedFiles, file,
                      failure))
    return false;
  placeSacHeader(trace, samples, buffer.first<kSacHeaderSize>());
  placeSacSamples(samples, buffer.data() + kSacHeaderSize);
  return writeWholeFile(file, {buffer.data(), kSacHeaderSize + 4 * samples.size()}, shown, failure);
}

} // namespace zk
