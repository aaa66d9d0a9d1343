/*
 * Checks the engine's callbacks for compression, text indexing, custom functions, triggers and
 * ciphers, mostly by comparing built-in behaviour, behaviour with a hook set and behaviour once a
 * null callback takes it out again. Hooks are plain functions or lambdas without captures, so they
 * report through a client pointer or static variables. Buffers made by compression, custom
 * function and cipher calls pass to the caller, which releases them with std::free. The tests also
 * fix what happens when a hook throws: some groups turn it into an engine code, some fall back to
 * a default and some let it through. A last test shows an engine reset emptying the file registry.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/storage/blowfish.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/engine_hooks.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/file_copy.h"
#include "engine/storage/md5_digest.h"
#include "raised_code.h"

namespace corvane {
namespace {

// The call allocates the output; it is copied and then released with std::free, so a replacement
// hook has to allocate with malloc or a relative of it.
std::vector<uint8_t> Compressed(const TEngineHooks& hooks, const std::string& text, uint8_t level = 6) {
  void* out = nullptr;
  int32_t bytes = 0;
  hooks.Compress(text.data(), int32_t(text.size()), level, out, bytes);
  std::vector<uint8_t> result(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + bytes);
  std::free(out);
  return result;
}

// The limit is the largest output accepted, not a size hint: 5000 bytes pass with a limit of 5000
// and raise with 4999.
std::string Decompressed(const TEngineHooks& hooks, const std::vector<uint8_t>& packed, int32_t limit) {
  void* out = nullptr;
  int32_t bytes = 0;
  hooks.Decompress(packed.data(), int32_t(packed.size()), out, bytes, limit);
  std::string result(static_cast<char*>(out), size_t(bytes));
  std::free(out);
  return result;
}

TEST(EngineHooks, CompressedCopyMarkerIsTheDigestOfItsName) {
  uint8_t bytes[16];
  // Computes the digest anew, so a changed byte in the stored constant fails here.
  MD5DigestToBytes(MD5DigestOfString("CORVANE_COMP"), bytes);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16),
            std::vector<uint8_t>(kCompressedCopyDigest.begin(), kCompressedCopyDigest.end()));
  EXPECT_EQ(MD5DigestToHex(MD5DigestOfString("CORVANE_COMP")), "CFB529061315D3279C99FD4DDB391932");
}

TEST(EngineHooks, DefaultCompressionIsAZlibStream) {
  TEngineHooks hooks;
  std::string text(5000, 'z');
  std::vector<uint8_t> packed = Compressed(hooks, text);
  ASSERT_GE(packed.size(), 2u);
  EXPECT_EQ(packed[0], 0x78);  // RFC 1950 header
  // The two header bytes read as one big-endian number must divide by 31; for example 0x78 0x9C is
  // 30876, or 31 * 996.
  EXPECT_EQ((packed[0] * 256 + packed[1]) % 31, 0);
  EXPECT_EQ(Decompressed(hooks, packed, 5000), text);
  // Empty input still packs into a real stream, so it unpacks under a limit of 0, while a packed
  // input of no bytes at all raises further down.
  EXPECT_EQ(Decompressed(hooks, Compressed(hooks, ""), 0), "");
  // Output past the limit, a damaged or a cut stream, bytes after it.
  EXPECT_EQ(RaisedCode([&] { Decompressed(hooks, packed, 4999); }), CORVANE_UNCOMPRESS);
  std::vector<uint8_t> damaged = packed;
  // Bytes 0 and 1 are the header, so this damages the compressed data behind it.
  damaged[3] ^= 0x55;
  EXPECT_EQ(RaisedCode([&] { Decompressed(hooks, damaged, 5000); }), CORVANE_UNCOMPRESS);
  // A zlib stream ends in a 4-byte checksum. Cutting 3 bytes spoils only that, so having all the
  // text is not enough for success.
  std::vector<uint8_t> cut(packed.begin(), packed.end() - 3);
  EXPECT_EQ(RaisedCode([&] { Decompressed(hooks, cut, 5000); }), CORVANE_UNCOMPRESS);
  std::vector<uint8_t> trailing = packed;
  trailing.push_back(0);
  EXPECT_EQ(RaisedCode([&] { Decompressed(hooks, trailing, 5000); }), CORVANE_UNCOMPRESS);
  EXPECT_EQ(RaisedCode([&] { Decompressed(hooks, {}, 5000); }), CORVANE_UNCOMPRESS);
  // zlib levels end at 9, so 10 is refused.
  EXPECT_EQ(RaisedCode([&] { Compressed(hooks, "x", 10); }), CORVANE_COMPRESS);
}

// A "compressor" that reverses its input, to see the hooks take over.
void ReverseCompress(void* client, const void* in, int32_t in_bytes, uint8_t, void*& out,
                     int32_t& out_bytes) {
  ++*static_cast<int*>(client);
  // The extra byte keeps the request above zero for empty input, where malloc(0) might return
  // null.
  out = std::malloc(size_t(in_bytes) + 1);
  // For "abc", out[0] takes in[2], so the result is "cba".
  for (int32_t i = 0; i < in_bytes; ++i)
    static_cast<uint8_t*>(out)[i] = static_cast<const uint8_t*>(in)[in_bytes - 1 - i];
  out_bytes = in_bytes;
}
// Reversing twice restores the input, so the same routine undoes itself, and both directions count
// in the same client counter.
void ReverseDecompress(void* client, const void* in, int32_t in_bytes, void*& out, int32_t& out_bytes) {
  ReverseCompress(client, in, in_bytes, 0, out, out_bytes);
}
void FailingCompress(void*, const void*, int32_t, uint8_t, void*&, int32_t&) {
  throw std::runtime_error("no");
}
// Throws an int, so a handler that catches only std::exception would miss it.
void FailingDecompress(void*, const void*, int32_t, void*&, int32_t&) { throw 42; }

TEST(EngineHooks, CompressionHooksInstallUninstallAndFail) {
  TEngineHooks hooks;
  int calls = 0;
  hooks.SetCompressCallback(&calls, ReverseCompress);
  hooks.SetDecompressCallback(&calls, ReverseDecompress);
  std::vector<uint8_t> packed = Compressed(hooks, "abc");
  EXPECT_EQ(std::string(packed.begin(), packed.end()), "cba");
  EXPECT_EQ(Decompressed(hooks, packed, 3), "abc");
  // One call each way; the counter also shows that the client pointer reaches both hooks.
  EXPECT_EQ(calls, 2);
  // The limit holds for a hook's output too.
  EXPECT_EQ(RaisedCode([&] { Decompressed(hooks, packed, 2); }), CORVANE_UNCOMPRESS);
  // Whatever the hook throws, the caller sees only the engine's compression or decompression code.
  hooks.SetCompressCallback(nullptr, FailingCompress);
  hooks.SetDecompressCallback(nullptr, FailingDecompress);
  EXPECT_EQ(RaisedCode([&] { Compressed(hooks, "abc"); }), CORVANE_COMPRESS);
  EXPECT_EQ(RaisedCode([&] { Decompressed(hooks, packed, 3); }), CORVANE_UNCOMPRESS);
  hooks.SetCompressCallback(nullptr, nullptr);
  hooks.SetDecompressCallback(nullptr, nullptr);
  EXPECT_EQ(Decompressed(hooks, Compressed(hooks, "abc"), 3), "abc");
}

TEST(EngineHooks, TextIndexFiltersAndTheirDefaults) {
  TEngineHooks hooks;
  std::string out = "unchanged";
  // With no hook the text filter answers false, meaning no filtered text, whereas the token filter
  // answers true and keeps the token.
  EXPECT_FALSE(hooks.TextIndexFilter("T", "F", "abc", 3, out));
  EXPECT_TRUE(hooks.TextIndexTokenFilter("T", "F", "abc"));
  hooks.SetTextIndexFilterCallback(nullptr, [](void*, const std::string& t, const std::string& f, std::string& text) {
    text = t + "." + f + ":" + text;
  });
  hooks.SetTextIndexTokenFilterCallback(nullptr, [](void*, const std::string&, const std::string&,
                                                    const std::string& token, bool& include) {
    // Throws before include is set, so the result for this token has to come from the default.
    if (token == "raise") throw std::runtime_error("raised");
    include = token != "skip";
  });
  ASSERT_TRUE(hooks.TextIndexFilter("T", "F", "abc", 3, out));
  EXPECT_EQ(out, "T.F:abc");
  EXPECT_FALSE(hooks.TextIndexTokenFilter("T", "F", "skip"));
  // A token hook that fails keeps the word in the index instead of losing it.
  EXPECT_TRUE(hooks.TextIndexTokenFilter("T", "F", "raise"));
  TTextIndexParams p = DefaultTextIndexParams();
  TPlainWordList words(false);
  std::string text = "keep skip raise";
  hooks.BuildWordList("T", "F", text.data(), int32_t(text.size()), words, p.SpaceChars,
                      p.IncludeChars, false, false);
  // "skip" is dropped and "raise" is kept despite the exception, which leaves "keep" and "raise".
  ASSERT_EQ(words.Entries().size(), 2u);
  EXPECT_EQ(words.Entries()[1].Word, "raise");
  hooks.SetTextIndexFilterCallback(nullptr, [](void*, const std::string&, const std::string&, std::string&) {
    throw std::runtime_error("raised");
  });
  // A text hook that throws counts as no filter, and the exception goes no further.
  EXPECT_FALSE(hooks.TextIndexFilter("T", "F", "abc", 3, out));
  hooks.SetTextIndexFilterCallback(nullptr, nullptr);
  hooks.SetTextIndexTokenFilterCallback(nullptr, nullptr);
  EXPECT_FALSE(hooks.TextIndexFilter("T", "F", "abc", 3, out));
  EXPECT_TRUE(hooks.TextIndexTokenFilter("T", "F", "skip"));
}

TFunctionDefinition* Definition(const char* name) {
  // The struct starts as all zeros and the copy stops one byte short of the field, so an overlong
  // name is cut but still ends in a zero.
  auto* d = new TFunctionDefinition{};
  std::strncpy(d->FunctionName, name, sizeof(d->FunctionName) - 1);
  return d;
}

TEST(EngineHooks, CustomFunctionsLoadOnInitializeAndGoOnReset) {
  TDataEngine engine;
  engine.Hooks().SetGetCustomFunctionsCallback(nullptr, [](void*, uint16_t& count, TFunctionDefinition** defs) {
    // The hook fills slots and counts them with gaps included: slot 1 is null, yet the count is 3.
    // It is set before Initialize because the functions are loaded there.
    defs[0] = Definition("Discount");
    defs[1] = nullptr;
    defs[2] = Definition("VatRate");
    count = 3;
  });
  engine.Initialize("corvane.lck");
  TEngineHooks& hooks = engine.Hooks();
  // The null slot is dropped and the rest close up, so two remain. Positions start at 1: 0 and 3
  // give null, and 2 gives "VatRate" although it came from slot 2 of a table starting at 0.
  EXPECT_EQ(hooks.FunctionCount(), 2u);
  EXPECT_EQ(hooks.GetFunctionDefinitionByPos(0), nullptr);
  EXPECT_STREQ(hooks.GetFunctionDefinitionByPos(2)->FunctionName, "VatRate");
  EXPECT_EQ(hooks.GetFunctionDefinitionByPos(3), nullptr);
  // Lookup by name ignores case.
  EXPECT_EQ(hooks.GetFunctionDefinitionByName("DISCOUNT"), hooks.GetFunctionDefinitionByPos(1));
  EXPECT_EQ(hooks.GetFunctionDefinitionByName("none"), nullptr);

  int32_t size = 0;
  // A non-null start value shows that the call itself sets the result to null when no function
  // hook is set.
  void* result = reinterpret_cast<void*>(1);
  hooks.CustomFunction("Discount", 0, nullptr, nullptr, 6, 0, size, result);
  EXPECT_EQ(result, nullptr);
  hooks.SetCustomFunctionCallback(nullptr, [](void*, const std::string& name, uint16_t, const void*,
                                              const void*, uint8_t, uint8_t, int32_t& size, void*& out) {
    // The result is 8 raw bytes without a closing zero, which is why the test builds its string
    // from the returned size.
    size = int32_t(name.size());
    out = std::malloc(size_t(size));
    std::memcpy(out, name.data(), size_t(size));
  });
  hooks.CustomFunction("Discount", 0, nullptr, nullptr, 1, 0, size, result);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(std::string(static_cast<char*>(result), size_t(size)), "Discount");
  std::free(result);

  engine.Reset();
  EXPECT_EQ(hooks.FunctionCount(), 0u);
  EXPECT_EQ(hooks.GetFunctionDefinitionByPos(1), nullptr);
  // A count beyond the table's room is cut to it.
  hooks.SetGetCustomFunctionsCallback(nullptr, [](void*, uint16_t& count, TFunctionDefinition** defs) {
    // Fills exactly the room there is and then claims 60000, so the count has to be cut before the
    // slots are read.
    for (uint16_t i = 0; i < kMaxCustomFunctions; ++i) defs[i] = Definition("F");
    count = 60000;
  });
  hooks.LoadCustomFunctions();
  EXPECT_EQ(hooks.FunctionCount(), kMaxCustomFunctions);
  hooks.SetGetCustomFunctionsCallback(nullptr, nullptr);
  // Loading without a hook still clears the functions loaded before.
  hooks.LoadCustomFunctions();
  EXPECT_EQ(hooks.FunctionCount(), 0u);
}

TEST(EngineHooks, TriggerHooksMarkTheSessionAndRestoreTheMark) {
  TDataEngine engine;
  TDataSession* session = engine.StartDataSession();
  // Static because a lambda with captures could not become a plain function pointer; it is set
  // again below since its value survives a repeated run of the test.
  static bool seen_inside = false;
  seen_inside = false;
  engine.Hooks().Trigger(1, session, nullptr, nullptr, 1, nullptr, nullptr);  // no hook: nothing
  engine.Hooks().SetTriggerCallback(nullptr, [](void*, uint8_t type, TDataSession* s, TDataDirectoryBase*,
                                                TDataCursor*, int32_t, void*, void*) {
    seen_inside = s->InsideEngine();
    // Type 2 raises, to see whether the mark is also restored when the hook leaves by an
    // exception.
    if (type == 2) RaiseError(CORVANE_OSUNKNOWN);
  });
  engine.Hooks().Trigger(1, session, nullptr, nullptr, 1, nullptr, nullptr);
  EXPECT_TRUE(seen_inside);
  EXPECT_FALSE(session->InsideEngine());
  // The hook's own engine code comes through Trigger unchanged.
  EXPECT_EQ(RaisedCode([&] { engine.Hooks().Trigger(2, session, nullptr, nullptr, 1, nullptr, nullptr); }),
            CORVANE_OSUNKNOWN);
  EXPECT_FALSE(session->InsideEngine());
  // Already inside: the mark stays.
  session->SetInsideEngine(true);
  // Trigger has to put back the earlier value, not simply clear the mark; otherwise the next check
  // would find false after a nested call.
  EXPECT_NE(RaisedCode([&] { engine.Hooks().Trigger(2, session, nullptr, nullptr, 1, nullptr, nullptr); }), 0);
  EXPECT_TRUE(session->InsideEngine());
  session->SetInsideEngine(false);

  static std::vector<std::string> calls;
  calls.clear();
  engine.Hooks().SetErrorCallback(nullptr, [](void*, uint8_t, TDataSession* s, TDataDirectoryBase*, TDataCursor*,
                                              int32_t, void*, const std::exception& e, uint8_t& response) {
    calls.push_back(std::string("error ") + e.what() + (s->InsideEngine() ? " inside" : ""));
    // Set before the throw: response is a reference, so the caller gets 2 even though the call
    // ends in an exception.
    response = 2;
    throw std::runtime_error("from the error hook");
  });
  engine.Hooks().SetTransactionTriggerCallback(nullptr, [](void*, uint8_t, TDataSession* s, TDataDirectoryBase*,
                                                           const std::vector<std::string>* tables) {
    calls.push_back("transaction " + std::to_string(tables ? tables->size() : 0) +
                    (s->InsideEngine() ? " inside" : ""));
  });
  engine.Hooks().SetSQLTriggerCallback(nullptr, [](void*, TDataSession* s, TDataDirectoryBase*, uint8_t,
                                                   const std::string& sql, double, int32_t rows) {
    calls.push_back(sql + " " + std::to_string(rows) + (s->InsideEngine() ? " inside" : ""));
    throw std::runtime_error("from the SQL hook");
  });
  uint8_t response = 0;
  // Exceptions from the error and SQL hooks reach the caller as thrown, unlike those from the
  // compression and text hooks.
  EXPECT_THROW(engine.Hooks().Error(1, session, nullptr, nullptr, 5, nullptr, std::runtime_error("bad"), response),
               std::runtime_error);
  EXPECT_EQ(response, 2);
  std::vector<std::string> tables{"A", "B"};
  engine.Hooks().TransactionTrigger(1, session, nullptr, &tables);
  EXPECT_THROW(engine.Hooks().SQLTrigger(session, nullptr, 1, "DELETE FROM T", 0.5, 3), std::runtime_error);
  // The " inside" at the end of each entry shows that all three calls mark the session while their
  // hook runs.
  EXPECT_EQ(calls, (std::vector<std::string>{"error bad inside", "transaction 2 inside", "DELETE FROM T 3 inside"}));
  EXPECT_FALSE(session->InsideEngine());

  engine.Hooks().SetTriggerCallback(nullptr, nullptr);
  engine.Hooks().SetErrorCallback(nullptr, nullptr);
  engine.Hooks().SetTransactionTriggerCallback(nullptr, nullptr);
  engine.Hooks().SetSQLTriggerCallback(nullptr, nullptr);
  calls.clear();
  // Type 2 raised while the hook was set, so returning quietly shows that it is gone; the empty
  // list shows the same for the other three.
  engine.Hooks().Trigger(2, session, nullptr, nullptr, 1, nullptr, nullptr);
  engine.Hooks().Error(1, session, nullptr, nullptr, 5, nullptr, std::runtime_error("bad"), response);
  engine.Hooks().TransactionTrigger(1, session, nullptr, nullptr);
  engine.Hooks().SQLTrigger(session, nullptr, 1, "x", 0, 0);
  EXPECT_TRUE(calls.empty());
}

// A cipher whose calls can be counted. Flipping all bits is its own inverse, so Block serves for
// both encryption and decryption.
struct TXorCipher {
  static void Init(void* client, const void*, int32_t, void*& data, int32_t& bytes) {
    ++*static_cast<int*>(client);
    // Allocated from the C heap because the caller releases the context with std::free.
    data = std::calloc(1, 8);
    bytes = 8;
  }
  static void Block(void* client, void*, void* block) {
    ++*static_cast<int*>(client);
    for (int i = 0; i < 8; ++i) static_cast<uint8_t*>(block)[i] ^= 0xFF;
  }
  static void Reset(void* client, void*) { ++*static_cast<int*>(client); }
};

TEST(EngineHooks, CipherHooksReplaceBlowfishAndGiveItBack) {
  TDataEngine engine;
  void* context = nullptr;
  int32_t bytes = 0;
  engine.CryptoInit("key", 3, context, bytes);
  EXPECT_EQ(bytes, BLOWFISH_CONTEXT_SIZE);
  uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t original[8];
  std::memcpy(original, block, 8);
  engine.EncryptBlock(context, block);
  EXPECT_NE(std::memcmp(block, original, 8), 0);
  // The same context serves both directions, with a reset between the two runs.
  engine.CryptoReset(context);
  engine.DecryptBlock(context, block);
  EXPECT_EQ(std::memcmp(block, original, 8), 0);
  std::free(context);

  int calls = 0;
  // The four hooks are changed together, since a context made by one cipher's init does not fit
  // another cipher's block and reset calls.
  engine.Hooks().SetCryptoInitCallback(&calls, TXorCipher::Init);
  engine.Hooks().SetEncryptBlockCallback(&calls, TXorCipher::Block);
  engine.Hooks().SetDecryptBlockCallback(&calls, TXorCipher::Block);
  engine.Hooks().SetCryptoResetCallback(&calls, TXorCipher::Reset);
  engine.CryptoInit("key", 3, context, bytes);
  EXPECT_EQ(bytes, 8);
  uint8_t buffer[20] = {};
  engine.Encrypt(context, buffer, 20);  // two blocks, then the reset
  // Only whole 8-byte blocks are encrypted: 20 bytes hold two, so bytes 0 to 15 change and 16 to
  // 19 stay as they were.
  EXPECT_EQ(buffer[15], 0xFF);
  EXPECT_EQ(buffer[16], 0);
  // One init, two blocks and one reset make 4.
  EXPECT_EQ(calls, 1 + 2 + 1);
  std::free(context);
  engine.Hooks().SetCryptoInitCallback(nullptr, nullptr);
  engine.Hooks().SetEncryptBlockCallback(nullptr, nullptr);
  engine.Hooks().SetDecryptBlockCallback(nullptr, nullptr);
  engine.Hooks().SetCryptoResetCallback(nullptr, nullptr);
  engine.CryptoInit("key", 3, context, bytes);
  // The context size tells which cipher did the init: 8 for the hook, the Blowfish size once it is
  // removed.
  EXPECT_EQ(bytes, BLOWFISH_CONTEXT_SIZE);
  std::free(context);
}

TEST(EngineHooks, EngineResetFreesEveryRegisteredFile) {
  TDataEngine engine;
  engine.Initialize("corvane.lck");
  TBaseFile* file = nullptr;
  int32_t h = engine.FileRegistry().CreateFile("/mem/kept.dat", true, file, false, false);
  ASSERT_GT(h, 0);
  ASSERT_EQ(file->Write(h, "abc", 3), 3);
  engine.FileRegistry().CloseFile(file, true, h);
  // An in-memory file outlives its last handle, so closing it is not what makes it vanish below;
  // the reset does that.
  EXPECT_TRUE(engine.FileRegistry().FileExists("/mem/kept.dat", true, false));
  engine.Reset();
  EXPECT_FALSE(engine.FileRegistry().FileExists("/mem/kept.dat", true, false));
}

}  // namespace
}  // namespace corvane
