// TCorvaneEngineEvents: the engine's callbacks as events of the component
// layer. It keeps one handler per event, installs its own adapter with the
// engine's hooks (TEngineHooks), and when the engine calls back the adapter
// turns the engine's arguments into component objects and UTF-8 texts,
// calls the handler and hands the answer back in the engine's form.
//
// The adapters of the cipher, compression, full-text and custom-function
// events are installed only while a handler is set, so that without one
// the engine uses its built-in behaviour. The adapters of the record,
// error, transaction and SQL triggers, of the server procedure and the
// one handing the engine the custom-function declarations (Functions) are
// installed by the constructor and look for a handler on every call.
//
// Wrappers: an engine session, directory or cursor that reaches a trigger,
// error, transaction or SQL adapter gets one component (TCorvaneSession,
// TCorvaneDatabase owned by that session component, TCorvaneRecord), made
// on first need and kept in the engine object's callback slot, which frees
// it with the engine object (session destroyed, directory reset, cursor
// closed). With no handler assigned no wrapper is made.
//
// Failures: a plain exception of a record trigger becomes engine error
// 11314 (the handler's message, the cursor's table), of a transaction
// trigger 11315 and of the SQL trigger 11316 (the message, the database);
// an ECorvaneEngineError passes unchanged. Compression handlers that raise
// give 15001 and 15002; full-text handlers that raise leave the text or
// word as it was.
//
// Buffers a compression or cipher handler hands back (OutBuffer,
// OutData) are allocated with std::malloc; the engine frees them.
//
// Threads: the adapters run on the thread of the engine operation (the
// main thread here); handlers are read and written without a lock.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "engine/dataset/corvane_functions.h"
#include "engine/dataset/dataset.h"
#include "engine/dataset/field_types.h"
#include "engine/dataset/variant.h"
#include "engine/storage/engine_server.h"

namespace corvane {

class TCorvaneDatabase;
class TCorvaneEngineInstance;
class TCorvaneParams;
class TCorvaneRecord;
class TCorvaneSession;
class TDataCursor;
class TDataDirectoryBase;
class TDataEngine;
class TDataSession;

using TEventSender = TCorvaneEngineInstance*;

using TCryptoInitEvent =
    std::function<void(TEventSender Sender, const void* Key, int32_t KeyLen, void*& OutData, int32_t& OutDataBytes)>;
using TCryptoBlockEvent = std::function<void(TEventSender Sender, void* Data, void* BlockBuffer)>;
using TCryptoResetEvent = std::function<void(TEventSender Sender, void* Data)>;
using TCompressEvent = std::function<void(TEventSender Sender, const void* InBuffer, int32_t InBytes, uint8_t Level,
                                          void*& OutBuffer, int32_t& OutBytes)>;
using TDecompressEvent = std::function<void(TEventSender Sender, const void* InBuffer, int32_t InBytes,
                                            void*& OutBuffer, int32_t& OutBytes)>;
using TTextIndexFilterEvent = std::function<void(TEventSender Sender, const std::string& TableName,
                                                 const std::string& FieldName, std::string& TextToIndex)>;
using TTextIndexTokenFilterEvent =
    std::function<void(TEventSender Sender, const std::string& TableName, const std::string& FieldName,
                       const std::string& TextIndexToken, bool& Include)>;
// Result starts Null; Null or Empty gives the engine NULL.
using TCustomFunctionEvent = std::function<void(TEventSender Sender, const std::string& FunctionName,
                                                TCorvaneParams& FunctionParams, TVariant& Result)>;
using TTriggerEvent = std::function<void(TEventSender Sender, TCorvaneSession* TriggerSession,
                                         TCorvaneDatabase* TriggerDatabase, const std::string& TableName,
                                         TCorvaneRecord* CurrentRecord)>;
using TErrorEvent = std::function<void(TEventSender Sender, TCorvaneSession* ErrorSession,
                                       TCorvaneDatabase* ErrorDatabase, const std::string& TableName,
                                       TCorvaneRecord* CurrentRecord, const std::exception& E,
                                       TDataAction& Action)>;
using TStartTransactionTriggerEvent =
    std::function<void(TEventSender Sender, TCorvaneSession* TriggerSession, TCorvaneDatabase* TriggerDatabase,
                       const std::vector<std::string>& Tables)>;
using TEndTransactionTriggerEvent =
    std::function<void(TEventSender Sender, TCorvaneSession* TriggerSession, TCorvaneDatabase* TriggerDatabase)>;
using TSQLTriggerEvent = std::function<void(TEventSender Sender, TCorvaneSession* TriggerSession,
                                            TCorvaneDatabase* TriggerDatabase, TSQLStatementType StatementType,
                                            const std::string& SQL, double ExecutionTime, int32_t RowsAffected)>;
using TEngineEventNotify = std::function<void(TEventSender Sender)>;
using TServerLogCountEvent = std::function<void(TEventSender Sender, int32_t& LogCount)>;
// The server's 416-byte log record, as the server forwarders hand it.
using TServerLogRecordEvent = std::function<void(TEventSender Sender, int32_t Number, std::vector<uint8_t>& LogRecord)>;
using TServerLogEvent = std::function<void(TEventSender Sender, const std::vector<uint8_t>& LogRecord)>;
using TServerProcedureEvent =
    std::function<void(TEventSender Sender, TCorvaneSession* ServerSession, const std::string& ProcedureName)>;

class TCorvaneEngineEvents {
 public:
  // Installs the permanent adapters with Engine's hooks.
  TCorvaneEngineEvents(TCorvaneEngineInstance& Instance, TDataEngine& Engine);
  // Every adapter removed.
  ~TCorvaneEngineEvents();
  TCorvaneEngineEvents(const TCorvaneEngineEvents&) = delete;
  TCorvaneEngineEvents& operator=(const TCorvaneEngineEvents&) = delete;

