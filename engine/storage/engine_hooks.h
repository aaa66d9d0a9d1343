// TEngineHooks: the steps of the engine its host may replace or observe.
//
// Each hook is a pair (client object, routine) installed by its setter; the
// client object comes back as the routine's first argument, and setting a
// null routine uninstalls the hook, so the built-in behaviour applies again:
// zlib streams for compression, the built-in word rules for full-text
// indexes, no custom functions, and no triggers. The trigger, error,
// transaction and SQL hooks run with the session marked as inside the
// engine; the mark is restored also when the hook raises.
//
// Buffers handed out by Compress, Decompress and the compression hooks are
// allocated with std::malloc; the receiver frees them with std::free.
//
// Threads: hook routines run on the thread of the engine operation, with no
// lock taken around them. Installing a hook while other threads use the
// engine is the host's responsibility.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/word_splitter.h"

namespace corvane {

class TDataSession;
class TDataDirectoryBase;
class TDataCursor;

// A custom SQL function, as the get-functions hook describes it (in memory only).
struct TFunctionDefinition {
  char FunctionName[129];  // NUL-terminated, at most 128 characters
  uint8_t ResultType;
  uint8_t ResultSubType;
  uint8_t ParamCount;
  uint8_t ParamDefinitions[128];
};
static_assert(sizeof(TFunctionDefinition) == 260);

inline constexpr uint16_t kMaxCustomFunctions = 1024;

using pCryptoInitCallback = void (*)(void* ClientData, const void* Key, int32_t KeyLen,
                                     void*& OutData, int32_t& OutDataBytes);
using pCryptoBlockCallback = void (*)(void* ClientData, void* Data, void* BlockBuffer);
using pCryptoResetCallback = void (*)(void* ClientData, void* Data);
using pCompressCallback = void (*)(void* ClientData, const void* InBuffer, int32_t InBytes,
                                   uint8_t Level, void*& OutBuffer, int32_t& OutBytes);
using pDecompressCallback = void (*)(void* ClientData, const void* InBuffer, int32_t InBytes,
                                     void*& OutBuffer, int32_t& OutBytes);
using pTextIndexFilterCallback = void (*)(void* ClientData, const std::string& TableName,
                                          const std::string& FieldName, std::string& TextToIndex);
using pTextIndexTokenFilterCallback = void (*)(void* ClientData, const std::string& TableName,
                                               const std::string& FieldName,
                                               const std::string& TextIndexToken, bool& Include);
// Fills up to kMaxCustomFunctions definitions allocated with new; the
// engine owns them afterwards.
using pGetCustomFunctionsCallback = void (*)(void* ClientData, uint16_t& FunctionCount,
                                             TFunctionDefinition** FunctionDefinitions);
// ResultBuffer is allocated with std::malloc by the hook and freed by the caller.
using pCustomFunctionCallback = void (*)(void* ClientData, const std::string& FunctionName,
                                         uint16_t InParamCount, const void* InParamDefinitions,
                                         const void* InRecordBuffer, uint8_t ResultDataType,
                                         uint8_t ResultSubType, int32_t& ResultSize,
                                         void*& ResultBuffer);
using pTriggerCallback = void (*)(void* ClientData, uint8_t TriggerType, TDataSession* DataSession,
                                  TDataDirectoryBase* DataDirectory, TDataCursor* DataCursor,
                                  int32_t RecordNumber, void* RecordBuffer, void* OldRecordBuffer);
using pErrorCallback = void (*)(void* ClientData, uint8_t ErrorType, TDataSession* DataSession,
                                TDataDirectoryBase* DataDirectory, TDataCursor* DataCursor,
                                int32_t RecordNumber, void* RecordBuffer, const std::exception& E,
                                uint8_t& Response);
using pTransactionTriggerCallback = void (*)(void* ClientData, uint8_t TriggerType,
                                             TDataSession* DataSession,
                                             TDataDirectoryBase* DataDirectory,
                                             const std::vector<std::string>* Tables);
using pSQLTriggerCallback = void (*)(void* ClientData, TDataSession* DataSession,
                                     TDataDirectoryBase* DataDirectory, uint8_t StatementType,
                                     const std::string& SQL, double ExecutionTime,
                                     int32_t RowsAffected);
// A procedure a database server runs for a client session; the hook sets
// the out values (buffers allocated with std::malloc, freed by the caller).
using pServerProcedureCallback = void (*)(void* ClientData, TDataSession* DataSession,
                                          const std::string& ProcedureName,
                                          uint16_t InParamCount, const void* InParamDefinitions,
                                          const void* InRecordBuffer, uint16_t& OutParamCount,
                                          void*& OutParamDefinitions, void*& OutRecordBuffer,
                                          uint16_t& OutBlobCount, void*& OutBlobBuffers);

class TEngineHooks {
 public:
  TEngineHooks() = default;
  virtual ~TEngineHooks() = default;
  TEngineHooks(const TEngineHooks&) = delete;
  TEngineHooks& operator=(const TEngineHooks&) = delete;

