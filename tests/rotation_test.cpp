#include "kernels/dispatch.h"
#include "processing/rotation.h"
#include "support/float_bits.h"
#include "support/kernel_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace zk {
namespace {

// The cases with expected values run the portable kernel; every other set
// is compared with it below.
void combineAndRotate(SampleMatrix &matrix, std::int32_t rows, CosineSine cs) {
  portableKernels().combineAndRotate(matrix, rows, cs);
}

std::unique_ptr<SampleMatrix> zeroMatrix() {
  return std::make_unique<SampleMatrix>(SampleMatrix{});
}

void setRow(SampleMatrix &matrix, std::int32_t row, const std::array<float, 6> &values) {
  for (int column = 1; column <= 6; ++column) {
    matrix.at(row, column) = values[column - 1];
  }
}

TEST(DegreeToRadianFactor, IsTheFloatNearestPiOver180) {
  // π/180 to 36 digits; the compiler rounds the literal once to the nearest float.
  constexpr float nearest = 0.0174532925199432957692369076848861271f;
  EXPECT_EQ(bits(degreeToRadianFactor()), bits(nearest));
  EXPECT_EQ(bits(degreeToRadianFactor()), 0x3C8EFA35u);
}

// Expected values: the angle (float)(azimuth × 0x1.1df46ap-6), then cos and sin
// of that exact float angle evaluated at 300 bits and rounded once to a float.
struct AngleCase {
  float azimuth;
  float cosine;
  float sine;
};

TEST(AzimuthCosineSine, MatchesCorrectlyRoundedValuesOfTheFloatAngle) {
  const AngleCase cases[] = {
      {0.0f, 1.0f, 0.0f},
      // angle = float nearest π/2, above it by 4.37e-8: cos = −(angle − π/2) to first order
      {90.0f, -0x1.777a5cp-25f, 1.0f},
      {180.0f, -1.0f, -0x1.777a5cp-24f},
      {-10.0f, 0x1.f838b8p-1f, -0x1.63a1a8p-3f},
      // 360 × factor is exactly 4 × (90 × factor): sin is twice that of 180, negated
      {360.0f, 1.0f, 0x1.777a5cp-23f},
      // a float-precision sine (glibc sinf) is one unit in the last place high here
      {6.1f, 0x1.fd19dcp-1f, 0x1.b341f2p-4f},
      // and a float-precision cosine (glibc cosf) one unit high here
      {10.91f, 0x1.f6bef6p-1f, 0x1.839e52p-3f},
      // an angle formed in double (51 × π/180, rounded once) is one unit in the last place higher
      {51.0f, 0x1.42364ap-1f, 0x1.8de612p-1f},
  };
  for (const AngleCase &c : cases) {
    const CosineSine cs = azimuthCosineSine(c.azimuth);
    EXPECT_EQ(bits(cs.cosine), bits(c.cosine)) << c.azimuth;
    EXPECT_EQ(bits(cs.sine), bits(c.sine)) << c.azimuth;
  }
}

TEST(CombineAndRotate, AzimuthZeroAddsTheTriplesAndSwapsTheHorizontals) {
  auto matrix = zeroMatrix();
  // Row 1: each sum rounds (1 + 2^-23 + 2^-24 is a tie, to even 1 + 2^-22).
  setRow(*matrix, 1, {1.0f, 1.0f + 0x1p-23f, -3.0f, 0x1p-24f, 0x1p-24f, 0.5f});
  setRow(*matrix, 2, {-7.25f, 2.0f, 4.0f, 0.25f, -0.5f, 1.0f});
  combineAndRotate(*matrix, 2, azimuthCosineSine(0.0f));

  EXPECT_EQ(matrix->at(1, 1), 1.0f + 0x1p-22f); // east = second horizontal
  EXPECT_EQ(matrix->at(1, 2), 1.0f);            // north = first horizontal
  EXPECT_EQ(matrix->at(1, 3), -2.5f);
  EXPECT_EQ(matrix->at(1, 4), 1.0f);            // radial: 1 + 2^-24, a tie, to even
  EXPECT_EQ(matrix->at(1, 5), 1.0f + 0x1p-22f); // transverse: the sum as stored
  EXPECT_EQ(matrix->at(2, 1), 1.5f);
  EXPECT_EQ(matrix->at(2, 2), -7.0f);
  EXPECT_EQ(matrix->at(2, 3), 5.0f);
}

TEST(CombineAndRotate, SingleHorizontalPulsesLandOnOneAxis) {
  auto matrix = zeroMatrix();
  setRow(*matrix, 1, {2.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  setRow(*matrix, 2, {0.0f, -6.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  combineAndRotate(*matrix, 2, azimuthCosineSine(90.0f));
  // At 90° the first horizontal is east and the second is negated north.
  EXPECT_EQ(matrix->at(1, 1), 2.5f);
  EXPECT_LE(std::fabs(matrix->at(1, 2)), 1e-7f * 2.5f);
  EXPECT_LE(std::fabs(matrix->at(2, 1)), 1e-7f * 6.0f);
  EXPECT_EQ(matrix->at(2, 2), 6.0f);

  setRow(*matrix, 1, {0.0f, 3.75f, 0.0f, 0.0f, 0.0f, 0.0f});
  combineAndRotate(*matrix, 1, azimuthCosineSine(0.0f));
  EXPECT_EQ(matrix->at(1, 1), 3.75f);
  EXPECT_EQ(matrix->at(1, 2), 0.0f);
}

TEST(CombineAndRotate, AzimuthOneEightyNegatesBothHorizontals) {
  auto matrix = zeroMatrix();
  const float h1 = 3.0f;
  const float h2 = -7.0f;
  setRow(*matrix, 1, {h1, h2, 1.0f, 0.0f, 0.0f, 0.0f});
  combineAndRotate(*matrix, 1, azimuthCosineSine(180.0f));
  const float tolerance = 1e-7f * (std::fabs(h1) + std::fabs(h2));
  EXPECT_NEAR(matrix->at(1, 1), -h2, tolerance);
  EXPECT_NEAR(matrix->at(1, 2), -h1, tolerance);
  EXPECT_EQ(matrix->at(1, 3), 1.0f);
}

TEST(CombineAndRotate, UnitHorizontalsGiveTheCosineAndSineExactly) {
  const CosineSine cs = azimuthCosineSine(30.0f);
  auto matrix = zeroMatrix();
  // Rows 1–2 have zero second triples; row 3 makes the same unit first
  // horizontal out of both triples.
  setRow(*matrix, 1, {1.0f, 0.0f, 0.125f, 0.0f, 0.0f, 0.0f});
  setRow(*matrix, 2, {0.0f, 1.0f, -9.0f, 0.0f, 0.0f, 0.0f});
  setRow(*matrix, 3, {0.75f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f});
  combineAndRotate(*matrix, 3, cs);
  for (std::int32_t row : {1, 3}) {
    EXPECT_EQ(bits(matrix->at(row, 1)), bits(cs.sine)) << row;
    EXPECT_EQ(bits(matrix->at(row, 2)), bits(cs.cosine)) << row;
  }
  EXPECT_EQ(matrix->at(1, 3), 0.125f);
  EXPECT_EQ(bits(matrix->at(2, 1)), bits(cs.cosine));
  EXPECT_EQ(bits(matrix->at(2, 2)), bits(-cs.sine));
  EXPECT_EQ(matrix->at(2, 3), -9.0f);
}

TEST(CombineAndRotate, OnlyTheKeptRowsChange) {
  auto matrix = zeroMatrix();
  for (std::int32_t row = 1; row <= 10; ++row) {
    for (int column = 1; column <= 6; ++column) {
      matrix->at(row, column) = static_cast<float>(row * 10 + column);
    }
  }
  const auto before = std::make_unique<SampleMatrix>(*matrix);
  combineAndRotate(*matrix, 3, azimuthCosineSine(0.0f));
  for (std::int32_t row = 1; row <= 3; ++row) {
    EXPECT_EQ(matrix->at(row, 1), before->at(row, 2) + before->at(row, 5)) << row;
    EXPECT_EQ(matrix->at(row, 2), before->at(row, 1) + before->at(row, 4)) << row;
    EXPECT_EQ(matrix->at(row, 3), before->at(row, 3) + before->at(row, 6)) << row;
    // The horizontal sums before the rotation: radial and transverse.
    EXPECT_EQ(matrix->at(row, 4), before->at(row, 1) + before->at(row, 4)) << row;
    EXPECT_EQ(matrix->at(row, 5), before->at(row, 2) + before->at(row, 5)) << row;
    EXPECT_EQ(matrix->at(row, 6), before->at(row, 6)) << row;
  }
  for (std::int32_t row = 4; row <= 10; ++row) {
    for (int column = 1; column <= 6; ++column) {
      EXPECT_EQ(bits(matrix->at(row, column)), bits(before->at(row, column)))
          << row << ',' << column;
    }
  }
}

// The radial and transverse outputs rotate the horizontal sums again, so
// columns 4 and 5 keep them: the float sums (a float addition rounds as the
// 64-bit sum rounded once), over exactly the combined rows.
TEST(CombineAndRotate, ColumnsFourAndFiveKeepTheHorizontalSums) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> exponent(-40, 40);
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  auto matrix = zeroMatrix();
  constexpr std::int32_t kRows = 1000;
  for (std::int32_t row = 1; row <= kRows + 1; ++row)
    for (int column = 1; column <= 6; ++column)
      matrix->at(row, column) = std::ldexp(mantissa(random), exponent(random));
  const auto before = std::make_unique<SampleMatrix>(*matrix);
  combineAndRotate(*matrix, kRows, azimuthCosineSine(37.5f));
  for (std::int32_t row = 1; row <= kRows; ++row) {
    const float h1 = before->at(row, 1) + before->at(row, 4);
    const float h2 = before->at(row, 2) + before->at(row, 5);
    ASSERT_EQ(bits(matrix->at(row, 4)), bits(h1)) << row;
    ASSERT_EQ(bits(matrix->at(row, 5)), bits(h2)) << row;
  }
  for (int column = 1; column <= 6; ++column)
    EXPECT_EQ(bits(matrix->at(kRows + 1, column)), bits(before->at(kRows + 1, column)));
}

TEST(CombineAndRotate, NoRowsChangeNothing) {
  auto matrix = zeroMatrix();
  setRow(*matrix, 1, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f});
  for (std::int32_t rows : {0, -1}) {
    combineAndRotate(*matrix, rows, azimuthCosineSine(45.0f));
    EXPECT_EQ(matrix->at(1, 1), 1.0f);
    EXPECT_EQ(matrix->at(1, 2), 2.0f);
    EXPECT_EQ(matrix->at(1, 3), 3.0f);
  }
}

TEST(CombineAndRotate, RotationRoundsOnlyTheWideResult) {
  // With c = 1 + 2^-12 and s = −(1 − 2^-12), (1 + 2^-12)·c − (1 − 2^-12) is exactly
  // 3·2^-12 + 2^-24, a float; rounding the product (1 + 2^-12)^2 to a float first
  // (a tie, to even 1 + 2^-11) would lose the 2^-24.
  const CosineSine cs{1.0f + 0x1p-12f, -(1.0f - 0x1p-12f)};
  auto matrix = zeroMatrix();
  setRow(*matrix, 1, {1.0f, 1.0f, 0.0f, 0.0f, 0x1p-12f, 0.0f});  // h2 = 1 + 2^-12
  setRow(*matrix, 2, {1.0f, -1.0f, 0.0f, 0x1p-12f, 0.0f, 0.0f}); // h1 = 1 + 2^-12
  combineAndRotate(*matrix, 2, cs);

  const float exact = 0x1.8p-11f + 0x1p-24f;
  EXPECT_EQ(bits(matrix->at(1, 1)), bits(exact));           // east = h2·c + h1·s
  EXPECT_EQ(bits(matrix->at(1, 2)), bits(2.0f + 0x1p-12f)); // 2 + 2^-12 − 2^-24, rounded
  EXPECT_EQ(bits(matrix->at(2, 1)), bits(-2.0f - 0x1p-12f));
  EXPECT_EQ(bits(matrix->at(2, 2)), bits(exact)); // north = h1·c − h2·s
  // The sums are kept as rounded once, before either rotation.
  EXPECT_EQ(bits(matrix->at(1, 4)), bits(1.0f));
  EXPECT_EQ(bits(matrix->at(1, 5)), bits(1.0f + 0x1p-12f));
  EXPECT_EQ(bits(matrix->at(2, 4)), bits(1.0f + 0x1p-12f));
  EXPECT_EQ(bits(matrix->at(2, 5)), bits(-1.0f));
}

// Each vector kernel the processor offers against the portable one, bit for
// bit: every row count up to a few groups of eight (the rows beyond the last
// whole group take the portable path) and a whole trace, at azimuths of every
// quadrant, of values such as a listing gives: every exponent, zeros of both
// signs, subnormals, infinities, and values near the largest float whose
// sums overflow (an infinite sum of opposite infinities and a rotation of an
// infinity by a zero cosine or sine are NaN, in both), and the processor's
// NaN itself, as such sums leave it in the matrix.
TEST(CombineAndRotate, VectorKernelsGiveThePortableBits) {
  std::mt19937 random(23);
  std::uniform_int_distribution<int> exponent(-150, 128);
  std::uniform_real_distribution<float> mantissa(-2.0f, 2.0f);
  std::uniform_int_distribution<int> special(0, 19);
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  constexpr float kLargest = std::numeric_limits<float>::max();
  volatile float infinity = kInfinity;
  const float specials[] = {0.0f,     -0.0f,     kInfinity, -kInfinity,
                            kLargest, -kLargest, 0x1p-149f, infinity - infinity};
  const auto source = zeroMatrix();
  for (std::int32_t row = 1; row <= kMaxSamples; ++row)
    for (int column = 1; column <= 6; ++column) {
      const auto pick = static_cast<std::size_t>(special(random));
      source->at(row, column) = pick < std::size(specials)
                                    ? specials[pick]
                                    : std::ldexp(mantissa(random), exponent(random));
    }
  std::vector<std::int32_t> rowCounts{kMaxSamples};
  for (std::int32_t rows = 0; rows <= 33; ++rows)
    rowCounts.push_back(rows);
  for (const KernelSet *set : vectorKernelSets()) {
    for (const float azimuth : {0.0f, 37.5f, 90.0f, 161.25f, 200.0f, 300.1f})
      for (const std::int32_t rows : rowCounts) {
        const auto portable = std::make_unique<SampleMatrix>(*source);
        const auto vector = std::make_unique<SampleMatrix>(*source);
        portableKernels().combineAndRotate(*portable, rows, azimuthCosineSine(azimuth));
        set->combineAndRotate(*vector, rows, azimuthCosineSine(azimuth));
        for (std::int32_t row = 1; row <= std::min(rows + 8, kMaxSamples); ++row)
          for (int column = 1; column <= 6; ++column)
            ASSERT_EQ(bits(vector->at(row, column)), bits(portable->at(row, column)))
                << set->name << ", azimuth " << azimuth << ", " << rows << " rows: row " << row
                << ", column " << column;
      }
  }
}

} // namespace
} // namespace zk
