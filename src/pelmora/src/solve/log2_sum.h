// The sum of log2 over many sizes, for the mean a scaling rounds to a power
// of 2, without a log2 per size (which over a dense Q takes longer than the
// rest of the scaling): the exponents are summed exactly and the mantissas
// multiplied, the product brought back near 1 every so often. That sum
// differs from the one of each size's log2 by rounding alone; the caller
// sums those log2 after all where the mean lies so near a half-integer
// (rounds_alike() false) that the two might round apart.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace pelmora::solve {

class Log2Sum {
 public:
  // A positive finite size.
  void add(double size) {
    std::uint64_t bits;
    std::memcpy(&bits, &size, sizeof bits);
    int biased = static_cast<int>(bits >> 52);
    int exponent;
    double mantissa;  // in [0.5, 1): size = mantissa * 2^exponent
    if (biased == 0) {
      mantissa = std::frexp(size, &exponent);  // subnormal
    } else {
      exponent = biased - 1022;
      bits = (bits & kMantissaBits) | kHalfExponent;
      std::memcpy(&mantissa, &bits, sizeof mantissa);
    }
    exponents_ += exponent;
    widest_ = std::max(widest_, std::abs(exponent));
    product_ *= mantissa;
    ++count_;
    // Above 2^-(kRenormalise + 1) between the renormalisations, far from underflow.
    if (count_ % kRenormalise == 0) renormalise();
  }

  long long count() const { return count_; }

  // The sum of the sizes' log2.
  double sum() const {
    int exponent;
    double mantissa = std::frexp(product_, &exponent);
    return static_cast<double>(exponents_ + exponent) + std::log2(mantissa);
  }

  // Whether the mean sum() / count() rounds to the same integer as the
  // same mean of the sizes' log2 summed one by one in double precision: the
  // mean is farther from a half-integer than the rounding of that sum (each
  // log2 and each addition) can move it, with a margin of 8 times that.
  bool rounds_alike() const {
    double mean = sum() / static_cast<double>(count_);
    double to_half = std::fabs(mean - (std::floor(mean) + 0.5));
    double largest_log = widest_ + 1.0;
    return to_half > static_cast<double>(count_) * 0x1p-50 * (largest_log + 1.0) + 0x1p-40;
  }

 private:
  static constexpr std::uint64_t kMantissaBits = (std::uint64_t{1} << 52) - 1;
  static constexpr std::uint64_t kHalfExponent = std::uint64_t{1022} << 52;
  static constexpr long long kRenormalise = 512;

  void renormalise() {
    int exponent;
    product_ = std::frexp(product_, &exponent);
    exponents_ += exponent;
  }

  long long exponents_ = 0, count_ = 0;
  int widest_ = 0;
  double product_ = 1.0;
};

}  // namespace pelmora::solve
