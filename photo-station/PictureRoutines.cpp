// Picture routines of the work view: bilinear resampling and bitmap views for drawing.
#include "PictureRoutines.h"

#include "base/Exception.h"
#include "graphics/ParallelRows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KS_RESAMPLE_AVX2 1
#endif

namespace {

// The value of a target byte is
//     ((Wd - fx)(Hd - fy) a + fx (Hd - fy) b + (Wd - fx) fy c + fx fy d + D div 2) div D,  D = Wd Hd,
// which is (Hd - fy) U + fy L over the same divisor, with U = (Wd - fx) a + fx b the upper source
// row weighed horizontally and L the lower one. So each source row is weighed once, at the
// target's width, in exact integers, and every target row combines two weighed rows.
//
// Weighed values are below 255 Wd, which fits 32 bits for Wd < 2^23; wider targets take the
// plain formula. The combination runs in doubles: every product and sum is an integer below
// 2^40 and so exact, and adding half a unit more than D div 2 keeps the one rounded step, the
// multiplication by 1 / D (D < 2^31), well inside the right integer, so truncation gives the
// exact quotient.

constexpr int kVector = 16; // target bytes per step of the row loops; tables are padded to it

enum class Kernel { Portable, Avx2, Avx512, Avx512Vbmi };

struct Plan {
    const graphics::Bitmap *source;
    graphics::Bitmap *target;
    uint64_t id;   // tells the rows weighed for this call from those of earlier calls
    Kernel kernel;
    int bpp;
    int bytes;     // target bytes of a row
    int padded;    // bytes rounded up to kVector
    int stride;    // entries kept for a weighed row: padded, and room for the last step's lanes
    int sourceBytes;
    bool prefetch; // the source is too large for the caches (and not read as one stream)
    uint64_t wd, hd, hs;
    double half;    // D div 2 + 0.5
    double inverse; // 1 / D
    // Per target byte (padded entries read byte 0 with no weight):
    std::vector<int32_t> left;   // byte of a in the source row
    std::vector<int32_t> right;  // byte of b, or of a when b has no weight
    std::vector<int32_t> weight; // fx (portable kernel)
    // Per target pixel, padded to whole steps (AVX2 and AVX-512 kernels):
    std::vector<int32_t> pixelLeft; // byte of the source pixel a
    std::vector<int32_t> pairs;     // Wd - fx and fx as two 16-bit halves
    // Halving zooms of 24-bit pictures (AVX2 and AVX-512 kernels): the first `twoStep` target
    // pixels (an even number) sit at source pixel 2x, so that a pair of them reads twelve bytes
    // in a row. Their pairs, four lanes a pixel with the fourth empty:
    int twoStep = 0;
    std::vector<int32_t> twoStepPairs;
    // Halvings in both directions with AVX-512 VBMI and DQ: every target row weighs its own two
    // source rows and combines them at once (HalvingRow), with the pairs of every target byte as
    // 64-bit lanes, three a pixel, for the whole steps of sixteen pixels.
    bool fused = false;
    std::vector<int64_t> halvingPairs;
    double roundStart = 0; // D div 2 + 0.5 - D / 2
};

// The target row y sits at source row sy with remainder fy.
struct RowPlace {
    int sy;
    uint64_t fy;
};

RowPlace PlaceOf(const Plan &plan, int y)
{
    const uint64_t t = uint64_t(y) * plan.hs;
    return {int(t / plan.hd), t % plan.hd};
}

// ---- Portable kernels ----

void WeighRowPortable(const Plan &plan, const uint8_t *row, int32_t *out)
{
    const int32_t wd = int32_t(plan.wd);
    const int32_t *left = plan.left.data(), *right = plan.right.data(), *weight = plan.weight.data();
    for (int i = 0; i < plan.padded; ++i)
        out[i] = (wd - weight[i]) * row[left[i]] + weight[i] * row[right[i]];
}

void CombinePortable(const int32_t *upper, const int32_t *lower, double w0, double w1, double half,
                     double inverse, uint8_t *out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = uint8_t(int32_t((double(upper[i]) * w0 + double(lower[i]) * w1 + half) * inverse));
}

// ---- AVX2 kernels ----

#if KS_RESAMPLE_AVX2

// Two target pixels a step: the eight source bytes from a pixel's a on (a, then b) go to one
// 128-bit half, are spread into 16-bit pairs (a, b) a channel, and one multiply-add gives
// (Wd - fx) a + fx b for every channel. Three-byte pixels leave the fourth lane empty and are
// moved together before the store; the weighed row has room for the two lanes written past it.
template <int B>
__attribute__((target("avx2"))) void WeighRowAvx2(const Plan &plan, const uint8_t *row, int32_t *out)
{
    const int32_t *left = plan.pixelLeft.data(), *pairs = plan.pairs.data();
    const __m256i spread = B == 3 ? _mm256_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1, //
                                                     0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1)
                                  : _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1, //
                                                     0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
    const __m256i close = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    const __m256i each = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1); // a pixel's weights to its lanes
    const int pixels = int(plan.pixelLeft.size());
    for (int x = 0; x < pixels; x += 2) {
        const __m128i p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + left[x]));
        const __m128i p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + left[x + 1]));
        const __m256i ab = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(p0), p1, 1), spread);
        const __m256i w = _mm256_permutevar8x32_epi32(
            _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(pairs + x))), each);
        __m256i weighed = _mm256_madd_epi16(ab, w);
        if (B == 3)
            weighed = _mm256_permutevar8x32_epi32(weighed, close);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + B * x), weighed);
    }
}

