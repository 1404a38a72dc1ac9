#pragma once

#include <cstdint>

namespace graphics {

// Division by a fixed divisor through one multiplication and a shift (Granlund and Montgomery):
// for 1 <= d < 2^31 and every n < 2^40, Divide(n) == n / d exactly.
class ExactDivider {
public:
    static constexpr int kNumeratorBits = 40;

    explicit ExactDivider(uint64_t d)
    {
        int l = 0;
        while ((uint64_t(1) << l) < d)
            ++l;
        shift_ = kNumeratorBits + l;
        multiplier_ = uint64_t((Wide(1) << shift_) / d) + 1;
    }

    uint64_t Divide(uint64_t n) const { return uint64_t((Wide(n) * multiplier_) >> shift_); }

private:
    __extension__ typedef unsigned __int128 Wide;

    uint64_t multiplier_ = 0;
    int shift_ = 0;
};

} // namespace graphics
