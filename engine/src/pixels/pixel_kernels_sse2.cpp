// The pixel operations in SSE2 vectors, 16 pixels at a time: the set of kernels every CPU that
// runs the program has.
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pixel_kernel_sets.h"
#include "pixel_rules.h"

namespace varnowel {

namespace {

#if defined(__SSE2__)

// A block is 16 pixels, 48 bytes, three vectors. Vector i holds bytes 16i .. 16i + 15 of the
// block, so the byte in lane j is the ((16i + j) mod 3)-th of its pixel.
constexpr std::size_t kBlockPixels = 16;
constexpr std::size_t kBlockBytes = 3 * kBlockPixels;

// Bits 0, 3, ..., 45: the first byte of each pixel in a 48-bit mask of a block's bytes.
constexpr std::uint64_t kPixelStarts = 0x249249249249;

__m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
  return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

__m128i Load(const std::uint8_t* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

void Store(std::uint8_t* bytes, __m128i value) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), value);
}

// Bytes 0xFF where the first, or the last, byte of a pixel sits in vector i of a block.
struct PixelLanes {
  __m128i first;
  __m128i last;
};

PixelLanes LanesOfVector(int i) {
  alignas(16) std::uint8_t first[16];
  alignas(16) std::uint8_t last[16];
  for (int j = 0; j < 16; ++j) {
    first[j] = (16 * i + j) % 3 == 0 ? 0xFF : 0;
    last[j] = (16 * i + j) % 3 == 2 ? 0xFF : 0;
  }
  return {Load(first), Load(last)};
}

// The gray value of each byte's pixel. `own` holds the bytes, next1 / next2 the bytes one and
// two places on, prev1 / prev2 one and two places back: a first byte adds the next two, a
// middle byte its two neighbours, a last byte the previous two. Sums stay within 16-bit lanes
// (at most 765), and s / 3 is s x 21846 / 65536, exact for every s up to 765.
__m128i GrayVector(__m128i own, __m128i next1, __m128i next2, __m128i prev1, __m128i prev2,
                   const PixelLanes& lanes) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i third = _mm_set1_epi16(21846);
  const __m128i a = Select(lanes.last, prev2, next1);
  const __m128i b = Select(lanes.first, next2, prev1);
  const __m128i low = _mm_add_epi16(
      _mm_add_epi16(_mm_unpacklo_epi8(own, zero), _mm_unpacklo_epi8(a, zero)),
      _mm_unpacklo_epi8(b, zero));
  const __m128i high = _mm_add_epi16(
      _mm_add_epi16(_mm_unpackhi_epi8(own, zero), _mm_unpackhi_epi8(a, zero)),
      _mm_unpackhi_epi8(b, zero));
  return _mm_packus_epi16(_mm_mulhi_epu16(low, third), _mm_mulhi_epu16(high, third));
}

// Grays whole blocks from the start of `layer` and returns how many pixels it did. A block
// reads two bytes past its end, so the last pixels are left to GrayPixels.
std::size_t GrayBlocks(std::uint8_t* layer, std::size_t pixels) {
  if (pixels < kBlockPixels) return 0;
  const std::size_t blocks = (3 * pixels - 2) / kBlockBytes;
  const PixelLanes lanes[3] = {LanesOfVector(0), LanesOfVector(1), LanesOfVector(2)};
  for (std::size_t b = 0; b < blocks; ++b) {
    std::uint8_t* p = layer + b * kBlockBytes;
    const __m128i own0 = Load(p);
    const __m128i own1 = Load(p + 16);
    const __m128i own2 = Load(p + 32);
    // White stays white: a see-through block is left as it is.
    const __m128i all = _mm_and_si128(_mm_and_si128(own0, own1), own2);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_set1_epi8(-1))) == 0xFFFF) continue;
    // Every byte is read before any is written: vector 1 and 2 look back into the vector
    // before them. Vector 0 starts a pixel, so what it looks back at is its own.
    const __m128i gray0 = GrayVector(own0, Load(p + 1), Load(p + 2), _mm_slli_si128(own0, 1),
                                     _mm_slli_si128(own0, 2), lanes[0]);
    const __m128i gray1 = GrayVector(own1, Load(p + 17), Load(p + 18), Load(p + 15),
                                     Load(p + 14), lanes[1]);
    const __m128i gray2 = GrayVector(own2, Load(p + 33), Load(p + 34), Load(p + 31),
                                     Load(p + 30), lanes[2]);
    Store(p, gray0);
    Store(p + 16, gray1);
    Store(p + 32, gray2);
  }
  return blocks * kBlockPixels;
}

