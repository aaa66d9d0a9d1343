/*
 * Calls the routines a client has installed and falls back on built-in behaviour where a slot is
 * empty: Blowfish for the cipher, zlib for compression, every word kept for text indexes, and
 * nothing at all for triggers, functions and server procedures. An installed routine gets its
 * client data back as first argument. Codec failures of whatever kind become one engine error per
 * direction, text filter failures are swallowed, and exceptions from the other hooks reach the
 * caller. Hooks that receive a session run with it marked as inside the engine. Custom function
 * definitions are loaded in one go and owned here.
 */
#include "engine/storage/engine_hooks.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/storage/blowfish.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/locale_compare.h"

namespace corvane {

namespace {

// Codec buffers leave here as plain void* and are released with free, so they have to come from
// malloc and not from new.
struct TFreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using TMallocBuffer = std::unique_ptr<uint8_t, TFreeDeleter>;

// Goes no further than Compress and Decompress, which catch it with everything else and raise
// their engine code.
class TCodecFailure : public std::exception {};

TMallocBuffer Allocate(size_t bytes) {
  // malloc(0) may answer null, which the next line would take for a lack of memory; one byte
  // avoids that.
  TMallocBuffer buffer(static_cast<uint8_t*>(std::malloc(std::max<size_t>(bytes, 1))));
  if (!buffer) throw std::bad_alloc();
  return buffer;
}

void ZlibCompress(const void* in_buffer, int32_t in_bytes, uint8_t level, void*& out_buffer,
                  int32_t& out_bytes) {
  if (in_bytes < 0 || level > 9 || (in_buffer == nullptr && in_bytes > 0)) throw TCodecFailure();
  // The worst-case size, so one compress2 call is enough. bound goes in as the capacity and comes
  // back as the bytes written.
  uLongf bound = compressBound(uLong(in_bytes));
  if (bound > uLongf(INT32_MAX)) throw TCodecFailure();
  TMallocBuffer buffer = Allocate(bound);
  // Gives zlib a valid address for an empty input, which still yields a short stream and not zero
  // bytes.
  static const Bytef kEmpty = 0;
  const Bytef* source = in_bytes > 0 ? static_cast<const Bytef*>(in_buffer) : &kEmpty;
  if (compress2(buffer.get(), &bound, source, uLong(in_bytes), level) != Z_OK) throw TCodecFailure();
  out_bytes = int32_t(bound);
  out_buffer = buffer.release();
}

// Inflates one complete stream; never writes past max_out_bytes.
void ZlibDecompress(const void* in_buffer, int32_t in_bytes, void*& out_buffer,
                    int32_t& out_bytes, int32_t max_out_bytes) {
  if (in_bytes <= 0 || in_buffer == nullptr || max_out_bytes < 0) throw TCodecFailure();
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw TCodecFailure();
  struct TEnd {
    z_stream& s;
    ~TEnd() { inflateEnd(&s); }
  } end{stream};
  // The first guess is four times the input, at least 4096 and at most the limit: 1,000 bytes in
  // give 4,096, 3,000 give 12,000. The product is taken in 64 bits, since 600,000,000 x 4 exceeds
  // int32_t.
  size_t capacity = size_t(std::min<int64_t>(max_out_bytes, std::max<int64_t>(int64_t(in_bytes) * 4, 4096)));
  TMallocBuffer buffer = Allocate(capacity);
  stream.next_in = static_cast<Bytef*>(const_cast<void*>(in_buffer));
  stream.avail_in = uInt(in_bytes);
  size_t produced = 0;
  for (;;) {
    if (produced == capacity) {
      if (capacity >= size_t(max_out_bytes)) {
        // Full at the limit: only the end of the stream may follow.
        Bytef probe;
        stream.next_out = &probe;
        stream.avail_out = 1;
        // Data that fills the limit exactly may leave the stream's end unread. With a limit of
        // 4,096, a stream of 4,096 bytes ends here without touching probe; one of 4,097 fills it,
        // avail_out drops to 0 and the call fails. A limit of 0 comes straight here and admits
        // only an empty stream.
        if (inflate(&stream, Z_NO_FLUSH) != Z_STREAM_END || stream.avail_out == 0) throw TCodecFailure();
        break;
      }
      size_t grown = std::min<size_t>(size_t(max_out_bytes), capacity * 2);
      uint8_t* moved = static_cast<uint8_t*>(std::realloc(buffer.get(), grown));
      if (moved == nullptr) throw std::bad_alloc();
      // realloc has already disposed of the old block, so the old pointer is dropped without
      // freeing. Until then buffer still owns it, which covers the throw above.
      buffer.release();
      buffer.reset(moved);
      capacity = grown;
    }
    stream.next_out = buffer.get() + produced;
    stream.avail_out = uInt(capacity - produced);
    int status = inflate(&stream, Z_NO_FLUSH);
    produced = capacity - stream.avail_out;
    if (status == Z_STREAM_END) break;
    if (status != Z_OK) throw TCodecFailure();  // damaged, or the input ran out
    // Input used up with room left means a truncated stream. When the output is full instead, zlib
    // may still hold data, so the loop grows the buffer and asks again.
    if (stream.avail_in == 0 && stream.avail_out > 0) throw TCodecFailure();
  }
  if (stream.avail_in != 0) throw TCodecFailure();  // bytes after the stream
  out_bytes = int32_t(produced);
  out_buffer = buffer.release();
}

// Marks the session as inside the engine while a hook runs; the mark is
// taken back on every path unless it was already set.
class TInsideEngineGuard {
 public:
  // A hook may call the engine and set off a second hook: the inner guard finds the mark set and
  // leaves it, so only the outermost one clears it. With a null session both ends do nothing.
  explicit TInsideEngineGuard(TDataSession* session)
      : FSession(session), FWasInside(session != nullptr && session->InsideEngine()) {
    if (FSession != nullptr) FSession->SetInsideEngine(true);
  }
  ~TInsideEngineGuard() {
    if (FSession != nullptr && !FWasInside) FSession->SetInsideEngine(false);
  }
  TInsideEngineGuard(const TInsideEngineGuard&) = delete;
  TInsideEngineGuard& operator=(const TInsideEngineGuard&) = delete;