// Target pixels x and x + 1 at source pixels 2x and 2x + 2: one sixteen-byte load holds both
// pixels' a and b, which the two 128-bit halves take apart. The pixels past the two-pixel step
// (the last one or two of the row) are weighed one by one.
__attribute__((target("avx2"))) void WeighRowTwoStepAvx2(const Plan &plan, const uint8_t *row, int32_t *out,
                                                         int from = 0)
{
    const __m256i spread = _mm256_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1, //
                                            6, -1, 9, -1, 7, -1, 10, -1, 8, -1, 11, -1, -1, -1, -1, -1);
    const __m256i close = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    const int32_t *pairs = plan.twoStepPairs.data();
    const int step = plan.twoStep;
    for (int x = from; x < step; x += 2) {
        const __m256i both = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row + 6 * x)));
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pairs + 4 * x));
        const __m256i weighed = _mm256_madd_epi16(_mm256_shuffle_epi8(both, spread), w);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 3 * x), _mm256_permutevar8x32_epi32(weighed, close));
    }
    const int width = plan.bytes / 3;
    for (int x = step; x < width; ++x) {
        const uint8_t *a = row + plan.pixelLeft[size_t(x)];
        const int32_t pair = plan.pairs[size_t(x)];
        const int32_t w0 = pair & 0xFFFF, w1 = int32_t(uint32_t(pair) >> 16);
        for (int k = 0; k < 3; ++k)
            out[3 * x + k] = w0 * a[k] + w1 * a[3 + k];
    }
}

__attribute__((target("avx2,fma"), always_inline)) inline __m128i CombineFour(const int32_t *upper,
                                                                              const int32_t *lower, __m256d w0,
                                                                              __m256d w1, __m256d half,
                                                                              __m256d inverse)
{
    const __m256d u = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i *>(upper)));
    const __m256d l = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i *>(lower)));
    const __m256d sum = _mm256_fmadd_pd(l, w1, _mm256_fmadd_pd(u, w0, half));
    return _mm256_cvttpd_epi32(_mm256_mul_pd(sum, inverse));
}

__attribute__((target("avx2,fma"), always_inline)) inline __m128i CombineSixteen(const int32_t *upper,
                                                                                 const int32_t *lower, __m256d w0,
                                                                                 __m256d w1, __m256d half,
                                                                                 __m256d inverse)
{
    const __m128i q0 = CombineFour(upper, lower, w0, w1, half, inverse);
    const __m128i q1 = CombineFour(upper + 4, lower + 4, w0, w1, half, inverse);
    const __m128i q2 = CombineFour(upper + 8, lower + 8, w0, w1, half, inverse);
    const __m128i q3 = CombineFour(upper + 12, lower + 12, w0, w1, half, inverse);
    return _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3));
}

// Sixteen target bytes a step; the last, partial step goes through a small buffer (the weighed
// rows are padded to whole steps).
__attribute__((target("avx2,fma"))) void CombineAvx2(const int32_t *upper, const int32_t *lower, double w0d,
                                                     double w1d, double halfd, double inversed, uint8_t *out,
                                                     int n)
{
    const __m256d w0 = _mm256_set1_pd(w0d), w1 = _mm256_set1_pd(w1d);
    const __m256d half = _mm256_set1_pd(halfd), inverse = _mm256_set1_pd(inversed);
    int i = 0;
    for (; i + kVector <= n; i += kVector)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                         CombineSixteen(upper + i, lower + i, w0, w1, half, inverse));
    if (i < n) {
        alignas(16) uint8_t rest[kVector];
        _mm_store_si128(reinterpret_cast<__m128i *>(rest), CombineSixteen(upper + i, lower + i, w0, w1, half, inverse));
        std::memcpy(out + i, rest, size_t(n - i));
    }
}

