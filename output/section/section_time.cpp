/*
 * Computes where samples fall in time and how strongly each trace is drawn. The axis and the
 * window both take their times from reductionShift and sampleTime, so a sample's place and its
 * being kept agree. With a reduction, sectionTimeAxis reads each trace's run of samples, which
 * must be filled in beforehand, in the form samplesInWindow returns. For amplitudes,
 * sectionReference first passes over all drawn traces, and traceScale then sets one trace against
 * that result, given the same options and traces. Header times are worked out apart from this, in
 * whole ten-thousandths, to avoid binary rounding.
 */
#include "output/section/section_time.h"

#include "format/decimal_scan.h"
#include "format/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace zk {
namespace {

// The natural logarithm of |x|^K, which no distance takes beyond the
// doubles; 0 for K = 0, where |x|^0 is 1 at every distance.
double logWeight(const SectionOptions &options, float distance) {
  // K = 0 has to be caught before the logarithm: at distance 0 the product would be 0 times minus
  // infinity, a NaN. For other K, distance 0 gives minus infinity when K > 0 (weight 0) and plus
  // infinity when K < 0 (no weight).
  if (options.scale != SectionScale::distance || options.exponent == 0.0)
    return 0.0;
  return options.exponent * std::log(std::fabs(static_cast<double>(distance)));
}

// Ten-thousandths of a second as seconds, without trailing zeros or "-0".
std::string tenThousandthsText(std::int64_t tenThousandths) {
  // Negated as unsigned, since the most negative value has no positive counterpart in the signed
  // type.
  const std::uint64_t magnitude = tenThousandths < 0
                                      ? 0 - static_cast<std::uint64_t>(tenThousandths)
                                      : static_cast<std::uint64_t>(tenThousandths);
  std::array<char, 32> text{};
  char *out = text.data();
  if (tenThousandths < 0)
    *out++ = '-';
  out = std::to_chars(out, text.data() + text.size(), magnitude / 10000).ptr;
  std::uint64_t decimals = magnitude % 10000;
  if (decimals != 0) {
    *out++ = '.';
    // Stops once the remainder is 0, which drops trailing zeros but keeps leading ones: 10500
    // leaves 500, written as 0 then 5, giving 1.05.
    for (std::uint64_t place = 1000; decimals != 0; place /= 10) {
      *out++ = static_cast<char>('0' + decimals / place);
      decimals %= place;
    }
  }
  return {text.data(), static_cast<std::size_t>(out - text.data())};
}

// A time computed from the floats read, to the seven digits a float holds.
std::string floatDigits(double value) {
  // Adding 0.0 turns a negative zero into a positive one, so no "-0" is printed.
  return std::string(std::string_view(generalText(value + 0.0, 7)));
}

} // namespace

double reductionShift(const SectionOptions &options, float distance) {
  return options.reduction > 0.0 ? std::fabs(static_cast<double>(distance)) / options.reduction
                                 : 0.0;
}

double sampleTime(const OutputListing &listing, std::int32_t index, double shift) {
  // Multiplying index 0 by a NaN or infinite interval would give NaN, hence the separate case.
  const double offset = index == 0 ? 0.0 : index * static_cast<double>(listing.samplingInterval);
  return listing.startTime + offset - shift;
}

bool placedByTime(const SectionOptions &options) {
  return options.reduction > 0.0 || options.time.given();
}

double distanceWeight(const SectionOptions &options, float distance) {
  if (options.scale != SectionScale::distance)
    return 1.0;
  return std::pow(std::fabs(static_cast<double>(distance)), options.exponent);
}

bool weighable(const SectionOptions &options, float distance) {
  // A NaN logarithm fails this comparison and so counts as not weighable; minus infinity passes,
  // as a weight of 0 is usable.
  return logWeight(options, distance) < std::numeric_limits<double>::infinity();
}

Axis listingTime(const OutputListing &listing) {
  return timeAxis(listing.startTime, listing.samplingInterval, listing.keptSamples);
}

