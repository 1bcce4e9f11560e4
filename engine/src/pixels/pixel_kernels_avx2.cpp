// The pixel operations and the busiest decoding steps in AVX2 vectors, 32 pixels at a time, for
// the CPUs that have AVX2. Only the functions marked for AVX2 use it, so nothing that other
// code may share (an inline function of a header) is compiled for it.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "pixel_kernel_sets.h"
#include "pixel_rules.h"

#define VARNOWEL_AVX2 __attribute__((target("avx2")))

namespace varnowel {

namespace {

// A block is 32 pixels, 96 bytes, three vectors. Vector i holds bytes 32i .. 32i + 31 of the
// block, so the byte in lane j is the ((32i + j) mod 3)-th of its pixel.
constexpr std::size_t kBlockPixels = 32;
constexpr std::size_t kBlockBytes = 3 * kBlockPixels;

VARNOWEL_AVX2 inline __m256i Load(const std::uint8_t* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

VARNOWEL_AVX2 inline void Store(std::uint8_t* bytes, __m256i value) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), value);
}

VARNOWEL_AVX2 inline __m256i Select(__m256i mask, __m256i ifSet, __m256i ifClear) {
  return _mm256_blendv_epi8(ifClear, ifSet, mask);
}

VARNOWEL_AVX2 inline bool AllSet(__m256i mask) { return _mm256_movemask_epi8(mask) == -1; }

VARNOWEL_AVX2 inline __m256i Ones() { return _mm256_set1_epi8(-1); }

// Bytes 0xFF where the first, or the last, byte of a pixel sits in vector i of a block.
struct PixelLanes {
  __m256i first;
  __m256i last;
};

VARNOWEL_AVX2 PixelLanes LanesOfVector(int i) {
  alignas(32) std::uint8_t first[32];
  alignas(32) std::uint8_t last[32];
  for (int j = 0; j < 32; ++j) {
    first[j] = (32 * i + j) % 3 == 0 ? 0xFF : 0;
    last[j] = (32 * i + j) % 3 == 2 ? 0xFF : 0;
  }
  return {Load(first), Load(last)};
}

// The bytes one and two places back across the whole of `v`, zero where they would come from
// before it: for vector 0 of a block, whose bytes before may lie outside the buffer. A first
// byte of a pixel never looks back, so the zeros are never used.
VARNOWEL_AVX2 inline __m256i Back1(__m256i v) {
  return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 15);
}

VARNOWEL_AVX2 inline __m256i Back2(__m256i v) {
  return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 14);
}

// For each byte, the other two bytes of its pixel: a first byte has the next two, a middle byte
// its two neighbours, a last byte the previous two.
struct Partners {
  __m256i a;
  __m256i b;
};

// The partners of the bytes of vector i of the block at `p`, whose own bytes are `own`.
VARNOWEL_AVX2 inline Partners PartnersOf(const std::uint8_t* p, int i, __m256i own,
                                         const PixelLanes& lanes) {
  const std::uint8_t* at = p + 32 * i;
  const __m256i next1 = Load(at + 1);
  const __m256i next2 = Load(at + 2);
  const __m256i prev1 = i == 0 ? Back1(own) : Load(at - 1);
  const __m256i prev2 = i == 0 ? Back2(own) : Load(at - 2);
  return {Select(lanes.last, prev2, next1), Select(lanes.first, next2, prev1)};
}

// Whole blocks that fit in `pixels` when each reads two bytes past its end.
std::size_t BlocksIn(std::size_t pixels) {
  return pixels < kBlockPixels ? 0 : (3 * pixels - 2) / kBlockBytes;
}

// The truncated mean of each byte's pixel: sums within 16-bit lanes (at most 765), and s / 3 is
// s x 21846 / 65536, exact for every s up to 765.
VARNOWEL_AVX2 inline __m256i GrayVector(__m256i own, const Partners& partners) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i third = _mm256_set1_epi16(21846);
  const __m256i low = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_unpacklo_epi8(own, zero), _mm256_unpacklo_epi8(partners.a, zero)),
      _mm256_unpacklo_epi8(partners.b, zero));
  const __m256i high = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_unpackhi_epi8(own, zero), _mm256_unpackhi_epi8(partners.a, zero)),
      _mm256_unpackhi_epi8(partners.b, zero));
  return _mm256_packus_epi16(_mm256_mulhi_epu16(low, third), _mm256_mulhi_epu16(high, third));
}