// The AVX-512 kernels do what the AVX2 ones do, twice as wide: the same operations on every
// lane, so the same results. (Their zero-masked intrinsics with every lane set are the plain ones
// without the undefined start values that the compiler warns about.)
constexpr __mmask8 kAll8 = 0xFF;
constexpr __mmask16 kAll16 = 0xFFFF;

// Four target pixels a step: the two halves of the 512-bit register hold what the AVX2 kernel's
// 256-bit register holds for pixels x, x + 1 and for x + 2, x + 3.
__attribute__((target("avx512f,avx512bw,avx2"))) void WeighRowTwoStepAvx512(const Plan &plan, const uint8_t *row,
                                                                           int32_t *out)
{
    const __m512i spread = _mm512_maskz_broadcast_i64x4(kAll8,
        _mm256_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1, //
                         6, -1, 9, -1, 7, -1, 10, -1, 8, -1, 11, -1, -1, -1, -1, -1));
    const __m512i close = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15);
    const int32_t *pairs = plan.twoStepPairs.data();
    int x = 0;
    for (; x + 4 <= plan.twoStep; x += 4) {
        const __m256i first = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row + 6 * x)));
        const __m256i second =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row + 6 * x + 12)));
        const __m512i four = _mm512_maskz_inserti64x4(kAll8, _mm512_castsi256_si512(first), second, 1);
        const __m512i weighed = _mm512_madd_epi16(_mm512_shuffle_epi8(four, spread), _mm512_loadu_si512(pairs + 4 * x));
        _mm512_storeu_si512(out + 3 * x, _mm512_maskz_permutexvar_epi32(kAll16, close, weighed));
    }
    WeighRowTwoStepAvx2(plan, row, out, x);
}

__attribute__((target("avx512f,avx2,fma"), always_inline)) inline __m256i CombineEight(const int32_t *upper,
                                                                                       const int32_t *lower,
                                                                                       __m512d w0, __m512d w1,
                                                                                       __m512d half, __m512d inverse)
{
    const __m512d u = _mm512_maskz_cvtepi32_pd(kAll8, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(upper)));
    const __m512d l = _mm512_maskz_cvtepi32_pd(kAll8, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(lower)));
    const __m512d sum = _mm512_fmadd_pd(l, w1, _mm512_fmadd_pd(u, w0, half));
    return _mm512_maskz_cvttpd_epi32(kAll8, _mm512_mul_pd(sum, inverse));
}

__attribute__((target("avx512f,avx2,fma"), always_inline)) inline __m128i CombineSixteen512(const int32_t *upper,
                                                                                            const int32_t *lower,
                                                                                            __m512d w0, __m512d w1,
                                                                                            __m512d half,
                                                                                            __m512d inverse)
{
    const __m256i q0 = CombineEight(upper, lower, w0, w1, half, inverse);
    const __m256i q1 = CombineEight(upper + 8, lower + 8, w0, w1, half, inverse);
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(q0, q1), 0xD8);
    return _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

__attribute__((target("avx512f,avx2,fma"))) void CombineAvx512(const int32_t *upper, const int32_t *lower, double w0d,
                                                              double w1d, double halfd, double inversed,
                                                              uint8_t *out, int n)
{
    const __m512d w0 = _mm512_set1_pd(w0d), w1 = _mm512_set1_pd(w1d);
    const __m512d half = _mm512_set1_pd(halfd), inverse = _mm512_set1_pd(inversed);
    int i = 0;
    for (; i + kVector <= n; i += kVector)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                         CombineSixteen512(upper + i, lower + i, w0, w1, half, inverse));
    if (i < n) {
        alignas(16) uint8_t rest[kVector];
        _mm_store_si128(reinterpret_cast<__m128i *>(rest),
                        CombineSixteen512(upper + i, lower + i, w0, w1, half, inverse));
        std::memcpy(out + i, rest, size_t(n - i));
    }
}

// ---- Halving kernel (AVX-512 with VBMI and DQ) ----
//
// A step takes sixteen target pixels, 48 bytes, from 96 bytes of each of the two source rows.
// Byte permutes spread a source load into 64-bit lanes, one target byte a lane, holding the pair
// (a, b) as 16-bit words and zeros above, so that the multiply-add leaves each lane's weighed
// value as a 64-bit integer, which converts to a double in one instruction. The last rounding
// step is folded into the multiply by 1 / D: adding 1.5 x 2^52 leaves round(x) in the low bits
// of the double, and x = (N + D div 2 + 0.5) / D - 0.5 lies strictly between q - 0.5 and q + 0.5
// for the exact quotient q (the margin of the truncation above), so that round(x) = q. One byte
// permute then gathers sixteen results.