// L + (V - L) x T / 100 truncated toward zero, for each of 16 bytes. The step |V - L| x T / 100
// is taken in 16-bit lanes as |V - L| x K / 65536 with K = ceil(T x 65536 / 100): for
// |V - L| <= 255 the error stays below 0.004, smaller than the 0.01 that a quotient by 100
// lies from the next integer, so the quotient is exact. Its sign is then that of V - L.
__m128i BlendVector(__m128i canvas, __m128i layer, __m128i k) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i up = _mm_subs_epu8(canvas, layer);    // V - L where the canvas is above
  const __m128i down = _mm_subs_epu8(layer, canvas);  // L - V where it is below
  const __m128i distance = _mm_or_si128(up, down);
  const __m128i step = _mm_packus_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(distance, zero), k),
                                        _mm_mulhi_epu16(_mm_unpackhi_epi8(distance, zero), k));
  // 0xFF where the step goes down: (step ^ 0xFF) - 0xFF is -step.
  const __m128i negate = _mm_cmpeq_epi8(up, zero);
  return _mm_add_epi8(layer, _mm_sub_epi8(_mm_xor_si128(step, negate), negate));
}

// 0xFF in the bytes whose bit is set in `bits` (the low 16).
__m128i BytesOfBits(std::uint64_t bits) {
  __m128i spread = _mm_cvtsi32_si128(int(bits & 0xFFFF));
  spread = _mm_unpacklo_epi8(spread, spread);  // bits 0-7 twice, then bits 8-15 twice
  spread = _mm_unpacklo_epi16(spread, spread);
  spread = _mm_unpacklo_epi32(spread, spread);  // bits 0-7 in lanes 0-7, bits 8-15 in 8-15
  const __m128i bit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  return _mm_cmpeq_epi8(_mm_and_si128(spread, bit), bit);
}

// True when every byte of `mask` is 0xFF.
bool AllSet(__m128i mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }

// K = ceil(T x 65536 / 100) in every 16-bit lane, for BlendVector; t is 0..99.
__m128i StepFactor(int t) { return _mm_set1_epi16(std::int16_t((t * 65536 + 99) / 100)); }

// A block of the layer: its three vectors of bytes and 0xFF in those of them that are 0xFF.
struct LayerBlock {
  __m128i bytes[3];
  __m128i white[3];
};

// Loads the block at `layer`; false when all its pixels are white, so it leaves the canvas.
bool LoadLayerBlock(const std::uint8_t* layer, LayerBlock& block) {
  const __m128i white = _mm_set1_epi8(-1);
  for (int i = 0; i < 3; ++i) {
    block.bytes[i] = Load(layer + 16 * i);
    block.white[i] = _mm_cmpeq_epi8(block.bytes[i], white);
  }
  return !AllSet(_mm_and_si128(_mm_and_si128(block.white[0], block.white[1]), block.white[2]));
}

// True when some byte of the block is 0xFF. Without one there is no white pixel, as in most
// blocks that are not all white.
bool HasWhiteByte(const LayerBlock& block) {
  const __m128i any = _mm_or_si128(_mm_or_si128(block.white[0], block.white[1]), block.white[2]);
  return _mm_movemask_epi8(any) != 0;
}