Axis sectionTimeAxis(const OutputListing &listing, const SectionOptions &options,
                     const SectionTraces &traces) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  Axis extent = listingTime(listing);
  if (options.reduction > 0.0) {
    double low = kInfinity;
    double high = -kInfinity;
    for (int k = 0; k < traces.counts.drawn; ++k) {
      // An empty run has no last sample: first + count - 1 would point before its start.
      if (traces.sampleCounts[k] == 0)
        continue;
      const double shift = reductionShift(options, traces.distances[k]);
      const double a = sampleTime(listing, traces.firstSamples[k], shift);
      const double b =
          sampleTime(listing, traces.firstSamples[k] + traces.sampleCounts[k] - 1, shift);
      // Both ends go into both bounds because a negative interval makes the last sample the
      // earliest.
      low = std::min({low, a, b});
      high = std::max({high, a, b});
    }
    // With no samples in any drawn trace, low is still above high and the listing's own span
    // stays. A negative interval keeps its direction: the extent then runs from high to low.
    if (low <= high)
      extent = listing.samplingInterval < 0.0f ? Axis{high, low} : Axis{low, high};
  }
  if (!options.time.given())
    return extent;
  // An end that is not finite is an open one. The extent may run backwards, so its smaller and
  // larger ends are picked; with a window the axis always runs forward.
  const double low =
      std::isfinite(options.time.from) ? options.time.from : std::min(extent.from, extent.to);
  const double high =
      std::isfinite(options.time.to) ? options.time.to : std::max(extent.from, extent.to);
  if (low <= high)
    return {low, high};
  // The given end lies beyond the data on the side left open: the axis runs
  // forward from it over the data's length, as no sample can show where.
  const double length = std::fabs(extent.to - extent.from);
  // For an extent of 0 to 60 and a window open above from 100, low is 100 and high 60, and the
  // axis becomes 100 to 160.
  return std::isfinite(options.time.from) ? Axis{low, low + length} : Axis{high - length, high};
}

SampleRun samplesInWindow(const OutputListing &listing, const SectionOptions &options,
                          float distance) {
  const std::int32_t kept = listing.keptSamples;
  if (!options.time.given())
    return {0, kept};
  // Found from both ends.
  const double shift = reductionShift(options, distance);
  const auto inside = [&](std::int32_t i) {
    // Both ends of the window belong to it. An open end, being infinite, excludes no finite time.
    const double t = sampleTime(listing, i, shift);
    return t >= options.time.from && t <= options.time.to;
  };
  std::int32_t first = 0;
  while (first < kept && !inside(first))
    ++first;
  std::int32_t last = kept - 1;
  // Cannot pass first, which is inside when the loop runs, so a run that was found holds at least
  // one sample. When nothing is inside, first has reached kept and this loop does not start.
  while (last > first && !inside(last))
    --last;
  if (first >= kept)
    return {0, 0};
  return {first, last - first + 1};
}

SectionReference sectionReference(const SectionOptions &options, const SectionTraces &traces) {
  SectionReference reference;
  bool beyondDoubles = false;
  for (int k = 0; k < traces.counts.drawn; ++k) {
    const float distance = traces.distances[k];
    const double weight = distanceWeight(options, distance);
    for (const float magnitude : traces.magnitudes[k]) {
      // At 100 km with K = 400 the weight is 10^800, beyond a double, while its logarithm is only
      // about 1842. Products that became infinite, 0 or subnormal this way switch the whole
      // section to logarithms.
      const double product = weight * magnitude;
      if (std::isfinite(product))
        reference.value = std::max(reference.value, product);
      // A weight that is neither 0 nor infinite in truth, lost to the
      // double's range with its product.
      if (magnitude > 0.0f && weighable(options, distance) &&
          std::isfinite(logWeight(options, distance)) && !std::isnormal(product))
        beyondDoubles = true;
    }
  }
  if (!beyondDoubles)
    return reference;
  // Starts at minus infinity, not 0, because products below 1 have negative logarithms. Zero
  // magnitudes and zero weights have no finite logarithm and are left out.
  reference = {-std::numeric_limits<double>::infinity(), true};
  for (int k = 0; k < traces.counts.drawn; ++k) {
    const double logarithm = logWeight(options, traces.distances[k]);
    if (!std::isfinite(logarithm))
      continue;
    for (const float magnitude : traces.magnitudes[k])
      if (magnitude > 0.0f)
        reference.value =
            std::max(reference.value, logarithm + std::log(static_cast<double>(magnitude)));
  }
  return reference;
}