// Byte 0 of each 64-bit lane of two registers.
__attribute__((target("avx512f,avx512bw"))) __m512i LowBytes()
{
    alignas(64) static const uint8_t bytes[64] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120};
    return _mm512_load_si512(bytes);
}

// The spread of lanes 8g to 8g + 7 of a step's 48 target bytes: target byte i = 8g + l has its a
// at the source byte 6 (i / 3) + i % 3 and its b three bytes on, counted from the load of the
// pair of groups g belongs to, at 30 (g / 2).
std::array<uint8_t, 64> HalvingSpread(int g)
{
    std::array<uint8_t, 64> spread{};
    for (int l = 0; l < 8; ++l) {
        const int i = 8 * g + l;
        const int a = 6 * (i / 3) + i % 3 - 30 * (g / 2);
        spread[size_t(8 * l)] = uint8_t(a);
        spread[size_t(8 * l + 2)] = uint8_t(a + 3);
    }
    return spread;
}

struct HalvingConstants {
    __m512i spread[6];
    __m512i lowBytes;
    __m512d w0, w1, start, inverse, magic;
};

__attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi"), always_inline)) inline __m512i
WeighEight(__m512i bytes, __m512i spread, const int64_t *pairs)
{
    constexpr __mmask64 kPairBytes = 0x0505050505050505ULL; // bytes 0 and 2 of each lane
    return _mm512_madd_epi16(_mm512_maskz_permutexvar_epi8(kPairBytes, spread, bytes), _mm512_loadu_si512(pairs));
}

__attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi,fma"), always_inline)) inline __m512d
CombineEightLanes(__m512i upper, __m512i lower, const HalvingConstants &c)
{
    const __m512d u = _mm512_maskz_cvtepi64_pd(kAll8, upper);
    const __m512d l = _mm512_maskz_cvtepi64_pd(kAll8, lower);
    return _mm512_fmadd_pd(_mm512_fmadd_pd(l, c.w1, _mm512_fmadd_pd(u, c.w0, c.start)), c.inverse, c.magic);
}

// Sixteen target pixels from the source bytes at upper and lower: u[k] and l[k] are the loads at
// 30 k of each row.
__attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi,fma"), always_inline)) inline void
HalvingStep(const __m512i (&u)[3], const __m512i (&l)[3], const int64_t *pairs, const HalvingConstants &c,
            uint8_t *out)
{
    for (int k = 0; k < 3; ++k) {
        __m512d q[2];
        for (int h = 0; h < 2; ++h) {
            const int g = 2 * k + h;
            q[h] = CombineEightLanes(WeighEight(u[k], c.spread[g], pairs + 8 * g),
                                     WeighEight(l[k], c.spread[g], pairs + 8 * g), c);
        }
        const __m512i bytes =
            _mm512_permutex2var_epi8(_mm512_castpd_si512(q[0]), c.lowBytes, _mm512_castpd_si512(q[1]));
        _mm512_mask_storeu_epi8(out + 16 * k, 0xFFFF, bytes);
    }
}

__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i RowBytes(const uint8_t *row, int64_t left)
{
    const int64_t n = std::clamp<int64_t>(left, 0, 64);
    return _mm512_maskz_loadu_epi8(n == 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1, row);
}