VARNOWEL_AVX2 std::size_t GrayBlocks(std::uint8_t* layer, std::size_t pixels) {
  const std::size_t blocks = BlocksIn(pixels);
  const PixelLanes lanes[3] = {LanesOfVector(0), LanesOfVector(1), LanesOfVector(2)};
  for (std::size_t b = 0; b < blocks; ++b) {
    std::uint8_t* p = layer + b * kBlockBytes;
    const __m256i own[3] = {Load(p), Load(p + 32), Load(p + 64)};
    // White stays white: a see-through block is left as it is.
    if (AllSet(_mm256_cmpeq_epi8(_mm256_and_si256(_mm256_and_si256(own[0], own[1]), own[2]),
                                 Ones())))
      continue;
    // Every byte is read before any is written.
    __m256i gray[3];
    for (int i = 0; i < 3; ++i) gray[i] = GrayVector(own[i], PartnersOf(p, i, own[i], lanes[i]));
    for (int i = 0; i < 3; ++i) Store(p + 32 * i, gray[i]);
  }
  return blocks * kBlockPixels;
}

// L + (V - L) x T / 100 truncated toward zero, for each of 32 bytes, as the SSE2 kernel takes
// it: the step |V - L| x K / 65536 with K = ceil(T x 65536 / 100), exact for |V - L| <= 255,
// with the sign of V - L.
VARNOWEL_AVX2 inline __m256i BlendVector(__m256i canvas, __m256i layer, __m256i k) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i up = _mm256_subs_epu8(canvas, layer);    // V - L where the canvas is above
  const __m256i down = _mm256_subs_epu8(layer, canvas);  // L - V where it is below
  const __m256i distance = _mm256_or_si256(up, down);
  const __m256i step =
      _mm256_packus_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(distance, zero), k),
                          _mm256_mulhi_epu16(_mm256_unpackhi_epi8(distance, zero), k));
  // 0xFF where the step goes down: (step ^ 0xFF) - 0xFF is -step.
  const __m256i negate = _mm256_cmpeq_epi8(up, zero);
  return _mm256_add_epi8(layer, _mm256_sub_epi8(_mm256_xor_si256(step, negate), negate));
}

VARNOWEL_AVX2 inline __m256i StepFactor(int t) {
  return _mm256_set1_epi16(std::int16_t((t * 65536 + 99) / 100));
}

// A block of the layer, false when all its pixels are white and it leaves the canvas as it is.
VARNOWEL_AVX2 inline bool LoadLayerBlock(const std::uint8_t* layer, __m256i bytes[3]) {
  for (int i = 0; i < 3; ++i) bytes[i] = Load(layer + 32 * i);
  const __m256i all = _mm256_and_si256(_mm256_and_si256(bytes[0], bytes[1]), bytes[2]);
  return !AllSet(_mm256_cmpeq_epi8(all, Ones()));
}

// Puts the canvas bytes back into `result` where the layer's pixel is white: a byte of a white
// pixel is 0xFF, and so are its two partners.
VARNOWEL_AVX2 inline void KeepWhitePixels(const std::uint8_t* layer, const __m256i bytes[3],
                                          const PixelLanes lanes[3], const __m256i canvas[3],
                                          __m256i result[3]) {
  const __m256i any = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpeq_epi8(bytes[0], Ones()), _mm256_cmpeq_epi8(bytes[1], Ones())),
      _mm256_cmpeq_epi8(bytes[2], Ones()));
  if (_mm256_movemask_epi8(any) == 0) return;  // no byte 0xFF, as in most blocks
  for (int i = 0; i < 3; ++i) {
    const Partners partners = PartnersOf(layer, i, bytes[i], lanes[i]);
    const __m256i all =
        _mm256_and_si256(bytes[i], _mm256_and_si256(partners.a, partners.b));
    result[i] = Select(_mm256_cmpeq_epi8(all, Ones()), canvas[i], result[i]);
  }
}

