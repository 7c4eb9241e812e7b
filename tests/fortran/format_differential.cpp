// Compares the record formatting with the Fortran runtime's formatted I/O.
// The same values are written and the same records read by FixedColumnFormat
// and by format_reference (compiled with gfortran); every answer must agree
// character for character and bit for bit.
//
// Usage: format_differential REFERENCE_PROGRAM WORK_DIRECTORY
#include "format/layout.h"
#include "format/record_reader.h"
#include "format/record_writer.h"
#include "tests/support/float_midpoints.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zk {
namespace {

// The request modes of format_reference.
enum class Mode : char { WriteReal = 'W', WriteInteger = 'I', ReadReal = 'R', ReadInteger = 'N' };

struct Section {
  Mode mode = Mode::WriteReal;
  std::string layout;
  int repeat = 1; // values written per line, or read per record
  std::vector<std::string> requests;
};

constexpr int kMaxRepeat = 16; // as in format_reference
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// mt19937's output sequence is fixed by the standard: the tables are the same
// on every platform.
using Rng = std::mt19937;

int below(Rng &rng, int bound) {
  return static_cast<int>(rng() % static_cast<std::uint32_t>(bound));
}
bool oneIn(Rng &rng, int odds) {
  return below(rng, odds) == 0;
}
char randomDigit(Rng &rng) {
  return static_cast<char>('0' + below(rng, 10));
}

std::int32_t bitsOf(float value) {
  return std::bit_cast<std::int32_t>(value);
}

// ---- Values to write --------------------------------------------------------

// Zeros, the ends of the range, and values next to rounding ties and carries
// of the written layouts, each with both signs and two neighbours either side
// (+Infinity, the neighbour above the largest float, has a section of its own).
std::vector<float> edgeFloats() {
  const float seeds[] = {0.0f,          0x1p-149f,     0x1.fffffcp-127f,
                         0x1p-126f,     3.4028235e38f, 1.0f,
                         0.1f,          0.5f,          9.9995f,
                         0.99995f,      99.95f,        99.96f,
                         999.96f,       9.95f,         99999.5f,
                         0.05f,         0.15f,         0.25f,
                         0.35f,         0.75f,         2.25f,
                         0.0078125f,    0.0234375f,    0.03125f,
                         0.09375f,      12345.0f,      12355.0f,
                         1234.5f,       1235.5f,       999.9999f,
                         999.99995f,    99.999995f,    5e-7f,
                         4.9999997e-7f, 9.9999999e-6f, 0.00005f,
                         0.5e-44f,      1e-45f,        1e10f,
                         1e38f,         0.99999995f,   9.9999995e37f};
  std::vector<float> values;
  for (float seed : seeds) {
    for (float value : {seed, -seed}) {
      float up = value;
      float down = value;
      values.push_back(value);
      for (int step = 0; step < 2; ++step) {
        up = std::nextafter(up, kInfinity);
        down = std::nextafter(down, -kInfinity);
        if (up != kInfinity)
          values.push_back(up);
        values.push_back(down);
      }
    }
  }
  return values;
}

// Any finite float, both signs, every exponent equally likely.
void addRandomFloats(Rng &rng, int count, std::vector<float> &values) {
  while (count > 0) {
    const std::uint32_t bits = rng();
    if ((bits & 0x7f800000u) == 0x7f800000u)
      continue;
    values.push_back(std::bit_cast<float>(bits));
    --count;
  }
}

// The floats nearest to a decimal with a 5 just past its last digit (1 to 9
// digits, some all nines), and their neighbours: these round as ties or
// carry into a new leading digit in e and f output.
void addNearTies(Rng &rng, int count, std::vector<float> &values) {
  for (int i = 0; i < count; ++i) {
    const int digits = 1 + below(rng, 9);
    const bool nines = oneIn(rng, 8);
    std::string text = oneIn(rng, 2) ? "-0." : "0.";
    for (int d = 0; d < digits; ++d)
      text += nines ? '9' : randomDigit(rng);
    text += '5';
    const int exponent = oneIn(rng, 4) ? below(rng, 84) - 45 : below(rng, 17) - 8;
    text += 'e' + std::to_string(exponent);
    const float nearest = std::strtof(text.c_str(), nullptr);
    values.push_back(nearest);
    values.push_back(std::nextafter(nearest, kInfinity));
    values.push_back(std::nextafter(nearest, -kInfinity));
  }
}

// Short binary fractions n / 2^k: their decimals end in 5, so they are exact
// ties of e and f output at some number of digits.
void addBinaryFractions(Rng &rng, int count, std::vector<float> &values) {
  for (int i = 0; i < count; ++i) {
    const auto numerator = static_cast<float>(rng() & 0xffffffu);
    const float value = std::ldexp(numerator, below(rng, 40) - 30);
    values.push_back(oneIn(rng, 2) ? -value : value);
  }
}

Section realWriteSection(const std::vector<float> &values, std::string layout, int repeat) {
  Section section{Mode::WriteReal, std::move(layout), repeat, {}};
  for (float value : values)
    section.requests.push_back(std::to_string(bitsOf(value)));
  return section;
}

std::vector<std::int32_t> integersToWrite(Rng &rng) {
  std::vector<std::int32_t> values = {0, std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max()};
  for (std::int64_t power = 1; power <= 1000000000; power *= 10)
    for (std::int64_t value : {power, power - 1, -power, 1 - power})
      values.push_back(static_cast<std::int32_t>(value));
  for (int i = 0; i < 20000; ++i) {
    std::int64_t modulus = 1;
    for (int digits = 1 + below(rng, 10); digits > 0; --digits)
      modulus *= 10;
    const std::int64_t value = static_cast<std::int64_t>(rng()) % modulus;
    if (value <= std::numeric_limits<std::int32_t>::max())
      values.push_back(static_cast<std::int32_t>(oneIn(rng, 2) ? -value : value));
  }
  return values;
}

// ---- Records to read --------------------------------------------------------

// Places a field's text in `width` columns: right-justified or at a random
// offset; the record may end after the text (a short record reads blank-padded).
std::string placeInField(Rng &rng, const std::string &text, int width) {
  const int room = width - static_cast<int>(text.size());
  const int offset = oneIn(rng, 2) ? room : below(rng, room + 1);
  std::string field(static_cast<std::size_t>(offset), ' ');
  field += text;
  if (oneIn(rng, 2))
    field.resize(static_cast<std::size_t>(width), ' ');
  return field;
}

// Blanks anywhere inside a field are ignored: adds a few while they fit.
void insertBlanks(Rng &rng, std::string &text, int width) {
  if (!oneIn(rng, 4))
    return;
  for (int blanks = 1 + below(rng, 2); blanks > 0 && static_cast<int>(text.size()) < width;
       --blanks) {
    const auto at = static_cast<std::size_t>(below(rng, static_cast<int>(text.size()) + 1));
    text = text.substr(0, at) + ' ' + text.substr(at);
  }
}

std::string randomExponent(Rng &rng) {
  static constexpr std::array<const char *, 8> kMarks = {"E", "e", "D", "d", "E+", "E-", "D-", ""};
  const char *mark = kMarks[static_cast<std::size_t>(below(rng, kMarks.size()))];
  std::string text = mark;
  if (text.empty())
    text = oneIn(rng, 2) ? "+" : "-"; // a bare sign starts the exponent
  text += randomDigit(rng);
  if (oneIn(rng, 2))
    text += randomDigit(rng);
  return text;
}

// One real field of `width` columns in a shape the rules accept: optional
// sign, digits with an optional point, an optional exponent, blanks inside.
std::string randomRealField(Rng &rng, int width) {
  for (;;) {
    std::string text;
    if (oneIn(rng, 3))
      text += oneIn(rng, 2) ? '-' : '+';
    const int digits = 1 + below(rng, width);
    const int point = oneIn(rng, 2) ? -1 : below(rng, digits + 1);
    for (int d = 0; d < digits; ++d) {
      if (d == point)
        text += '.';
      text += randomDigit(rng);
    }
    if (point == digits)
      text += '.';
    if (oneIn(rng, 2))
      text += randomExponent(rng);
    if (static_cast<int>(text.size()) > width)
      continue;
    insertBlanks(rng, text, width);
    return placeInField(rng, text, width);
  }
}

std::string randomIntegerField(Rng &rng, int width) {
  std::string text;
  if (oneIn(rng, 3))
    text += oneIn(rng, 2) ? '-' : '+';
  for (int digits = 1 + below(rng, width - static_cast<int>(text.size())); digits > 0; --digits)
    text += randomDigit(rng);
  insertBlanks(rng, text, width);
  return placeInField(rng, text, width);
}

// Hand-picked real fields: every exponent form, blanks, signed zeros, the
// ends of the float range; each layout reads those that fit its width.
const std::vector<std::string> &edgeRealFields() {
  static const std::vector<std::string> fields = {
      "",         "0",          "-0",      "+0.",       "-.0",       "1",        "-1",
      "12345678", "-1234567",   "1.5",     ".5",        "5.",        "1E2",      "1e2",
      "1D2",      "1d2",        "1+2",     "1-2",       "1.+2",      "1.5E+2",   "1.5E-2",
      "-1.5D-02", " 1 2 3 4",   "1 . 5",   "- 1.5",     "1.5 E 2",   "   12",    "12   ",
      "0000001",  "1.4E-45",    "1E-45",   "7E-46",     "8E-46",     "-7.1E-46", "1E38",
      "3.4E38",   "3.5E38",     "1E39",    "-1E39",     "1E99",      "1E-99",    "-1E-99",
      "99999999", "9999999999", "0.00001", "-.0001E-9", "123456E-2", "9.9995",   "0.99995"};
  return fields;
}

Section realReadSection(Rng &rng, const std::string &layout, int width, int count) {
  Section section{Mode::ReadReal, layout, 1, {}};
  for (const std::string &field : edgeRealFields())
    if (static_cast<int>(field.size()) <= width)
      section.requests.push_back(field);
  for (int i = 0; i < count; ++i)
    section.requests.push_back(randomRealField(rng, width));
  return section;
}

// Records of the listing's sample lines: (1x,f8.4,6(1x,e10.4)), with any
// character in the skipped columns.
Section sampleLineSection(Rng &rng, int count) {
  Section section{Mode::ReadReal, "(1x,f8.4,6(1x,e10.4))", 7, {}};
  for (int i = 0; i < count; ++i) {
    std::string record(1, static_cast<char>(' ' + below(rng, 95)));
    std::string field = randomRealField(rng, 8);
    record += field.append(8 - field.size(), ' ');
    for (int column = 0; column < 6; ++column) {
      record += static_cast<char>(' ' + below(rng, 95));
      field = randomRealField(rng, 10);
      record += column == 5 ? field : field.append(10 - field.size(), ' ');
    }
    section.requests.push_back(record);
  }
  return section;
}

// Records of the listing's trace header lines: (4x,f10.4,5x,f6.2).
Section traceHeaderSection(Rng &rng, int count) {
  Section section{Mode::ReadReal, "(4x,f10.4,5x,f6.2)", 2, {}};
  for (int i = 0; i < count; ++i) {
    std::string distance = randomRealField(rng, 10);
    distance.resize(10, ' ');
    section.requests.push_back("dist" + distance + " azi=" + randomRealField(rng, 6));
  }
  return section;
}

// Each midpoint as it stands (a tie: to even), just above and just below, and
// with zeros beyond the 120 digits the scanner keeps and then a last digit
// that breaks the tie.
void addMidpointFields(std::uint32_t bits, Rng &rng, std::vector<std::string> &fields) {
  const ExactDecimal exact = exactMidpoint(bits);
  const std::string sign = oneIn(rng, 2) ? "-" : "";
  const std::string zeros(200 - exact.digits.size(), '0');
  fields.push_back(sign + exact.digits + exact.exponent);
  fields.push_back(sign + justAbove(exact.digits) + exact.exponent);
  fields.push_back(sign + justBelow(exact.digits) + exact.exponent);
  fields.push_back(sign + exact.digits + zeros + exact.exponent);
  fields.push_back(sign + exact.digits + zeros + "1" + exact.exponent);
}

Section midpointSection(Rng &rng, int count) {
  Section section{Mode::ReadReal, "(e250.4)", 1, {}};
  for (std::uint32_t bits : {0u, 1u, 2u, 3u, 0x7ffffeu, 0x7fffffu, 0x800000u, 0x800001u,
                             0x3f7fffffu, 0x3f800000u, 0x7f7ffffeu, 0x7f7fffffu})
    addMidpointFields(bits, rng, section.requests);
  for (int i = 0; i < count; ++i)
    addMidpointFields(rng() % 0x7f800000u, rng, section.requests);
  return section;
}

Section integerReadSection(Rng &rng, const std::string &layout, int width, int count) {
  Section section{Mode::ReadInteger, layout, 1, {}};
  for (const char *field : {"", "0", "-0", "+7", " - 4 2", "4 2", "-9999", "99999", "-99", "999"})
    if (static_cast<int>(std::char_traits<char>::length(field)) <= width)
      section.requests.emplace_back(field);
  for (int i = 0; i < count; ++i)
    section.requests.push_back(randomIntegerField(rng, width));
  return section;
}

// Fields that both sides must refuse. Inputs the runtime takes although the
// rules refuse them are left out: a sign or a point without digits, "E5"
// (the runtime reads 0), "+-1", Q exponents, and Inf/NaN spellings.
std::vector<Section> refusedFieldSections() {
  Section reals{Mode::ReadReal,
                "(f8.4)",
                1,
                {"1E", "1E+", "1e-", "1.2.3", "1-", "1+", "12a", "1E5E5", "1.5E2.5", "1D", "1D-",
                 "0x10", "1.5.", "1E+-2", "1EE5", "1 E", "1.5Q"}};
  Section integers{Mode::ReadInteger,
                   "(i5)",
                   1,
                   {"+", "-", "1.5", "1-", "1e2", "12a", "--1", "1+1", "+ -1", ".", "a"}};
  Section ranges{Mode::ReadInteger,
                 "(i11)",
                 1,
                 {"2147483647", "-2147483648", "2147483648", "-2147483649", "99999999999"}};
  return {reals, integers, ranges};
}

// The edge table, random floats of every exponent, values next to ties and
// carries, and exact ties.
std::vector<float> realsToWrite(Rng &rng) {
  std::vector<float> reals = edgeFloats();
  reals.push_back(std::numeric_limits<float>::quiet_NaN());
  reals.push_back(-std::numeric_limits<float>::quiet_NaN());
  reals.push_back(-kInfinity);
  addRandomFloats(rng, 100000, reals);
  addNearTies(rng, 40000, reals);
  addBinaryFractions(rng, 20000, reals);
  return reals;
}

void addWriteSections(Rng &rng, std::vector<Section> &sections) {
  const std::vector<float> reals = realsToWrite(rng);
  sections.push_back(realWriteSection(
      reals, "(e10.4,f10.6,f5.1,e12.5,e9.2,f8.4,e16.9,f12.3,f6.0,f4.1,f3.1,e8.1,e40.30)", 13));
  // +Infinity leaves out the 8-column fields: there the runtime spells it
  // "Infinity" while our rule writes the long spelling only from 9 columns,
  // so that +Inf and -Inf are spelt alike in every width.
  sections.push_back(realWriteSection(
      {kInfinity}, "(e10.4,f10.6,f5.1,e12.5,e9.2,e16.9,f12.3,f6.0,f4.1,f3.1,f2.1,e40.30)", 12));
  Section integers{Mode::WriteInteger, "(i5,i4,i3,i8,i10,i1,i11)", 7, {}};
  for (std::int32_t value : integersToWrite(rng))
    integers.requests.push_back(std::to_string(value));
  sections.push_back(integers);
  // Values outlasting the layout, and quoted texts. Left out: layouts with an
  // inner group, where the runtime restarts from the last group but our
  // layout restarts from its beginning, and an nx just before the value
  // descriptor where the values run out, which we write as n blanks and the
  // runtime leaves off the end of the line.
  sections.push_back(
      realWriteSection(std::vector<float>(reals.begin(), reals.begin() + 5000), "(5e10.4)", 7));
  for (const char *layout : {"(i3,' |',i3,' |')", "('0,',i3,',',i8,', 0.8')", "(i10,'(5e10.4)')"}) {
    Section texts{Mode::WriteInteger, layout, 3, {}};
    texts.requests.assign(integers.requests.begin(), integers.requests.begin() + 200);
    sections.push_back(texts);
  }
}

void addReadSections(Rng &rng, std::vector<Section> &sections) {
  sections.push_back(realReadSection(rng, "(f8.4)", 8, 40000));
  sections.push_back(realReadSection(rng, "(e10.4)", 10, 40000));
  sections.push_back(realReadSection(rng, "(f10.4)", 10, 40000));
  sections.push_back(realReadSection(rng, "(f6.2)", 6, 40000));
  sections.push_back(sampleLineSection(rng, 20000));
  sections.push_back(traceHeaderSection(rng, 5000));
  sections.push_back(midpointSection(rng, 4000));
  sections.push_back(integerReadSection(rng, "(i5)", 5, 20000));
  sections.push_back(integerReadSection(rng, "(i3)", 3, 20000));
  for (Section &refused : refusedFieldSections())
    sections.push_back(std::move(refused));
}

std::vector<Section> buildSections() {
  Rng rng(20240611u);
  std::vector<Section> sections;
  addWriteSections(rng, sections);
  addReadSections(rng, sections);
  return sections;
}

// ---- FixedColumnFormat's answers --------------------------------------------

// The lines written, joined by '\n' (values outlasting the layout write more than one).
template <typename Value> std::string writtenLines(const Layout &layout, Value value, int repeat) {
  std::array<Value, kMaxRepeat> values{};
  values.fill(value);
  std::string lines;
  int count = 0;
  const WriteStatus status =
      writeRecords(layout, std::span<const Value>(values.data(), static_cast<std::size_t>(repeat)),
                   [&](std::string_view line) {
                     if (count++ > 0)
                       lines += '\n';
                     lines += line;
                   });
  return status == WriteStatus::Written ? lines : "WRITE FAILED";
}

template <typename Value>
std::string readValues(const Layout &layout, const std::string &record, int repeat) {
  std::array<Value, kMaxRepeat> values{};
  std::array<ReadTarget, kMaxRepeat> targets;
  for (int i = 0; i < repeat; ++i)
    targets[static_cast<std::size_t>(i)] = &values[static_cast<std::size_t>(i)];
  if (!readRecord(layout, record,
                  std::span<const ReadTarget>(targets.data(), static_cast<std::size_t>(repeat)))
           .ok())
    return "ERR";
  std::string answer;
  for (int i = 0; i < repeat; ++i) {
    if (i > 0)
      answer += ' ';
    if constexpr (std::is_same_v<Value, float>)
      answer += std::to_string(bitsOf(values[static_cast<std::size_t>(i)]));
    else
      answer += std::to_string(values[static_cast<std::size_t>(i)]);
  }
  return answer;
}

std::string ourAnswer(const Section &section, const Layout &layout, const std::string &request) {
  switch (section.mode) {
  case Mode::WriteReal:
    return writtenLines(layout, std::bit_cast<float>(std::stoi(request)), section.repeat);
  case Mode::WriteInteger:
    return writtenLines(layout, std::int64_t{std::stoi(request)}, section.repeat);
  case Mode::ReadReal:
    return readValues<float>(layout, request, section.repeat);
  case Mode::ReadInteger:
    return readValues<std::int32_t>(layout, request, section.repeat);
  }
  return {};
}

// ---- The comparison ---------------------------------------------------------

void writeRequests(const std::vector<Section> &sections, const std::string &path) {
  std::ofstream out(path, std::ios::binary);
  for (const Section &section : sections) {
    out << static_cast<char>(section.mode) << ' ' << section.requests.size() << ' '
        << section.repeat << '\n'
        << section.layout << '\n';
    for (const std::string &request : section.requests)
      out << request << '\n';
  }
}

// The next `count` lines of the answers, joined by '\n'.
std::string nextLines(std::istream &answers, std::ptrdiff_t count) {
  std::string lines;
  std::string line;
  for (std::ptrdiff_t i = 0; i < count && std::getline(answers, line); ++i)
    lines += (i > 0 ? "\n" : "") + line;
  return lines;
}

// Compares one section's answers; returns the number of disagreements.
int compareSection(const Section &section, std::istream &theirs) {
  Layout layout;
  if (!parseLayout(section.layout, layout)) {
    std::cout << "layout " << section.layout << " is refused\n";
    return 1;
  }
  int disagreements = 0;
  for (const std::string &request : section.requests) {
    const std::string ours = ourAnswer(section, layout, request);
    const std::string their = nextLines(theirs, 1 + std::count(ours.begin(), ours.end(), '\n'));
    if (ours == their)
      continue;
    if (++disagreements <= 10)
      std::cout << "  " << static_cast<char>(section.mode) << ' ' << section.layout << " ["
                << request << "]\n    ours:    [" << ours << "]\n    fortran: [" << their << "]\n";
  }
  std::cout << static_cast<char>(section.mode) << ' ' << section.layout << ": "
            << section.requests.size() << " requests, " << disagreements << " disagreements\n";
  return disagreements;
}

int run(const std::string &reference, const std::string &directory) {
  const std::vector<Section> sections = buildSections();
  const std::string requests = directory + "/format_requests.txt";
  const std::string answers = directory + "/format_answers.txt";
  writeRequests(sections, requests);
  const auto start = std::chrono::steady_clock::now();
  const std::string command = "'" + reference + "' '" + requests + "' '" + answers + "'";
  if (std::system(command.c_str()) != 0) {
    std::cout << "the reference program failed: " << command << '\n';
    return 1;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::cout << "Fortran runtime answered in " << elapsed.count() << " s\n";
  std::ifstream theirs(answers, std::ios::binary);
  int disagreements = 0;
  for (const Section &section : sections)
    disagreements += compareSection(section, theirs);
  std::string extra;
  if (std::getline(theirs, extra)) {
    std::cout << "the reference program gave more answers than requests\n";
    return 1;
  }
  return disagreements == 0 ? 0 : 1;
}

} // namespace
} // namespace zk

int main(int argc, char **argv) {
  if (argc != 3) {
    std::cerr << "usage: format_differential REFERENCE_PROGRAM WORK_DIRECTORY\n";
    return 2;
  }
  return zk::run(argv[1], argv[2]);
}
