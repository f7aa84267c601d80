// The entry cipher: AES-128-CBC against the published vector, the key from a password.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/archive/archive.h"

namespace {

// Checks the entry cipher from two sides: aesCbcDecrypt against fixed blocks, and
// aesKeyFromPassword against expected key bytes. Both rely on this helper, which turns hex text
// into bytes two digits at a time and skips spaces between pairs. A last digit without a partner
// is dropped silently, so expected strings need an even digit count.
std::vector<uint8_t> hex(const char* text) {
  std::vector<uint8_t> v;
  for (const char* p = text; p[0] && p[1];) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    v.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return v;
}

// NIST SP 800-38A, F.2.2 CBC-AES128.Decrypt.
TEST(ArchiveCipher, NistCbcAes128Decrypt) {
  const std::vector<uint8_t> key = hex("2b7e151628aed2a6abf7158809cf4f3c");
  const std::vector<uint8_t> iv = hex("000102030405060708090a0b0c0d0e0f");
  const std::vector<uint8_t> cipher = hex(
      "7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2"
      "73bed6b8e3c1743b7116e69e22229516 3ff1caa1681fac09120eca307586e1a7");
  const std::vector<uint8_t> plain = hex(
      "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");
  std::vector<uint8_t> out(64, 0xEE);
  uint32_t length = 0;
  ASSERT_EQ(aesCbcDecrypt(out.data(), &length, cipher.data(), 64, iv.data(), reinterpret_cast<const char*>(key.data())), 1);
  EXPECT_EQ(length, 64u);
  EXPECT_EQ(out, plain);
  // Not whole blocks: refused, nothing written.
  std::vector<uint8_t> untouched(64, 0xEE);
  // 63 is three whole blocks and 15 bytes. The fresh 0xEE buffer shows that not even those three
  // blocks are decrypted before the refusal.
  EXPECT_EQ(aesCbcDecrypt(untouched.data(), &length, cipher.data(), 63, iv.data(), reinterpret_cast<const char*>(key.data())), 0);
  EXPECT_EQ(untouched, std::vector<uint8_t>(64, 0xEE));
}

struct KeyCase {
  const char* password;
  const char* expected; // 16 bytes as hex
};

class ArchiveKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ArchiveKey, FromPassword) {
  char key[16];
  // The 0x55 fill makes padding visible: for the 11 letters of ABCDEFGHIJK the function itself
  // must write the five zero bytes that follow, or 0x55 would remain there.
  std::memset(key, 0x55, sizeof key);
  aesKeyFromPassword(key, GetParam().password);
  EXPECT_EQ(std::vector<uint8_t>(key, key + 16), hex(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveKey,
                         ::testing::Values(KeyCase{"ABCDEFGHIJK", "4142434445464748494A4B0000000000"},
                                           KeyCase{"", "00000000000000000000000000000000"},
                                           // byte 15 is always 0, however long the text
                                           KeyCase{"0123456789abcdefXYZ", "3031323334353637383961626364650"
                                                                          "0"}));

} // namespace