// Puts the canvas bytes back into `result` where the layer's pixel is white. Inline: both block
// loops call it, and out of line the vectors would go through memory on every block.
inline void KeepWhitePixels(const LayerBlock& block, const __m128i canvas[3],
                            __m128i result[3]) {
  // One bit per byte of the block that is 0xFF, then one per pixel whose three are.
  const std::uint64_t whiteBytes =
      std::uint64_t(unsigned(_mm_movemask_epi8(block.white[0]))) |
      std::uint64_t(unsigned(_mm_movemask_epi8(block.white[1]))) << 16 |
      std::uint64_t(unsigned(_mm_movemask_epi8(block.white[2]))) << 32;
  // Starts 3 bits apart, so x 7 sets the three bits of each white pixel without carries.
  const std::uint64_t keep =
      (whiteBytes & (whiteBytes >> 1) & (whiteBytes >> 2) & kPixelStarts) * 7;
  for (int i = 0; i < 3; ++i)
    result[i] = Select(BytesOfBits(keep >> (16 * i)), canvas[i], result[i]);
}

// Blends whole blocks from the start and returns how many pixels it did; t is 0..99.
std::size_t BlendBlocks(std::uint8_t* canvas, const std::uint8_t* layer, std::size_t pixels,
                        int t) {
  const __m128i k = StepFactor(t);
  const std::size_t blocks = pixels / kBlockPixels;
  for (std::size_t b = 0; b < blocks; ++b) {
    LayerBlock block;
    if (!LoadLayerBlock(layer + b * kBlockBytes, block)) continue;  // all see-through
    std::uint8_t* v = canvas + b * kBlockBytes;
    __m128i canvasBytes[3];
    __m128i blended[3];
    for (int i = 0; i < 3; ++i) {
      canvasBytes[i] = Load(v + 16 * i);
      blended[i] = BlendVector(canvasBytes[i], block.bytes[i], k);
    }
    if (HasWhiteByte(block)) KeepWhitePixels(block, canvasBytes, blended);
    for (int i = 0; i < 3; ++i) Store(v + 16 * i, blended[i]);
  }
  return blocks * kBlockPixels;
}

// The alpha of each byte's pixel for the 24 bytes of 8 pixels, from the 8 alphas in the 16-bit
// lanes of `alpha`: bytes 0-7 belong to pixels 0 0 0 1 1 1 2 2, bytes 8-15 to 2 3 3 3 4 4 4 5,
// bytes 16-23 to 5 5 6 6 6 7 7 7. SSE2 shuffles words only within each half of a vector, so
// each half first gets the four pixels it draws on.
void SpreadAlpha(__m128i alpha, __m128i spread[3]) {
  const __m128i first4 = _mm_shuffle_epi32(alpha, _MM_SHUFFLE(1, 0, 1, 0));  // 0-3, 0-3
  const __m128i last4 = _mm_shuffle_epi32(alpha, _MM_SHUFFLE(3, 2, 3, 2));   // 4-7, 4-7
  // Of four pixels q..q+3: q q q q+1, q+1 q+1 q+2 q+2 and q+2 q+3 q+3 q+3.
  constexpr int kOpening = _MM_SHUFFLE(1, 0, 0, 0);
  constexpr int kMiddle = _MM_SHUFFLE(2, 2, 1, 1);
  constexpr int kClosing = _MM_SHUFFLE(3, 3, 3, 2);
  spread[0] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(first4, kOpening), kMiddle);
  spread[1] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(alpha, kClosing), kOpening);
  spread[2] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(last4, kMiddle), kClosing);
}