  // --- Cipher ---
  void SetCryptoInitCallback(void* client_data, pCryptoInitCallback callback);
  void SetEncryptBlockCallback(void* client_data, pCryptoBlockCallback callback);
  void SetDecryptBlockCallback(void* client_data, pCryptoBlockCallback callback);
  void SetCryptoResetCallback(void* client_data, pCryptoResetCallback callback);
  // The hook, or the built-in Blowfish-CBC routine (blowfish.h): a zeroed
  // 4,184-byte context keyed with an all-zero initial vector, one block in
  // place continuing the chain, the chain back to its initial vector.
  void CryptoInit(const void* key, int32_t key_len, void*& out_data, int32_t& out_data_bytes) const;
  void EncryptBlock(void* data, void* block_buffer) const;
  void DecryptBlock(void* data, void* block_buffer) const;
  void CryptoReset(void* data) const;

  // --- Compression ---
  void SetCompressCallback(void* client_data, pCompressCallback callback);
  void SetDecompressCallback(void* client_data, pDecompressCallback callback);
  // A new buffer with the hook's output, or a zlib stream of the input at
  // level (0 to 9). Any failure raises 15001.
  void Compress(const void* in_buffer, int32_t in_bytes, uint8_t level, void*& out_buffer,
                int32_t& out_bytes) const;
  // A new buffer with the inflated input. Output beyond max_out_bytes, a
  // damaged or truncated stream, or any other failure raises 15002.
  void Decompress(const void* in_buffer, int32_t in_bytes, void*& out_buffer, int32_t& out_bytes,
                  int32_t max_out_bytes) const;

  // --- Full-text indexes ---
  void SetTextIndexFilterCallback(void* client_data, pTextIndexFilterCallback callback);
  void SetTextIndexTokenFilterCallback(void* client_data, pTextIndexTokenFilterCallback callback);
  static TTextIndexParams GetDefaultTextIndexParams() { return DefaultTextIndexParams(); }
  // True with the hook's text in out_text; false (use the input unchanged)
  // with no hook or when the hook raises.
  bool TextIndexFilter(const std::string& table_name, const std::string& field_name,
                       const void* in_buffer, int32_t in_bytes, std::string& out_text) const;
  // The hook's answer; true with no hook or when it raises.
  bool TextIndexTokenFilter(const std::string& table_name, const std::string& field_name,
                            const std::string& token) const;
  // Clears word_list and adds the words of the buffer that the token filter
  // keeps: with occurrences, each word's count (at most 65,535), else each
  // word's start offset (the first one, in a list that ignores duplicates).
  void BuildWordList(const std::string& table_name, const std::string& field_name,
                     const void* word_buffer, int32_t word_buffer_size, TWordList& word_list,
                     const TCharSet& space_chars, const TCharSet& include_chars, bool occurrences,
                     bool partial_words) const;

