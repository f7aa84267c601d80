// AES-128-CBC decryption of archive entries (no padding scheme: the ciphertext is a
// whole number of 16-byte blocks).

#include "foundation/archive/archive.h"

#include <openssl/evp.h>

#include <cstring>

#include "foundation/memory/heap.h"

// Turns a password into a 16-byte AES key and decrypts an entry's stored bytes with it through
// OpenSSL. A caller first makes the key, then passes it with the IV to archiveDecryptEntry, which
// allocates the plaintext block and has aesCbcDecrypt fill it. Both decrypt calls return 1 on
// success and 0 on failure.
void aesKeyFromPassword(char key[16], const char* password) {
  std::memset(key, 0, 16);
  if (password) {
    for (int i = 0; i < 16 && password[i]; ++i) key[i] = password[i];
  }
  // A password of 16 or more characters fills the whole array, so only its first 15 count.
  key[15] = 0;
}

int32_t aesCbcDecrypt(void* out, uint32_t* length, const void* input, uint32_t inputSize,
                      const uint8_t iv[16], const char key[16]) {
  if (!out || !input || !iv || !key || inputSize % 16 != 0 || inputSize > 0x7FFFFFF0u) return 0;
  if (inputSize == 0) {
    if (length) *length = 0;
    return 1;
  }
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return 0;
  int ok = EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key), iv);
  // With padding on, the final call would check the last block for padding bytes that these
  // entries do not carry.
  if (ok) ok = EVP_CIPHER_CTX_set_padding(ctx, 0);
  int written = 0;
  int tail = 0;
  if (ok) {
    ok = EVP_DecryptUpdate(ctx, static_cast<unsigned char*>(out), &written, static_cast<const unsigned char*>(input),
                           static_cast<int>(inputSize));
  }
  if (ok) ok = EVP_DecryptFinal_ex(ctx, static_cast<unsigned char*>(out) + written, &tail);
  EVP_CIPHER_CTX_free(ctx);
  if (!ok || static_cast<uint32_t>(written + tail) != inputSize) return 0;
  if (length) *length = inputSize;
  return 1;
}

int32_t archiveDecryptEntry(const void* input, uint32_t size, int32_t heapIndex, void** plain,
                            const char key[16], const uint8_t iv[16]) {
  if (!plain) return 0;
  *plain = nullptr;
  // An empty entry still gets a real block, which the caller frees on the same heapIndex.
  void* buffer = heapAllocAligned(heapIndex, size ? size : 1, 16);
  if (!buffer) return 0;
  uint32_t length = 0;
  if (!aesCbcDecrypt(buffer, &length, input, size, iv, key)) {
    heapFree(heapIndex, buffer);
    return 0;
  }
  *plain = buffer;
  return 1;
}