// (V x (255 - a) + P x a + 127) / 255 in 16-bit lanes, each holding a byte's V (the canvas),
// P (the layer blended as BlendLayer does) and a (its pixel's alpha). The sum is at most
// 255 x 255 + 127 = 65152, within an unsigned lane. The sum x is divided as x x 32897 / 2^23,
// truncated (a multiply-high and a shift): since 32897 x 255 = 2^23 + 127, that is x / 255 plus
// x x 127 / (255 x 2^23), less than 1/255 more for any x below 65536, and x / 255 lies at least
// 1/255 below the next integer, so both truncate to the same. The tests try every input.
__m128i MixWords(__m128i v, __m128i p, __m128i a) {
  const __m128i sum = _mm_add_epi16(
      _mm_add_epi16(_mm_mullo_epi16(v, _mm_sub_epi16(_mm_set1_epi16(255), a)),
                    _mm_mullo_epi16(p, a)),
      _mm_set1_epi16(127));
  return _mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(std::int16_t(32897))), 7);
}

// The weighted mean of the canvas bytes `v` and blended bytes `p` for one vector of a block:
// alphaLow and alphaHigh hold the alphas of its first and last 8 bytes' pixels, as MixWords
// wants them.
__m128i MixVector(__m128i v, __m128i p, __m128i alphaLow, __m128i alphaHigh) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_packus_epi16(
      MixWords(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(p, zero), alphaLow),
      MixWords(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi8(p, zero), alphaHigh));
}

// BlendBlocks through the alpha of each pixel; t is 0..99.
std::size_t BlendBlocksWithAlpha(std::uint8_t* canvas, const std::uint8_t* layer,
                                 const std::uint8_t* alpha, std::size_t pixels, int t) {
  const __m128i k = StepFactor(t);
  const __m128i zero = _mm_setzero_si128();
  const std::size_t blocks = pixels / kBlockPixels;
  for (std::size_t b = 0; b < blocks; ++b) {
    // One alpha byte per pixel of the block: 0 leaves the canvas, 255 gives the plain blend.
    const __m128i a = Load(alpha + b * kBlockPixels);
    if (AllSet(_mm_cmpeq_epi8(a, zero))) continue;
    LayerBlock block;
    if (!LoadLayerBlock(layer + b * kBlockBytes, block)) continue;  // all see-through
    std::uint8_t* v = canvas + b * kBlockBytes;
    __m128i canvasBytes[3];
    __m128i result[3];
    for (int i = 0; i < 3; ++i) {
      canvasBytes[i] = Load(v + 16 * i);
      result[i] = BlendVector(canvasBytes[i], block.bytes[i], k);
    }
    if (!AllSet(_mm_cmpeq_epi8(a, _mm_set1_epi8(-1)))) {
      // Six vectors of 8 words, the alphas of the block's bytes 0-7, 8-15, ..., 40-47.
      __m128i byteAlpha[6];
      SpreadAlpha(_mm_unpacklo_epi8(a, zero), byteAlpha);
      SpreadAlpha(_mm_unpackhi_epi8(a, zero), byteAlpha + 3);
      for (int i = 0; i < 3; ++i)
        result[i] = MixVector(canvasBytes[i], result[i], byteAlpha[2 * i], byteAlpha[2 * i + 1]);
    }
    if (HasWhiteByte(block)) KeepWhitePixels(block, canvasBytes, result);
    for (int i = 0; i < 3; ++i) Store(v + 16 * i, result[i]);
  }
  return blocks * kBlockPixels;
}

#else

// Without SSE2 the one-pixel versions do all the work.
std::size_t GrayBlocks(std::uint8_t*, std::size_t) { return 0; }
std::size_t BlendBlocks(std::uint8_t*, const std::uint8_t*, std::size_t, int) { return 0; }
std::size_t BlendBlocksWithAlpha(std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
                                 std::size_t, int) {
  return 0;
}

#endif

}  // namespace

const PixelKernels kSse2Kernels = {
    "sse2",
    rules::GrayscaleWith<GrayBlocks>,
    rules::BlendWith<BlendBlocks>,
    rules::BlendWithAlphaWith<BlendBlocksWithAlpha>,
    rules::SplitQuads,
    rules::ExpandIndices,
};

}  // namespace varnowel