  // The declarations the engine reads when it is switched on.
  TCorvaneFunctions& Functions() { return FFunctions; }

  // ---- the events whose adapters come and go with the handler
  const TCryptoInitEvent& OnCryptoInit() const { return FOnCryptoInit; }
  void SetOnCryptoInit(TCryptoInitEvent Value);
  const TCryptoBlockEvent& OnEncryptBlock() const { return FOnEncryptBlock; }
  void SetOnEncryptBlock(TCryptoBlockEvent Value);
  const TCryptoBlockEvent& OnDecryptBlock() const { return FOnDecryptBlock; }
  void SetOnDecryptBlock(TCryptoBlockEvent Value);
  const TCryptoResetEvent& OnCryptoReset() const { return FOnCryptoReset; }
  void SetOnCryptoReset(TCryptoResetEvent Value);
  const TCompressEvent& OnCompress() const { return FOnCompress; }
  void SetOnCompress(TCompressEvent Value);
  const TDecompressEvent& OnDecompress() const { return FOnDecompress; }
  void SetOnDecompress(TDecompressEvent Value);
  const TTextIndexFilterEvent& OnTextIndexFilter() const { return FOnTextIndexFilter; }
  void SetOnTextIndexFilter(TTextIndexFilterEvent Value);
  const TTextIndexTokenFilterEvent& OnTextIndexTokenFilter() const { return FOnTextIndexTokenFilter; }
  void SetOnTextIndexTokenFilter(TTextIndexTokenFilterEvent Value);
  const TCustomFunctionEvent& OnCustomFunction() const { return FOnCustomFunction; }
  void SetOnCustomFunction(TCustomFunctionEvent Value);

  // ---- the events asked on every call
  TTriggerEvent BeforeInsertTrigger, AfterInsertTrigger, BeforeUpdateTrigger, AfterUpdateTrigger,
      BeforeDeleteTrigger, AfterDeleteTrigger;
  TErrorEvent OnInsertError, OnUpdateError, OnDeleteError;
  TStartTransactionTriggerEvent StartTransactionTrigger;
  TEndTransactionTriggerEvent CommitTrigger, RollbackTrigger;
  TSQLTriggerEvent SQLTrigger;
  // Kept for a database-server engine, which this system never runs. The
  // instance's server part asks OnServerLogCount and OnServerLogRecord
  // (RouteServerLog): a negative count counts as none, a record the
  // handler leaves alone is empty. A server procedure's handler gets the
  // session wrapper, whose RemoteParams hold the inputs, and the name; what
  // RemoteParams hold afterwards goes back as the outputs (malloc'd
  // 768-byte definitions, a record whose BLOB slots point at malloc'd
  // copies, and the list of those copies, all for the caller to free).
  TEngineEventNotify OnServerStart, OnServerStop;
  TServerLogEvent OnServerLogEvent;
  TServerLogCountEvent OnServerLogCount;
  TServerLogRecordEvent OnServerLogRecord;
  TServerProcedureEvent OnServerProcedure;