// One target row of a halving: upper and lower are the source rows sy and sy + 1 (the same row
// when fy is 0). Steps whose loads would pass the row's end load only its bytes; the pixels past
// the last whole step, and those not at source pixel 2x, follow the plain formula in doubles.
__attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi,fma"))) void HalvingRow(const Plan &plan,
                                                                                     const uint8_t *upper,
                                                                                     const uint8_t *lower,
                                                                                     uint64_t fy, uint8_t *out)
{
    static const std::array<std::array<uint8_t, 64>, 6> spreads = {
        HalvingSpread(0), HalvingSpread(1), HalvingSpread(2), HalvingSpread(3), HalvingSpread(4), HalvingSpread(5)};
    HalvingConstants c;
    for (int g = 0; g < 6; ++g)
        c.spread[g] = _mm512_loadu_si512(spreads[size_t(g)].data());
    c.lowBytes = LowBytes();
    const double w0d = double(plan.hd - fy), w1d = double(fy);
    c.w0 = _mm512_set1_pd(w0d);
    c.w1 = _mm512_set1_pd(w1d);
    c.start = _mm512_set1_pd(plan.roundStart);
    c.inverse = _mm512_set1_pd(plan.inverse);
    c.magic = _mm512_set1_pd(6755399441055744.0); // 1.5 x 2^52
    const int64_t rowBytes = plan.sourceBytes;
    const int64_t *pairs = plan.halvingPairs.data();
    const int steps = plan.twoStep / 16;
    // Steps whose three loads (bytes 96 s to 96 s + 123) stay inside the row.
    const int whole = rowBytes < 124 ? 0 : int(std::min<int64_t>((rowBytes - 124) / 96 + 1, steps));
    int s = 0;
    for (; s < whole; ++s) {
        const uint8_t *pu = upper + 96 * s, *pl = lower + 96 * s;
        const __m512i u[3] = {_mm512_loadu_si512(pu), _mm512_loadu_si512(pu + 30), _mm512_loadu_si512(pu + 60)};
        const __m512i l[3] = {_mm512_loadu_si512(pl), _mm512_loadu_si512(pl + 30), _mm512_loadu_si512(pl + 60)};
        HalvingStep(u, l, pairs + 48 * s, c, out + 48 * s);
    }
    for (; s < steps; ++s) {
        const int64_t at = 96 * int64_t(s), left = rowBytes - at;
        const __m512i u[3] = {RowBytes(upper + at, left), RowBytes(upper + at + 30, left - 30),
                              RowBytes(upper + at + 60, left - 60)};
        const __m512i l[3] = {RowBytes(lower + at, left), RowBytes(lower + at + 30, left - 30),
                              RowBytes(lower + at + 60, left - 60)};
        HalvingStep(u, l, pairs + 48 * s, c, out + 48 * s);
    }
    const int width = plan.bytes / 3;
    for (int x = 16 * steps; x < width; ++x) {
        const int32_t left = plan.pixelLeft[size_t(x)];
        const int32_t pair = plan.pairs[size_t(x)];
        const int32_t p0 = pair & 0xFFFF, p1 = int32_t(uint32_t(pair) >> 16);
        const int32_t right = p1 != 0 ? left + 3 : left;
        for (int k = 0; k < 3; ++k) {
            const double u = double(p0 * upper[left + k] + p1 * upper[right + k]);
            const double l = double(p0 * lower[left + k] + p1 * lower[right + k]);
            out[3 * x + k] = uint8_t(int32_t((u * w0d + l * w1d + plan.half) * plan.inverse));
        }
    }
}

bool HasVbmiAndDq()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512dq");
    }();
    return has;
}

bool HasAvx512()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return has;
}

bool HasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return has;
}

#endif

void WeighRow(const Plan &plan, const uint8_t *row, int32_t *out)
{
#if KS_RESAMPLE_AVX2
    if (plan.kernel == Kernel::Avx512 && plan.twoStep > 0)
        return WeighRowTwoStepAvx512(plan, row, out);
    if (plan.kernel != Kernel::Portable) {
        if (plan.twoStep > 0)
            WeighRowTwoStepAvx2(plan, row, out);
        else if (plan.bpp == 4)
            WeighRowAvx2<4>(plan, row, out);
        else
            WeighRowAvx2<3>(plan, row, out);
        return;
    }
#endif
    WeighRowPortable(plan, row, out);
}

void Combine(const Plan &plan, const int32_t *upper, const int32_t *lower, uint64_t fy, uint8_t *out)
{
    const double w0 = double(plan.hd - fy), w1 = double(fy);
#if KS_RESAMPLE_AVX2
    if (plan.kernel == Kernel::Avx512)
        return CombineAvx512(upper, lower, w0, w1, plan.half, plan.inverse, out, plan.bytes);
    if (plan.kernel == Kernel::Avx2)
        return CombineAvx2(upper, lower, w0, w1, plan.half, plan.inverse, out, plan.bytes);
#endif
    CombinePortable(upper, lower, w0, w1, plan.half, plan.inverse, out, plan.bytes);
}

// The weighed rows a thread holds. A thread that goes on with the next rows of the same call
// keeps what it has, so a source row is weighed again only where two threads both need it.
struct WeighedRows {
    uint64_t plan = 0;
    int upperRow = -1, lowerRow = -1;
    std::vector<int32_t> memory;
    int32_t *upper = nullptr, *lower = nullptr;
    std::vector<uint8_t> lastRow; // the source's last row with room behind it for the wide loads
};

thread_local WeighedRows tRows;

std::atomic<uint64_t> gPlans{0};

// Rows far wider than any photo keep their memory only for the call.
constexpr size_t kKeptRowBytes = size_t(16) << 20;