VARNOWEL_AVX2 std::size_t BlendBlocks(std::uint8_t* canvas, const std::uint8_t* layer,
                                      std::size_t pixels, int t) {
  const __m256i k = StepFactor(t);
  const std::size_t blocks = BlocksIn(pixels);
  const PixelLanes lanes[3] = {LanesOfVector(0), LanesOfVector(1), LanesOfVector(2)};
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::uint8_t* l = layer + b * kBlockBytes;
    __m256i bytes[3];
    if (!LoadLayerBlock(l, bytes)) continue;
    std::uint8_t* v = canvas + b * kBlockBytes;
    __m256i canvasBytes[3];
    __m256i blended[3];
    for (int i = 0; i < 3; ++i) {
      canvasBytes[i] = Load(v + 32 * i);
      blended[i] = BlendVector(canvasBytes[i], bytes[i], k);
    }
    KeepWhitePixels(l, bytes, lanes, canvasBytes, blended);
    for (int i = 0; i < 3; ++i) Store(v + 32 * i, blended[i]);
  }
  return blocks * kBlockPixels;
}

// (V x (255 - a) + P x a + 127) / 255 in 16-bit lanes, as the SSE2 kernel takes it: the sum is
// at most 65152, and x / 255 is x x 32897 / 2^23, truncated, for every x below 65536.
VARNOWEL_AVX2 inline __m256i MixWords(__m256i v, __m256i p, __m256i a) {
  const __m256i sum = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(v, _mm256_sub_epi16(_mm256_set1_epi16(255), a)),
                       _mm256_mullo_epi16(p, a)),
      _mm256_set1_epi16(127));
  return _mm256_srli_epi16(_mm256_mulhi_epu16(sum, _mm256_set1_epi16(std::int16_t(32897))), 7);
}

VARNOWEL_AVX2 inline __m256i MixVector(__m256i v, __m256i p, __m256i a) {
  const __m256i zero = _mm256_setzero_si256();
  return _mm256_packus_epi16(
      MixWords(_mm256_unpacklo_epi8(v, zero), _mm256_unpacklo_epi8(p, zero),
               _mm256_unpacklo_epi8(a, zero)),
      MixWords(_mm256_unpackhi_epi8(v, zero), _mm256_unpackhi_epi8(p, zero),
               _mm256_unpackhi_epi8(a, zero)));
}

// The first pixel of each 16-byte half of a block (the block's bytes 16h .. 16h + 15), and
// for each byte of that half how many pixels on from it its own pixel is.
constexpr std::size_t kHalfFirstPixel[6] = {0, 5, 10, 16, 21, 26};

VARNOWEL_AVX2 __m256i SpreadIndices(int i) {
  alignas(32) std::uint8_t indices[32];
  for (int j = 0; j < 32; ++j) {
    const int half = 2 * i + j / 16;
    indices[j] = std::uint8_t((16 * half + j % 16) / 3 - int(kHalfFirstPixel[half]));
  }
  return Load(indices);
}

// The alpha of each byte's pixel for vector i of the block whose alphas start at `alpha`:
// each half of the vector shuffles the 16 alphas from its own first pixel on.
VARNOWEL_AVX2 inline __m256i SpreadAlpha(const std::uint8_t* alpha, int i, __m256i indices) {
  const __m128i low = _mm_loadu_si128(
      reinterpret_cast<const __m128i*>(alpha + kHalfFirstPixel[2 * i]));
  const __m128i high = _mm_loadu_si128(
      reinterpret_cast<const __m128i*>(alpha + kHalfFirstPixel[2 * i + 1]));
  return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1),
                             indices);
}

