/*
 * Turns bytes into base64 text in three stages. Bytes left over from an earlier call are first
 * completed to a group of three, then the whole groups go through the AVX2 loop with the table
 * loop finishing its tail, and the last one or two bytes wait in the stream. Ending the stream
 * pads what is still waiting. Calls on one stream must therefore follow the order of the data,
 * with the end call last.
 */
#include "rdp/base64_encode.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vintral::rdp {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two characters per twelve bits: a group of three bytes takes two lookups.
constexpr std::array<std::uint16_t, 4096> make_pairs() {
  std::array<std::uint16_t, 4096> table{};
  for (unsigned i = 0; i < 4096; ++i) {
    // The first character sits in the low byte, so copying the entry to memory on a little-endian
    // machine puts it first: entry 1 is "AB".
    table[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(kAlphabet[i >> 6]) |
                                          (static_cast<unsigned char>(kAlphabet[i & 63]) << 8));
  }
  return table;
}
constexpr auto kPairs = make_pairs();

std::size_t encode_groups_scalar(const std::uint8_t* src, std::size_t size, char* out) {
  char* o = out;
  for (std::size_t i = 0; i + 3 <= size; i += 3) {
    // The bytes of "Man" give 0x4D616E; the upper half 0x4D6 looks up "TW" and the lower half
    // 0x16E looks up "Fu".
    const unsigned bits = (unsigned{src[i]} << 16) | (unsigned{src[i + 1]} << 8) | src[i + 2];
    std::memcpy(o, &kPairs[bits >> 12], 2);
    std::memcpy(o + 2, &kPairs[bits & 0xFFF], 2);
    o += 4;
  }
  return static_cast<std::size_t>(o - out);
}

#if defined(__x86_64__)
// 24 bytes to 32 characters per step: each 128-bit lane spreads 12 bytes into sixteen 6-bit
// indices with a shuffle and two multiplies, then maps the indices to the alphabet by ranges.
// Reads 4 bytes past the 24 it encodes, so it stops while 28 remain. Returns the bytes consumed.
__attribute__((target("avx2"))) std::size_t encode_groups_avx2(const std::uint8_t* src, std::size_t size, char* out) {
  // Each group b0 b1 b2 becomes b1 b0 b2 b1, so that both halves of every 32-bit element hold two
  // complete 6-bit fields.
  const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                          1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  const __m256i mask_ac = _mm256_set1_epi32(0x0fc0fc00);
  const __m256i shift_ac = _mm256_set1_epi32(0x04000040);
  const __m256i mask_bd = _mm256_set1_epi32(0x003f03f0);
  const __m256i shift_bd = _mm256_set1_epi32(0x01000010);
  const __m256i offsets = _mm256_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                           '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0,  //
                                           'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                           '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  const __m256i above_51 = _mm256_set1_epi8(51);
  const __m256i below_26 = _mm256_set1_epi8(26);
  const __m256i upper_class = _mm256_set1_epi8(13);
  std::size_t i = 0;
  for (; size - i >= 28; i += 24) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 12));
    __m256i in = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    in = _mm256_shuffle_epi8(in, spread);
    // Multiplying and keeping the high half acts as a right shift that differs per 16-bit word: by
    // 10 for the low word, by 6 for the high one. The low-half multiply below shifts left by 4 and
    // 8 in the same way.
    const __m256i ac = _mm256_mulhi_epu16(_mm256_and_si256(in, mask_ac), shift_ac);
    const __m256i bd = _mm256_mullo_epi16(_mm256_and_si256(in, mask_bd), shift_bd);
    const __m256i indices = _mm256_or_si256(ac, bd);
    // Saturating subtraction gives 0 for indices up to 51, 1 to 10 for digits, 11 for 62 and 12
    // for 63. Indices below 26 are then moved to class 13, which separates capitals from small
    // letters. Index 5 gets class 13 and 5 + 'A' is 'F'.
    __m256i range = _mm256_subs_epu8(indices, above_51);
    range = _mm256_or_si256(range, _mm256_and_si256(_mm256_cmpgt_epi8(below_26, indices), upper_class));
    const __m256i text = _mm256_add_epi8(_mm256_shuffle_epi8(offsets, range), indices);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i / 3 * 4), text);
  }
  return i;
}

// Tested once during static initialisation; until then it reads false, which merely selects the
// table loop.
const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
#endif

// Whole groups only: `size` is a multiple of 3.
std::size_t encode_groups(const std::uint8_t* src, std::size_t size, char* out) {
  std::size_t done = 0;
#if defined(__x86_64__)
  if (kHaveAvx2) done = encode_groups_avx2(src, size, out);
#endif
  // The vector loop consumes multiples of 24 bytes, so the remainder starts on a group boundary
  // and its text follows directly.
  return done / 3 * 4 + encode_groups_scalar(src + done, size - done, out + done / 3 * 4);
}

}  // namespace

std::size_t base64_encode_more(Base64Stream& stream, const std::uint8_t* bytes, std::size_t size, char* out) {
  std::size_t written = 0;
  if (stream.carried > 0) {
    std::uint8_t group[3] = {stream.carry[0], stream.carry[1], 0};
    std::size_t have = stream.carried;
    while (have < 3 && size > 0) {
      group[have++] = *bytes++;
      --size;
    }
    // Still no whole group, as with one byte held and one added: both are kept and nothing is
    // written.
    if (have < 3) {
      std::memcpy(stream.carry, group, have);
      stream.carried = have;
      return 0;
    }
    written = encode_groups_scalar(group, 3, out);
    stream.carried = 0;
  }
  const std::size_t whole = size / 3 * 3;
  written += encode_groups(bytes, whole, out + written);
  stream.carried = size - whole;
  if (stream.carried > 0) std::memcpy(stream.carry, bytes + whole, stream.carried);
  return written;
}

// One byte 0x4D ends as "TQ==", two bytes 0x4D 0x61 as "TWE=". Clearing the count leaves the
// stream ready for a new encoding.
std::size_t base64_encode_end(Base64Stream& stream, char* out) {
  if (stream.carried == 0) return 0;
  const unsigned b0 = stream.carry[0];
  const unsigned b1 = stream.carried > 1 ? stream.carry[1] : 0;
  out[0] = kAlphabet[b0 >> 2];
  out[1] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
  out[2] = stream.carried > 1 ? kAlphabet[(b1 & 15) << 2] : '=';
  out[3] = '=';
  stream.carried = 0;
  return 4;
}

std::size_t base64_encode_into(const std::uint8_t* bytes, std::size_t size, char* out) {
  Base64Stream stream;
  const std::size_t n = base64_encode_more(stream, bytes, size, out);
  return n + base64_encode_end(stream, out + n);
}

}  // namespace vintral::rdp