const uint8_t *SourceRow(const Plan &plan, WeighedRows &rows, int sy)
{
    const uint8_t *row = plan.source->ScanLine(sy);
    if (sy != plan.source->Height() - 1)
        return row; // a load past the row's pixels stays inside the bitmap
    rows.lastRow.assign(row, row + plan.sourceBytes);
    rows.lastRow.resize(size_t(plan.sourceBytes) + 16, 0);
    return rows.lastRow.data();
}

// Asks the memory for the source rows that target row y needs and the thread has not weighed,
// while it combines the row before: large pictures come from main memory, not from the caches.
void PrefetchRows(const Plan &plan, const WeighedRows &rows, int y)
{
    const RowPlace place = PlaceOf(plan, y);
    const int last = std::min(place.sy + 1, plan.source->Height() - 1);
    for (int r = std::max(place.sy, std::max(rows.upperRow, rows.lowerRow) + 1); r <= last; ++r) {
        const uint8_t *row = plan.source->ScanLine(r);
        for (int i = 0; i < plan.sourceBytes; i += 64)
            __builtin_prefetch(row + i);
    }
}

void ResampleRows(const Plan &plan, int first, int last)
{
#if KS_RESAMPLE_AVX2
    if (plan.fused) {
        for (int y = first; y < last; ++y) {
            const RowPlace place = PlaceOf(plan, y);
            const uint8_t *upper = plan.source->ScanLine(place.sy);
            const uint8_t *lower = place.fy != 0 ? plan.source->ScanLine(place.sy + 1) : upper;
            HalvingRow(plan, upper, lower, place.fy, plan.target->ScanLine(y));
        }
        return;
    }
#endif
    WeighedRows &rows = tRows;
    if (rows.plan != plan.id) {
        rows.plan = 0;
        rows.upperRow = rows.lowerRow = -1;
        // Rows start on cache lines (the stride is a multiple of one).
        constexpr size_t kLine = 64 / sizeof(int32_t);
        rows.memory.resize(2 * size_t(plan.stride) + kLine);
        const size_t misalign = reinterpret_cast<uintptr_t>(rows.memory.data()) / sizeof(int32_t) % kLine;
        rows.upper = rows.memory.data() + (kLine - misalign) % kLine;
        rows.lower = rows.upper + plan.stride;
        rows.plan = plan.id;
    }
    for (int y = first; y < last; ++y) {
        const RowPlace place = PlaceOf(plan, y);
        if (rows.upperRow != place.sy) {
            if (rows.lowerRow == place.sy) {
                std::swap(rows.upper, rows.lower);
                std::swap(rows.upperRow, rows.lowerRow);
            } else {
                WeighRow(plan, SourceRow(plan, rows, place.sy), rows.upper);
                rows.upperRow = place.sy;
            }
        }
        if (place.fy != 0 && rows.lowerRow != place.sy + 1) {
            WeighRow(plan, SourceRow(plan, rows, place.sy + 1), rows.lower);
            rows.lowerRow = place.sy + 1;
        }
        if (plan.prefetch && y + 1 < last)
            PrefetchRows(plan, rows, y + 1);
        Combine(plan, rows.upper, place.fy != 0 ? rows.lower : rows.upper, place.fy, plan.target->ScanLine(y));
    }
    if (rows.memory.capacity() * sizeof(int32_t) > kKeptRowBytes) {
        rows = WeighedRows();
    }
}

// The formula byte by byte in 64 bits, for targets too wide for 32-bit weighed rows.
void ResampleWide(graphics::Bitmap &target, const graphics::Bitmap &source, uint64_t wd, uint64_t hd)
{
    const int bpp = source.BytesPerPixel();
    const uint64_t ws = uint64_t(source.Width() - 1), hs = uint64_t(source.Height() - 1);
    const uint64_t d = wd * hd;
    for (int y = 0; y < target.Height(); ++y) {
        const uint64_t t = uint64_t(y) * hs, sy = t / hd, fy = t % hd;
        const uint8_t *upper = source.ScanLine(int(sy));
        const uint8_t *lower = fy != 0 ? source.ScanLine(int(sy + 1)) : upper;
        uint8_t *out = target.ScanLine(y);
        for (int x = 0; x < target.Width(); ++x) {
            const uint64_t u = uint64_t(x) * ws, sx = u / wd, fx = u % wd;
            const uint64_t sx1 = fx != 0 ? sx + 1 : sx;
            for (int k = 0; k < bpp; ++k) {
                const uint64_t top = (wd - fx) * upper[sx * bpp + k] + fx * upper[sx1 * bpp + k];
                const uint64_t bottom = (wd - fx) * lower[sx * bpp + k] + fx * lower[sx1 * bpp + k];
                out[x * bpp + k] = uint8_t(((hd - fy) * top + fy * bottom + d / 2) / d);
            }
        }
    }
}