VARNOWEL_AVX2 std::size_t BlendBlocksWithAlpha(std::uint8_t* canvas, const std::uint8_t* layer,
                                               const std::uint8_t* alpha, std::size_t pixels,
                                               int t) {
  // A block reads its alphas from its first pixel to 42 on (the last half's 16 from pixel 26).
  constexpr std::size_t kAlphaReach = kHalfFirstPixel[5] + 16;
  std::size_t blocks = BlocksIn(pixels);
  if (pixels < kAlphaReach) return 0;
  blocks = std::min(blocks, (pixels - kAlphaReach) / kBlockPixels + 1);
  const __m256i k = StepFactor(t);
  const PixelLanes lanes[3] = {LanesOfVector(0), LanesOfVector(1), LanesOfVector(2)};
  const __m256i spread[3] = {SpreadIndices(0), SpreadIndices(1), SpreadIndices(2)};
  const __m256i zero = _mm256_setzero_si256();
  for (std::size_t b = 0; b < blocks; ++b) {
    // One alpha a pixel: all 0 leaves the canvas, all 255 gives the plain blend.
    const std::uint8_t* a = alpha + b * kBlockPixels;
    const __m256i alphas = Load(a);
    if (AllSet(_mm256_cmpeq_epi8(alphas, zero))) continue;
    const std::uint8_t* l = layer + b * kBlockBytes;
    __m256i bytes[3];
    if (!LoadLayerBlock(l, bytes)) continue;
    std::uint8_t* v = canvas + b * kBlockBytes;
    __m256i canvasBytes[3];
    __m256i result[3];
    for (int i = 0; i < 3; ++i) {
      canvasBytes[i] = Load(v + 32 * i);
      result[i] = BlendVector(canvasBytes[i], bytes[i], k);
    }
    if (!AllSet(_mm256_cmpeq_epi8(alphas, Ones()))) {
      for (int i = 0; i < 3; ++i)
        result[i] = MixVector(canvasBytes[i], result[i], SpreadAlpha(a, i, spread[i]));
    }
    KeepWhitePixels(l, bytes, lanes, canvasBytes, result);
    for (int i = 0; i < 3; ++i) Store(v + 32 * i, result[i]);
  }
  return blocks * kBlockPixels;
}

// Of each 16-byte half: the three bytes of each of four pixels, then their fourth bytes.
VARNOWEL_AVX2 inline __m256i QuadShuffle() {
  return _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15,  //
                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15);
}

// Stores the 12 pixel bytes of each half of `packed` at `pixels` (8 pixels, 24 bytes); each
// half's store writes 4 bytes more, which the next store or pixel overwrites.
VARNOWEL_AVX2 inline void StoreEightPixels(std::uint8_t* pixels, __m256i packed) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm256_castsi256_si128(packed));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 12), _mm256_extracti128_si256(packed, 1));
}

// Eight pixels at a time while two more follow, so that the last store's 4 bytes past the
// eighth pixel still land on a pixel of the row.
VARNOWEL_AVX2 void SplitQuads(const std::uint8_t* quads, std::uint8_t* pixels,
                              std::uint8_t* alpha, std::size_t count) {
  const __m256i shuffle = QuadShuffle();
  // Dwords 3 and 7: the fourth bytes of each half.
  const __m256i fourths = _mm256_setr_epi32(3, 7, 0, 0, 0, 0, 0, 0);
  std::size_t x = 0;
  for (; x + 10 <= count; x += 8) {
    const __m256i packed = _mm256_shuffle_epi8(Load(quads + 4 * x), shuffle);
    StoreEightPixels(pixels + 3 * x, packed);
    if (alpha != nullptr) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(alpha + x),
                       _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(packed, fourths)));
    }
  }
  rules::SplitQuads(quads + 4 * x, pixels + 3 * x, alpha == nullptr ? nullptr : alpha + x,
                    count - x);
}

VARNOWEL_AVX2 void ExpandIndices(const std::uint8_t* indices, const std::uint32_t* colours,
                                 std::uint8_t* pixels, std::size_t count) {
  const __m256i shuffle = QuadShuffle();
  std::size_t x = 0;
  for (; x + 10 <= count; x += 8) {
    const __m256i at = _mm256_cvtepu8_epi32(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(indices + x)));
    const __m256i quads =
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(colours), at, 4);
    StoreEightPixels(pixels + 3 * x, _mm256_shuffle_epi8(quads, shuffle));
  }
  rules::ExpandIndices(indices + x, colours, pixels + 3 * x, count - x);
}

}  // namespace

const PixelKernels kAvx2Kernels = {
    "avx2",
    rules::GrayscaleWith<GrayBlocks>,
    rules::BlendWith<BlendBlocks>,
    rules::BlendWithAlphaWith<BlendBlocksWithAlpha>,
    SplitQuads,
    ExpandIndices,
};

}  // namespace varnowel