 private:
  TDataSession* FSession;
  bool FWasInside;
};

}  // namespace

// --- Cipher ---

void TEngineHooks::SetCryptoInitCallback(void* client_data, pCryptoInitCallback callback) {
  FCryptoInit.Set(client_data, callback);
}

void TEngineHooks::SetEncryptBlockCallback(void* client_data, pCryptoBlockCallback callback) {
  FEncryptBlock.Set(client_data, callback);
}

void TEngineHooks::SetDecryptBlockCallback(void* client_data, pCryptoBlockCallback callback) {
  FDecryptBlock.Set(client_data, callback);
}

void TEngineHooks::SetCryptoResetCallback(void* client_data, pCryptoResetCallback callback) {
  FCryptoReset.Set(client_data, callback);
}

void TEngineHooks::CryptoInit(const void* key, int32_t key_len, void*& out_data,
                              int32_t& out_data_bytes) const {
  // Each of the four cipher calls looks at its own slot. A client has to install all four
  // together, or its own routines would be mixed with the Blowfish ones.
  if (FCryptoInit.Routine != nullptr)
    FCryptoInit.Routine(FCryptoInit.ClientData, key, key_len, out_data, out_data_bytes);
  else
    BlowfishCryptoInit(key, key_len, out_data, out_data_bytes);
}

void TEngineHooks::EncryptBlock(void* data, void* block_buffer) const {
  if (FEncryptBlock.Routine != nullptr) FEncryptBlock.Routine(FEncryptBlock.ClientData, data, block_buffer);
  else BlowfishEncryptBlock(data, block_buffer);
}

void TEngineHooks::DecryptBlock(void* data, void* block_buffer) const {
  if (FDecryptBlock.Routine != nullptr) FDecryptBlock.Routine(FDecryptBlock.ClientData, data, block_buffer);
  else BlowfishDecryptBlock(data, block_buffer);
}

void TEngineHooks::CryptoReset(void* data) const {
  if (FCryptoReset.Routine != nullptr) FCryptoReset.Routine(FCryptoReset.ClientData, data);
  else BlowfishCryptoReset(data);
}

// --- Compression ---

void TEngineHooks::SetCompressCallback(void* client_data, pCompressCallback callback) {
  FCompress.Set(client_data, callback);
}

void TEngineHooks::SetDecompressCallback(void* client_data, pDecompressCallback callback) {
  FDecompress.Set(client_data, callback);
}

void TEngineHooks::Compress(const void* in_buffer, int32_t in_bytes, uint8_t level,
                            void*& out_buffer, int32_t& out_bytes) const {
  // Cleared first, so the handler below frees either null or what the hook stored, never a stale
  // pointer of the caller.
  out_buffer = nullptr;
  out_bytes = 0;
  try {
    if (FCompress.Routine != nullptr) {
      FCompress.Routine(FCompress.ClientData, in_buffer, in_bytes, level, out_buffer, out_bytes);
      if (out_bytes < 0 || (out_buffer == nullptr && out_bytes > 0)) throw TCodecFailure();
    } else {
      ZlibCompress(in_buffer, in_bytes, level, out_buffer, out_bytes);
    }
  } catch (...) {
    // A hook's buffer is freed here too, so hooks must allocate it with malloc. The outputs are
    // reset because the caller still sees them after the raise.
    std::free(out_buffer);
    out_buffer = nullptr;
    out_bytes = 0;
    RaiseError(CORVANE_COMPRESS);
  }
}

void TEngineHooks::Decompress(const void* in_buffer, int32_t in_bytes, void*& out_buffer,
                              int32_t& out_bytes, int32_t max_out_bytes) const {
  out_buffer = nullptr;
  out_bytes = 0;
  try {
    if (FDecompress.Routine != nullptr) {
      FDecompress.Routine(FDecompress.ClientData, in_buffer, in_bytes, out_buffer, out_bytes);
      // The hook is not told the limit, so its result is measured afterwards; the built-in path
      // keeps to the limit while inflating.
      if (out_bytes < 0 || out_bytes > max_out_bytes || (out_buffer == nullptr && out_bytes > 0))
        throw TCodecFailure();
    } else {
      ZlibDecompress(in_buffer, in_bytes, out_buffer, out_bytes, max_out_bytes);
    }
  } catch (...) {
    std::free(out_buffer);
    out_buffer = nullptr;
    out_bytes = 0;
    RaiseError(CORVANE_UNCOMPRESS);
  }
}

// --- Full-text indexes ---

void TEngineHooks::SetTextIndexFilterCallback(void* client_data, pTextIndexFilterCallback callback) {
  FTextIndexFilter.Set(client_data, callback);
}

void TEngineHooks::SetTextIndexTokenFilterCallback(void* client_data,
                                                   pTextIndexTokenFilterCallback callback) {
  FTextIndexTokenFilter.Set(client_data, callback);
}

bool TEngineHooks::TextIndexFilter(const std::string& table_name, const std::string& field_name,
                                   const void* in_buffer, int32_t in_bytes,
                                   std::string& out_text) const {
  if (FTextIndexFilter.Routine == nullptr) return false;
  try {
    std::string text;
    if (in_bytes > 0) text.assign(static_cast<const char*>(in_buffer), size_t(in_bytes));
    // The hook edits a copy that starts as the field's bytes (empty for a count of 0 or less).
    // out_text is replaced only once it has returned, so an answer of false leaves the caller's
    // text alone.
    FTextIndexFilter.Routine(FTextIndexFilter.ClientData, table_name, field_name, text);
    out_text = std::move(text);
    return true;
  } catch (...) {
    return false;
  }
}

bool TEngineHooks::TextIndexTokenFilter(const std::string& table_name,
                                        const std::string& field_name,
                                        const std::string& token) const {
  if (FTextIndexTokenFilter.Routine == nullptr) return true;
  try {
    // A hook that leaves include alone keeps the word, the same as no hook or one that throws.
    bool include = true;
    FTextIndexTokenFilter.Routine(FTextIndexTokenFilter.ClientData, table_name, field_name, token,
                                  include);
    return include;
  } catch (...) {
    return true;
  }
}

void TEngineHooks::BuildWordList(const std::string& table_name, const std::string& field_name,
                                 const void* word_buffer, int32_t word_buffer_size,
                                 TWordList& word_list, const TCharSet& space_chars,
                                 const TCharSet& include_chars, bool occurrences,
                                 bool partial_words) const {
  word_list.Clear();
  size_t size = word_buffer_size > 0 ? size_t(word_buffer_size) : 0;
  SplitWords(word_buffer, size, space_chars, include_chars, partial_words,
             [&](const std::string& word, uint32_t offset) {
               if (!TextIndexTokenFilter(table_name, field_name, word)) return;
               bool added = false;
               uint32_t& value = word_list.Add(word, added);
               // Counting stops at 65535: min(65535, 65535 + 1) stays there. Otherwise the value
               // is the offset of the first appearance: a word met at 4 and again at 20 keeps 4.
               if (occurrences) value = std::min<uint32_t>(65535, value + 1);
               else if (added) value = offset;
             });
}

// --- Custom SQL functions ---

void TEngineHooks::SetGetCustomFunctionsCallback(void* client_data,
                                                 pGetCustomFunctionsCallback callback) {
  FGetFunctions.Set(client_data, callback);
}

void TEngineHooks::SetCustomFunctionCallback(void* client_data, pCustomFunctionCallback callback) {
  FFunction.Set(client_data, callback);
}

// Pointers given out by the GetFunctionDefinition calls dangle after this, and so after each load.
void TEngineHooks::FreeCustomFunctions() { FFunctionDefinitions.clear(); }

void TEngineHooks::LoadCustomFunctions() {
  FreeCustomFunctions();
  if (FGetFunctions.Routine == nullptr) return;
  // The hook gets a fixed array to fill; each definition must come from new, as it is deleted
  // here.
  std::vector<TFunctionDefinition*> slots(kMaxCustomFunctions, nullptr);
  uint16_t count = 0;
  // Whatever the hook filled becomes ours, also when it raises.
  struct TTake {
    std::vector<TFunctionDefinition*>& slots;
    uint16_t& count;
    std::vector<std::unique_ptr<TFunctionDefinition>>& into;
    // Runs when the load returns or throws. Null slots below count are skipped and the rest close
    // up: with count 3 and slots A, null, B, the list becomes A, B at positions 1 and 2. The count
    // is capped, so an overstated one cannot run past the array.
    ~TTake() {
      uint16_t taken = std::min(count, kMaxCustomFunctions);
      for (uint16_t i = 0; i < taken; ++i) {
        std::unique_ptr<TFunctionDefinition> definition(slots[i]);
        // Emptied so the last loop, which deletes what the hook left beyond its count, does not
        // delete this one again.
        slots[i] = nullptr;
        if (!definition) continue;
        // The name is a fixed array filled by the hook; the forced terminator lets it be read as a
        // C string.
        definition->FunctionName[sizeof(definition->FunctionName) - 1] = '\0';
        into.push_back(std::move(definition));
      }
      for (TFunctionDefinition* stray : slots) delete stray;
    }
  } take{slots, count, FFunctionDefinitions};
  FGetFunctions.Routine(FGetFunctions.ClientData, count, slots.data());
}

const TFunctionDefinition* TEngineHooks::GetFunctionDefinitionByPos(uint16_t function_index) const {
  // Positions start at 1: with three functions 1 to 3 are valid, 3 reads element 2, and 0 or 4
  // give null.
  if (function_index == 0 || function_index > FFunctionDefinitions.size()) return nullptr;
  return FFunctionDefinitions[function_index - 1].get();
}

const TFunctionDefinition* TEngineHooks::GetFunctionDefinitionByName(const std::string& name) const {
  for (const auto& definition : FFunctionDefinitions)
    if (SameTextAnsi(definition->FunctionName, name)) return definition.get();
  return nullptr;
}

void TEngineHooks::CustomFunction(const std::string& function_name, uint16_t in_param_count,
                                  const void* in_param_definitions, const void* in_record_buffer,
                                  uint8_t result_data_type, uint8_t result_sub_type,
                                  int32_t& result_size, void*& result_buffer) const {
  // Without a hook result_size keeps the caller's value, so the null buffer is the sign that
  // nothing was computed.
  result_buffer = nullptr;
  if (FFunction.Routine == nullptr) return;
  FFunction.Routine(FFunction.ClientData, function_name, in_param_count, in_param_definitions,
                    in_record_buffer, result_data_type, result_sub_type, result_size,
                    result_buffer);
}

// --- Triggers and errors ---

void TEngineHooks::SetTriggerCallback(void* client_data, pTriggerCallback callback) {
  FTrigger.Set(client_data, callback);
}

void TEngineHooks::SetErrorCallback(void* client_data, pErrorCallback callback) {
  FError.Set(client_data, callback);
}

void TEngineHooks::SetTransactionTriggerCallback(void* client_data,
                                                 pTransactionTriggerCallback callback) {
  FTransactionTrigger.Set(client_data, callback);
}

void TEngineHooks::SetSQLTriggerCallback(void* client_data, pSQLTriggerCallback callback) {
  FSQLTrigger.Set(client_data, callback);
}

void TEngineHooks::Trigger(uint8_t trigger_type, TDataSession* data_session,
                           TDataDirectoryBase* data_directory, TDataCursor* data_cursor,
                           int32_t record_number, void* record_buffer,
                           void* old_record_buffer) const {
  if (FTrigger.Routine == nullptr) return;
  // Comes after the test for a hook, so an empty slot leaves the session untouched.
  TInsideEngineGuard inside(data_session);
  FTrigger.Routine(FTrigger.ClientData, trigger_type, data_session, data_directory, data_cursor,
                   record_number, record_buffer, old_record_buffer);
}

void TEngineHooks::Error(uint8_t error_type, TDataSession* data_session,
                         TDataDirectoryBase* data_directory, TDataCursor* data_cursor,
                         int32_t record_number, void* record_buffer, const std::exception& e,
                         uint8_t& response) const {
  // response stays as passed in when there is no hook, so the caller has to preset the answer it
  // wants by default.
  if (FError.Routine == nullptr) return;
  TInsideEngineGuard inside(data_session);
  FError.Routine(FError.ClientData, error_type, data_session, data_directory, data_cursor,
                 record_number, record_buffer, e, response);
}

void TEngineHooks::TransactionTrigger(uint8_t trigger_type, TDataSession* data_session,
                                      TDataDirectoryBase* data_directory,
                                      const std::vector<std::string>* tables) const {
  if (FTransactionTrigger.Routine == nullptr) return;
  TInsideEngineGuard inside(data_session);
  FTransactionTrigger.Routine(FTransactionTrigger.ClientData, trigger_type, data_session,
                              data_directory, tables);
}

void TEngineHooks::SQLTrigger(TDataSession* data_session, TDataDirectoryBase* data_directory,
                              uint8_t statement_type, const std::string& sql,
                              double execution_time, int32_t rows_affected) const {
  if (FSQLTrigger.Routine == nullptr) return;
  TInsideEngineGuard inside(data_session);
  FSQLTrigger.Routine(FSQLTrigger.ClientData, data_session, data_directory, statement_type, sql,
                      execution_time, rows_affected);
}

// --- Server procedures ---

void TEngineHooks::SetServerProcedureCallback(void* client_data,
                                              pServerProcedureCallback callback) {
  FServerProcedure.Set(client_data, callback);
}

void TEngineHooks::ServerProcedure(TDataSession* data_session, const std::string& procedure_name,
                                   uint16_t in_param_count, const void* in_param_definitions,
                                   const void* in_record_buffer, uint16_t& out_param_count,
                                   void*& out_param_definitions, void*& out_record_buffer,
                                   uint16_t& out_blob_count, void*& out_blob_buffers) const {
  // Without a hook the five out parameters are not written; the caller needs them at 0 and null
  // beforehand to tell that no procedure ran.
  if (FServerProcedure.Routine == nullptr) return;
  TInsideEngineGuard inside(data_session);
  FServerProcedure.Routine(FServerProcedure.ClientData, data_session, procedure_name,
                           in_param_count, in_param_definitions, in_record_buffer,
                           out_param_count, out_param_definitions, out_record_buffer,
                           out_blob_count, out_blob_buffers);
}

}  // namespace corvane