  // --- Custom SQL functions ---
  void SetGetCustomFunctionsCallback(void* client_data, pGetCustomFunctionsCallback callback);
  void SetCustomFunctionCallback(void* client_data, pCustomFunctionCallback callback);
  // Frees the loaded definitions, then asks the hook (when set) once.
  void LoadCustomFunctions();
  void FreeCustomFunctions();
  uint16_t FunctionCount() const { return uint16_t(FFunctionDefinitions.size()); }
  // 1-based; nullptr for 0 or beyond the count.
  const TFunctionDefinition* GetFunctionDefinitionByPos(uint16_t function_index) const;
  // The first definition whose name equals name without regard to case.
  const TFunctionDefinition* GetFunctionDefinitionByName(const std::string& name) const;
  // result_buffer := nullptr, then the hook when set.
  void CustomFunction(const std::string& function_name, uint16_t in_param_count,
                      const void* in_param_definitions, const void* in_record_buffer,
                      uint8_t result_data_type, uint8_t result_sub_type, int32_t& result_size,
                      void*& result_buffer) const;

  // --- Triggers and errors ---
  void SetTriggerCallback(void* client_data, pTriggerCallback callback);
  void SetErrorCallback(void* client_data, pErrorCallback callback);
  void SetTransactionTriggerCallback(void* client_data, pTransactionTriggerCallback callback);
  void SetSQLTriggerCallback(void* client_data, pSQLTriggerCallback callback);
  // Nothing without a hook. A hook that raises propagates.
  void Trigger(uint8_t trigger_type, TDataSession* data_session, TDataDirectoryBase* data_directory,
               TDataCursor* data_cursor, int32_t record_number, void* record_buffer,
               void* old_record_buffer) const;
  void Error(uint8_t error_type, TDataSession* data_session, TDataDirectoryBase* data_directory,
             TDataCursor* data_cursor, int32_t record_number, void* record_buffer,
             const std::exception& e, uint8_t& response) const;
  void TransactionTrigger(uint8_t trigger_type, TDataSession* data_session,
                          TDataDirectoryBase* data_directory,
                          const std::vector<std::string>* tables) const;
  void SQLTrigger(TDataSession* data_session, TDataDirectoryBase* data_directory,
                  uint8_t statement_type, const std::string& sql, double execution_time,
                  int32_t rows_affected) const;

  // --- Server procedures ---
  void SetServerProcedureCallback(void* client_data, pServerProcedureCallback callback);
  // Nothing without a hook; the session is marked inside the engine while
  // it runs.
  void ServerProcedure(TDataSession* data_session, const std::string& procedure_name,
                       uint16_t in_param_count, const void* in_param_definitions,
                       const void* in_record_buffer, uint16_t& out_param_count,
                       void*& out_param_definitions, void*& out_record_buffer,
                       uint16_t& out_blob_count, void*& out_blob_buffers) const;

 private:
  template <class TRoutine>
  struct THook {
    void* ClientData = nullptr;
    TRoutine Routine = nullptr;
    void Set(void* client_data, TRoutine routine) {
      ClientData = client_data;
      Routine = routine;
    }
  };

  THook<pCryptoInitCallback> FCryptoInit;
  THook<pCryptoBlockCallback> FEncryptBlock;
  THook<pCryptoBlockCallback> FDecryptBlock;
  THook<pCryptoResetCallback> FCryptoReset;
  THook<pCompressCallback> FCompress;
  THook<pDecompressCallback> FDecompress;
  THook<pTextIndexFilterCallback> FTextIndexFilter;
  THook<pTextIndexTokenFilterCallback> FTextIndexTokenFilter;
  THook<pGetCustomFunctionsCallback> FGetFunctions;
  THook<pCustomFunctionCallback> FFunction;
  THook<pTriggerCallback> FTrigger;
  THook<pErrorCallback> FError;
  THook<pTransactionTriggerCallback> FTransactionTrigger;
  THook<pSQLTriggerCallback> FSQLTrigger;
  THook<pServerProcedureCallback> FServerProcedure;

  std::vector<std::unique_ptr<TFunctionDefinition>> FFunctionDefinitions;
};

}  // namespace corvane