  // Every handler cleared (the nine adapters removed), Functions emptied.
  void ResetDefaults();
  // Server's log requests go to OnServerLogCount and OnServerLogRecord.
  void RouteServerLog(TEngineServer& Server);

  // ---- what the adapters use (engine_event_adapters.cpp)
  // The wrappers of an engine session and directory, made on first need
  // into the engine object's slot (callback_records.h has the cursor's).
  static TCorvaneSession* SessionWrapper(TDataSession* Session);
  static TCorvaneDatabase* DatabaseWrapper(TCorvaneSession* Session, TDataDirectoryBase* Directory);

 private:
  bool AnyTrigger() const;
  bool AnyError() const;
  void InstallCrypto();

  static void TriggerAdapter(void* ClientData, uint8_t TriggerType, TDataSession* DataSession,
                             TDataDirectoryBase* DataDirectory, TDataCursor* DataCursor, int32_t RecordNumber,
                             void* RecordBuffer, void* OldRecordBuffer);
  static void ErrorAdapter(void* ClientData, uint8_t ErrorType, TDataSession* DataSession,
                           TDataDirectoryBase* DataDirectory, TDataCursor* DataCursor, int32_t RecordNumber,
                           void* RecordBuffer, const std::exception& E, uint8_t& Response);
  static void TransactionAdapter(void* ClientData, uint8_t TriggerType, TDataSession* DataSession,
                                 TDataDirectoryBase* DataDirectory, const std::vector<std::string>* Tables);
  static void SQLAdapter(void* ClientData, TDataSession* DataSession, TDataDirectoryBase* DataDirectory,
                         uint8_t StatementType, const std::string& SQL, double ExecutionTime, int32_t RowsAffected);
  static void ServerProcedureAdapter(void* ClientData, TDataSession* DataSession, const std::string& ProcedureName,
                                     uint16_t InParamCount, const void* InParamDefinitions,
                                     const void* InRecordBuffer, uint16_t& OutParamCount,
                                     void*& OutParamDefinitions, void*& OutRecordBuffer, uint16_t& OutBlobCount,
                                     void*& OutBlobBuffers);
  static void GetFunctionsAdapter(void* ClientData, uint16_t& FunctionCount,
                                  TFunctionDefinition** FunctionDefinitions);
  static void CustomFunctionAdapter(void* ClientData, const std::string& FunctionName, uint16_t InParamCount,
                                    const void* InParamDefinitions, const void* InRecordBuffer,
                                    uint8_t ResultDataType, uint8_t ResultSubType, int32_t& ResultSize,
                                    void*& ResultBuffer);

  TCorvaneEngineInstance& FInstance;
  TDataEngine& FEngine;
  TCorvaneFunctions FFunctions;
  TCryptoInitEvent FOnCryptoInit;
  TCryptoBlockEvent FOnEncryptBlock, FOnDecryptBlock;
  TCryptoResetEvent FOnCryptoReset;
  TCompressEvent FOnCompress;
  TDecompressEvent FOnDecompress;
  TTextIndexFilterEvent FOnTextIndexFilter;
  TTextIndexTokenFilterEvent FOnTextIndexTokenFilter;
  TCustomFunctionEvent FOnCustomFunction;
};

// Fills Params from the engine's argument definitions (an array of
// InParamCount definition addresses) and the value record: per argument an
// indicator byte at its Offset, the value after it (a BLOB as its 32-bit
// length and the address of its bytes).
void ReadCustomFunctionParams(TCorvaneParams& Params, uint16_t InParamCount, const void* InParamDefinitions,
                              const uint8_t* InRecordBuffer);

// The engine's form of a custom function's Result for the declared type:
// Size and a std::malloc buffer, or 0 and nullptr for NULL. A value written
// in another type is converted to the declared one and reported with the
// declared type's value size; a text over 512 characters for a type that
// is neither text nor BLOB gives NULL.
void CustomFunctionResult(const TVariant& Result, uint8_t DeclaredType, uint8_t DeclaredSubType, int32_t& Size,
                          void*& Buffer);

}  // namespace corvane