// Target rows y - 1 and y need no source row in common.
bool SharesNoRow(const Plan &plan, int y)
{
    const RowPlace above = PlaceOf(plan, y - 1), here = PlaceOf(plan, y);
    return here.sy > above.sy + (above.fy != 0 ? 1 : 0);
}

// Blocks of target rows for the threads: about `rows` each, cut where neighbouring rows need no
// common source row when such a place lies close by (always so in reductions).
std::vector<int> BlockStarts(const Plan &plan, int rows)
{
    const int th = plan.target->Height();
    std::vector<int> starts{0};
    for (int y = rows; y < th; y += rows) {
        int cut = y;
        for (int probe = y; probe < std::min(th, y + 8); ++probe)
            if (SharesNoRow(plan, probe)) {
                cut = probe;
                break;
            }
        if (cut > starts.back())
            starts.push_back(cut);
        y = cut;
    }
    starts.push_back(th);
    return starts;
}

void Resample(graphics::Bitmap &target, const graphics::Bitmap &source, Kernel widest)
{
    if (&target == &source)
        return; // same size, so an exact copy of itself
    const int tw = target.Width(), th = target.Height();
    if (target.Format() != source.Format() && source.Format() != graphics::PixelFormat::None)
        target = graphics::Bitmap(tw, th, source.Format());
    if (target.Empty())
        return;
    if (source.Empty())
        throw vcl::Exception(QStringLiteral("空图片无法缩放."));

    const int bpp = source.BytesPerPixel();
    // At the source's own size every target pixel is its source pixel: the rows are copied.
    if (tw == source.Width() && th == source.Height()) {
        const size_t rowBytes = size_t(tw) * size_t(bpp);
        graphics::ParallelRows(th, graphics::RowsPerBlock(tw), [&](int first, int last) {
            for (int y = first; y < last; ++y)
                std::memcpy(target.ScanLine(y), source.ScanLine(y), rowBytes);
        });
        return;
    }
    // A one-pixel axis maps onto the first source column (row): a divisor of 1.
    const uint64_t wd = uint64_t(std::max(tw - 1, 1));
    const uint64_t hd = uint64_t(std::max(th - 1, 1));
    const uint64_t ws = uint64_t(source.Width() - 1);
    if (wd >= (uint64_t(1) << 23))
        return ResampleWide(target, source, wd, hd);

    Plan plan;
    plan.source = &source;
    plan.target = &target;
    plan.id = ++gPlans;
    plan.kernel = Kernel::Portable;
#if KS_RESAMPLE_AVX2
    if (widest != Kernel::Portable && HasAvx2() && wd < 32768)
        plan.kernel = widest >= Kernel::Avx512 && HasAvx512() ? Kernel::Avx512 : Kernel::Avx2;
#endif
    plan.bpp = bpp;
    plan.bytes = tw * bpp;
    plan.padded = (plan.bytes + kVector - 1) / kVector * kVector;
    plan.stride = plan.padded + kVector;
    plan.sourceBytes = source.Width() * bpp;
    plan.prefetch = int64_t(source.Stride()) * source.Height() > (int64_t(8) << 20);
    plan.wd = wd;
    plan.hd = hd;
    plan.hs = uint64_t(source.Height() - 1);
    // Wd x Hd < 2^31 for every picture a Bitmap can hold.
    plan.half = double(wd * hd / 2) + 0.5;
    plan.inverse = 1.0 / double(wd * hd);
    if (plan.kernel != Kernel::Portable) {
        const int pixels = (tw + 1) / 2 * 2;
        plan.pixelLeft.assign(size_t(pixels), 0);
        plan.pairs.assign(size_t(pixels), 0);
        for (int x = 0; x < tw; ++x) {
            const uint64_t u = uint64_t(x) * ws;
            const int32_t sx = int32_t(u / wd), fx = int32_t(u % wd);
            plan.pixelLeft[size_t(x)] = sx * bpp;
            plan.pairs[size_t(x)] = int32_t(uint32_t(wd - uint64_t(fx)) | uint32_t(fx) << 16);
        }
        if (bpp == 3) {
            int step = 0;
            while (step < tw && plan.pixelLeft[size_t(step)] == 6 * step)
                ++step;
            step &= ~1;
            if (step >= tw / 2) {
                plan.twoStep = step;
                // Each source row is read once, in order: the processor's own prefetch follows
                // such a stream, and a burst of prefetches only stalls the kernel.
                plan.prefetch = false;
                plan.twoStepPairs.assign(size_t(step) * 4, 0);
                for (int x = 0; x < step; ++x)
                    for (int k = 0; k < 3; ++k)
                        plan.twoStepPairs[size_t(4 * x + k)] = plan.pairs[size_t(x)];
#if KS_RESAMPLE_AVX2
                // Target rows two or more source rows apart share no source row.
                if (plan.kernel == Kernel::Avx512 && widest == Kernel::Avx512Vbmi && HasVbmiAndDq() &&
                    plan.hs >= 2 * hd && step >= 16) {
                    plan.fused = true;
                    plan.roundStart = double(wd * hd / 2) + 0.5 - double(wd * hd) / 2;
                    plan.halvingPairs.assign(size_t(step / 16 * 16) * 3, 0);
                    for (size_t i = 0; i < plan.halvingPairs.size(); ++i)
                        plan.halvingPairs[i] = int64_t(uint32_t(plan.pairs[i / 3]));
                }
#endif
            }
        }
    } else {
        plan.left.assign(size_t(plan.padded), 0);
        plan.right.assign(size_t(plan.padded), 0);
        plan.weight.assign(size_t(plan.padded), 0);
        for (int x = 0; x < tw; ++x) {
            const uint64_t u = uint64_t(x) * ws;
            const int32_t sx = int32_t(u / wd), fx = int32_t(u % wd);
            for (int k = 0; k < bpp; ++k) {
                const size_t i = size_t(x * bpp + k);
                plan.left[i] = sx * bpp + k;
                plan.right[i] = fx != 0 ? (sx + 1) * bpp + k : sx * bpp + k;
                plan.weight[i] = fx;
            }
        }
    }

    // Blocks worth a thread each, about four a thread so that busy cores even out. Halving rows
    // share no source row, read four source pixels a target pixel and wait mostly for memory:
    // sixteen blocks a thread keep every thread streaming to the end.
    const int minimum = graphics::RowsPerBlock(plan.fused ? 4 * tw : tw, 65536);
    const int rows = std::max(minimum, th / ((plan.fused ? 16 : 4) * graphics::PictureThreads()));
    const std::vector<int> starts = BlockStarts(plan, rows);
    graphics::ParallelRows(int(starts.size()) - 1, 1, [&](int first, int last) {
        for (int b = first; b < last; ++b)
            ResampleRows(plan, starts[size_t(b)], starts[size_t(b) + 1]);
    });
}

} // namespace

