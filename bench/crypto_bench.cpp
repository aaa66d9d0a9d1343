// MD5 and Blowfish-CBC throughput of the engine's own routines against
// OpenSSL 3 on the same buffers.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdlib>
#include <vector>

#include "bench/bench_main.h"
#include "engine/storage/block_cipher.h"
#include "engine/storage/md5_digest.h"

namespace {

// 256 MiB, 268,435,456 bytes. It must stay at least kCipherBytes, since the cipher benchmarks copy
// their input from the front of this same data.
constexpr size_t kMD5Bytes = 256u << 20;
// 64 MiB is a multiple of Blowfish's 8-byte block, so CBC runs without padding, and it fits the
// int length that EVP_EncryptUpdate takes.
constexpr size_t kCipherBytes = 64u << 20;

std::vector<unsigned char> MakeData(size_t size) {
  std::vector<unsigned char> data(size);
  // The xorshift state must start nonzero, because zero would stay zero and fill the buffer with
  // zeros. The fixed seed gives both sides the same bytes on every run.
  uint32_t x = 2463534242u;
  for (auto& b : data) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b = static_cast<unsigned char>(x);
  }
  return data;
}

// Made before any benchmark runs, so that no workload pays for it.
const std::vector<unsigned char> gData = MakeData(kMD5Bytes);

const std::vector<unsigned char>& Data() { return gData; }

void MD5_Corvane(benchmark::State& state) {
  for (auto _ : state) {
    corvane::TMD5Digest d = corvane::MD5DigestOfBuffer(Data().data(), kMD5Bytes);
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kMD5Bytes);
}

void MD5_OpenSSL(benchmark::State& state) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  for (auto _ : state) {
    EVP_Digest(Data().data(), kMD5Bytes, out, &len, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kMD5Bytes);
}

const unsigned char kKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87};

void Blowfish_Corvane(benchmark::State& state) {
  corvane::TBlockCipher& cipher = corvane::DefaultBlockCipher();
  void* ctx = nullptr;
  int32_t ctx_bytes = 0;
  cipher.CryptoInit(kKey, sizeof kKey, ctx, ctx_bytes);
  // Encrypt gets a single buffer and works in place, so it needs its own copy; gData is const and
  // shared. Each iteration encrypts the previous one's output.
  std::vector<unsigned char> buf(Data().begin(), Data().begin() + kCipherBytes);
  for (auto _ : state) {
    cipher.Encrypt(ctx, buf.data(), int64_t(buf.size()));
    benchmark::DoNotOptimize(buf.data());
  }
  // The context is released with free, so CryptoInit has to allocate it with malloc.
  std::free(ctx);
  state.SetBytesProcessed(int64_t(state.iterations()) * kCipherBytes);
}

void Blowfish_OpenSSL(benchmark::State& state) {
  // Blowfish lives in the legacy provider of OpenSSL 3.
  OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  // Loading any provider explicitly turns off OpenSSL's automatic loading of the default one, so
  // it is loaded by hand too.
  OSSL_PROVIDER* deflt = OSSL_PROVIDER_load(nullptr, "default");
  const EVP_CIPHER* bf = legacy ? EVP_CIPHER_fetch(nullptr, "BF-CBC", nullptr) : nullptr;
  if (!bf) {
    state.SkipWithError("OpenSSL legacy provider with BF-CBC not available");
    return;
  }
  unsigned char iv[8] = {};
  std::vector<unsigned char> buf(Data().begin(), Data().begin() + kCipherBytes);
  // One spare block, as EVP_EncryptUpdate may in general write up to a block more than its input.
  std::vector<unsigned char> out(kCipherBytes + 8);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  for (auto _ : state) {
    int n = 0;
    // The cipher is set first without a key, because the key length must be fixed before the key
    // schedule is computed.
    EVP_EncryptInit_ex2(ctx, bf, nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_set_key_length(ctx, sizeof kKey);
    // Setting key and IV again restarts the chain, so each iteration turns the same input into the
    // same output.
    EVP_EncryptInit_ex2(ctx, nullptr, kKey, iv, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out.data(), &n, buf.data(), int(buf.size()));
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  // The fetched cipher holds a reference of its own and is released before its provider is
  // unloaded.
  EVP_CIPHER_free(const_cast<EVP_CIPHER*>(bf));
  OSSL_PROVIDER_unload(deflt);
  OSSL_PROVIDER_unload(legacy);
  state.SetBytesProcessed(int64_t(state.iterations()) * kCipherBytes);
}

}  // namespace

BENCHMARK(MD5_Corvane)->Name("md5_256MiB/corvane")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(MD5_OpenSSL)->Name("md5_256MiB/openssl")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Blowfish_Corvane)->Name("blowfish_cbc_64MiB/corvane")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Blowfish_OpenSSL)->Name("blowfish_cbc_64MiB/openssl")->Unit(benchmark::kMillisecond)->MinTime(1.0);