TraceScale traceScale(const SectionOptions &options, const SectionReference &reference,
                      const SectionTraces &traces, int k, int panel) {
  const double magnitude = traces.magnitudes[k][panel];
  const float distance = traces.distances[k];
  // Under a mode that is neither trace nor distance the weight is 1 for every trace, so all share
  // the section's reference and keep their relative sizes.
  if (options.scale == SectionScale::trace || !weighable(options, distance))
    return {1.0, magnitude};
  if (reference.logarithmic) {
    if (!std::isfinite(reference.value))
      return {0.0, 0.0};
    // The division by the reference is done here by subtracting logarithms, so the reference
    // returned is 1: logarithms of 1840 and 1842 give a weight of exp(-2), about 0.135, though
    // neither number itself fits a double.
    return {std::exp(logWeight(options, distance) - reference.value), 1.0};
  }
  const double weight = distanceWeight(options, distance);
  // A weighted magnitude that is not finite, where the reference did not
  // need logarithms: the trace is drawn to its own peak.
  if (!std::isfinite(weight * magnitude))
    return {1.0, magnitude};
  return {weight, reference.value};
}

UnweightedTraces unweightedTraces(const SectionOptions &options, const SectionTraces &traces) {
  UnweightedTraces unweighted;
  for (int k = 0; k < traces.counts.drawn; ++k) {
    if (weighable(options, traces.distances[k]))
      continue;
    if (unweighted.count < kNamedUnweighted) {
      unweighted.numbers[unweighted.count] = traces.numbers[k];
      unweighted.distances[unweighted.count] = traces.distances[k];
    }
    // Counts on after the arrays are full, so count may exceed kNamedUnweighted and must not be
    // used alone to bound a loop over them.
    ++unweighted.count;
  }
  return unweighted;
}

HeaderTime headerTime(std::string_view field) {
  constexpr int kMostDigits = 13; // times 10^5 samples, the products stay within 63 bits
  if (field.empty())
    return {};
  const DecimalNumber number = scanRealField(field, 4);
  if (number.status != ScanStatus::Number || number.inexactTail)
    return {};
  // value = 0.d1 d2 ... dn x 10^exponent; the digits before `whole` count whole
  // ten-thousandths, those after it must be zeros.
  const std::int64_t whole = std::int64_t{number.exponent} + 4;
  if (number.digitCount > 0 && whole > kMostDigits)
    return {};
  HeaderTime time{true, 0};
  for (int i = 0; i < number.digitCount; ++i) {
    const int digit = number.digits[i] - '0';
    // A digit finer than a ten-thousandth is accepted only if it is 0: 0.00005 has whole = 0 and
    // digit 5, so it is not exact.
    if (i >= whole) {
      if (digit != 0)
        return {};
      continue;
    }
    time.tenThousandths = time.tenThousandths * 10 + digit;
  }
  // Supplies the zeros the digits leave out: 12.5 is 0.125 x 10^2, so whole is 6, and three more
  // zeros turn 125 into 125000 ten-thousandths.
  for (std::int64_t i = number.digitCount; i < whole; ++i)
    time.tenThousandths *= 10;
  if (number.negative)
    time.tenThousandths = -time.tenThousandths;
  return time;
}

ListingTimes listingTimes(const OutputListing &listing) {
  const HeaderTime start = headerTime(listing.startField);
  const HeaderTime end = headerTime(listing.endField);
  const std::int32_t samples = listing.samplesPerTrace;
  const std::int32_t kept = std::min(listing.keptSamples, samples);
  ListingTimes times;
  times.start =
      start.exact ? tenThousandthsText(start.tenThousandths) : shortestString(listing.startTime);
  times.end = end.exact
                  ? tenThousandthsText(end.tenThousandths)
                  : floatDigits(timeAxis(listing.startTime, listing.samplingInterval, samples).to);
  // The order of the cases matters: a trace kept whole repeats the end's text unchanged, and once
  // one kept sample is ruled out too, there are at least three samples, so steps below is never 0.
  if (kept >= samples) {
    times.keptEnd = times.end;
  } else if (kept <= 1) {
    times.keptEnd = times.start;
  } else if (start.exact && end.exact) {
    // The time of sample kept - 1 of samples - 1 steps from start to end,
    // to the nearest ten-thousandth (halves away from zero).
    const std::int64_t steps = samples - 1;
    // The 64-bit difference widens the product; the 13-digit limit in headerTime keeps it in
    // range.
    const std::int64_t product = (kept - 1) * (end.tenThousandths - start.tenThousandths);
    // Integer division cuts towards zero, so half the steps is added to the magnitude and the sign
    // put back. From 0 to 1 s in 4 samples with 3 kept, (20000 + 1) / 3 is 6667, written 0.6667.
    const std::int64_t offset =
        product >= 0 ? (product + steps / 2) / steps : -((-product + steps / 2) / steps);
    times.keptEnd = tenThousandthsText(start.tenThousandths + offset);
  } else {
    times.keptEnd = floatDigits(listingTime(listing).to);
  }
  return times;
}

} // namespace zk