void ResampleBitmap(graphics::Bitmap &target, const graphics::Bitmap &source)
{
    Resample(target, source, Kernel::Avx512Vbmi);
}

void ResampleBitmapAvx512(graphics::Bitmap &target, const graphics::Bitmap &source)
{
    Resample(target, source, Kernel::Avx512);
}

void ResampleBitmapPortable(graphics::Bitmap &target, const graphics::Bitmap &source)
{
    Resample(target, source, Kernel::Portable);
}

void ResampleBitmapAvx2(graphics::Bitmap &target, const graphics::Bitmap &source)
{
    Resample(target, source, Kernel::Avx2);
}

std::shared_ptr<graphics::Bitmap> ReuseZoomTarget(std::shared_ptr<graphics::Bitmap> last, int width, int height,
                                                  graphics::PixelFormat format)
{
    if (last && last.use_count() == 1) {
        last->Reshape(width, height, format);
        return last;
    }
    last.reset();
    auto target = std::make_shared<graphics::Bitmap>();
    target->Reshape(width, height, format);
    return target;
}

QImage SharedPicture(std::shared_ptr<graphics::Bitmap> bitmap)
{
    if (!bitmap || bitmap->Empty())
        return QImage();
    using Holder = std::shared_ptr<graphics::Bitmap>;
    auto *holder = new Holder(std::move(bitmap));
    graphics::Bitmap &b = **holder;
    QImage image(b.ScanLine(0), b.Width(), b.Height(), b.Stride(),
                 b.Format() == graphics::PixelFormat::Bit32 ? QImage::Format_RGB32 : QImage::Format_BGR888,
                 [](void *info) { delete static_cast<Holder *>(info); }, holder);
    if (image.isNull())
        delete holder; // the image took nothing over
    return image;
}

QImage PictureOf(graphics::Bitmap &&bitmap)
{
    return SharedPicture(std::make_shared<graphics::Bitmap>(std::move(bitmap)));
}
