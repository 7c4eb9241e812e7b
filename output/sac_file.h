// SAC files: the components of a trace, east, north and vertical as in its
// trace files and radial and transverse beside them, each with its full 32-bit
// samples and the trace's geometry in a binary SAC file (header version 6,
// little-endian) that the tools of seismology read.
#pragma once

#include "output/protected_files.h"
#include "output/trace_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zk {

inline constexpr std::size_t kSacHeaderSize = 632;

// What a SAC file tells of its trace beyond the samples.
struct SacTrace {
  std::int32_t traceNumber = 0; // 1, 2, …: the station code T0001, T0002, …
  char component = 'z';         // e, n, z, r (radial) or t (transverse)
  float samplingInterval = 0;   // DELTA
  float startTime = 0;          // B, seconds after the source origin
  float distance = 0;           // DIST, km
  float azimuth = 0;            // degrees: AZ within [0, 360)
  std::string_view title;       // the listing's title; its first 16 characters name the event
};

// The distance in degrees of arc on a sphere of 6371 km radius (GCARC):
// (|distanceKm| × 180) / (6371 × π), π the double nearest it, each operation
// rounded to double, the quotient rounded once to a float.
float greatCircleDegrees(float distanceKm);

// The 632 header bytes of a file holding `samples` (every float field -12345
// unless the trace gives it, so with DEPMIN, DEPMAX and DEPMEN of the finite
// samples, where there are any).
void placeSacHeader(const SacTrace &trace, std::span<const float> samples,
                    std::span<char, kSacHeaderSize> header);

// The samples as little-endian 32-bit floats at `out`, 4 bytes each.
void placeSacSamples(std::span<const float> samples, char *out);

// The directory the SAC files go into, open for the whole run.
struct SacDirectory {
  const char *path = nullptr; // as given in the runstring
  int descriptor = -1;
};

// Before any file of the run is created or emptied: the directory exists or
// can be made (its parent exists and takes new entries), is a directory, and
// takes new files; false with the one-line `failure` that opening it or
// writing into it would give. Nothing is created.
bool checkSacDirectory(const char *path, std::string &failure);

// Creates the directory when it is missing (its parent must exist) and opens
// it; false with a one-line `failure` message naming the path otherwise.
bool openSacDirectory(const char *path, SacDirectory &directory, std::string &failure);
void closeSacDirectory(SacDirectory &directory);

// r0123a045.e.sac for the trace file talvek\r0123a045.e, NUL-terminated; a
// radial or transverse file takes the trace file name with r or t as its
// component letter (r0123a045.r.sac).
std::array<char, 16> sacFileName(const TraceFileName &name);

// The SAC file of the trace file `name` as messages show it: sac/r0123a045.e.sac.
std::string sacFileShown(const SacDirectory &directory, const TraceFileName &name);

// Creates or replaces the SAC file of the trace file `name` in the directory
// and writes header and samples in one piece from `buffer`, which must hold
// kSacHeaderSize + 4 bytes per sample; false with a one-line `failure`, also
// before anything is written when the file is one of `protectedFiles`.
bool writeSacFile(const SacDirectory &directory, const TraceFileName &name, const SacTrace &trace,
                  std::span<const float> samples, const ProtectedFiles &protectedFiles,
                  std::span<char> buffer, std::string &failure);

} // namespace zk
