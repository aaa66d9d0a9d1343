/*
 * Bridges the storage engine's C-style callbacks and the std::function events of the component
 * layer. The constructor and the setters register static adapters with the engine's hooks, passing
 * the object as client data. When the engine calls, an adapter recovers the object, converts names
 * and values, runs the handler and converts its answer back. Two free functions carry
 * custom-function arguments in and the result out, and the server procedure adapter builds whole
 * malloc'd records for its outputs. The hooks hold a raw pointer to the object, so it detaches
 * them all on destruction.
 */
#include "engine/dataset/engine_events.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/dataset/corvane_params.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/custom_function_value.h"
#include "engine/dataset/engine_field_data.h"
#include "engine/storage/corvane_engine_instance.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/date_time.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

// Counted in Windows-1252 bytes without the terminator. A text of exactly 512 still goes through
// the fixed buffer in CustomFunctionResult. One of 513 gets its own block if the declared type is
// text, and becomes NULL if the type is numeric, for instance.
constexpr size_t kLongText = 512;

// The cast holds because each hook is registered with a TCorvaneEngineEvents pointer as its client
// data. Registering another type's address would break every adapter.
TCorvaneEngineEvents& Events(void* ClientData) { return *static_cast<TCorvaneEngineEvents*>(ClientData); }

// Values sit one indicator byte past their field's offset, so they are often unaligned. Copying
// with memcpy avoids a misaligned access, which a pointer cast would risk.
template <class T>
T Read(const uint8_t* At) {
  T value;
  std::memcpy(&value, At, sizeof(T));
  return value;
}

template <class T>
void Write(uint8_t* At, T Value) {
  std::memcpy(At, &Value, sizeof(T));
}

// Allocates at least one byte, so an empty value still yields a real address and cannot be
// mistaken for NULL. The block comes from malloc because the receiver frees it.
void* MallocCopy(const void* Bytes, size_t Size) {
  void* buffer = std::malloc(Size > 0 ? Size : 1);
  if (buffer == nullptr) throw std::bad_alloc();
  if (Size > 0) std::memcpy(buffer, Bytes, Size);
  return buffer;
}

}  // namespace

TCorvaneEngineEvents::TCorvaneEngineEvents(TCorvaneEngineInstance& Instance, TDataEngine& Engine)
    : FInstance(Instance), FEngine(Engine) {
  // These six stay installed for the object's whole life and test for a handler when called. The
  // other nine are left alone here, so the engine keeps its built-in behaviour until a setter
  // installs them.
  TEngineHooks& hooks = FEngine.Hooks();
  hooks.SetTriggerCallback(this, &TriggerAdapter);
  hooks.SetErrorCallback(this, &ErrorAdapter);
  hooks.SetTransactionTriggerCallback(this, &TransactionAdapter);
  hooks.SetSQLTriggerCallback(this, &SQLAdapter);
  hooks.SetGetCustomFunctionsCallback(this, &GetFunctionsAdapter);
  hooks.SetServerProcedureCallback(this, &ServerProcedureAdapter);
}

TCorvaneEngineEvents::~TCorvaneEngineEvents() {
  // The server part may outlive these events.
  FInstance.Server().OnServerLogCount = nullptr;
  FInstance.Server().OnServerLogRecord = nullptr;
  // All fifteen hooks are cleared, whether or not a handler was ever set, because any one left
  // behind would call into a destroyed object.
  TEngineHooks& hooks = FEngine.Hooks();
  hooks.SetTriggerCallback(nullptr, nullptr);
  hooks.SetErrorCallback(nullptr, nullptr);
  hooks.SetTransactionTriggerCallback(nullptr, nullptr);
  hooks.SetSQLTriggerCallback(nullptr, nullptr);
  hooks.SetGetCustomFunctionsCallback(nullptr, nullptr);
  hooks.SetServerProcedureCallback(nullptr, nullptr);
  hooks.SetCustomFunctionCallback(nullptr, nullptr);
  hooks.SetCompressCallback(nullptr, nullptr);
  hooks.SetDecompressCallback(nullptr, nullptr);
  hooks.SetTextIndexFilterCallback(nullptr, nullptr);
  hooks.SetTextIndexTokenFilterCallback(nullptr, nullptr);
  hooks.SetCryptoInitCallback(nullptr, nullptr);
  hooks.SetEncryptBlockCallback(nullptr, nullptr);
  hooks.SetDecryptBlockCallback(nullptr, nullptr);
  hooks.SetCryptoResetCallback(nullptr, nullptr);
}

void TCorvaneEngineEvents::RouteServerLog(TEngineServer& Server) {
  // The lambdas look up the handler at each request, so one assigned after routing still takes
  // effect. They capture this, and the destructor detaches them through FInstance.Server(), so
  // Server must be that same object.
  Server.OnServerLogCount = [this] {
    int32_t count = 0;
    if (OnServerLogCount) OnServerLogCount(&FInstance, count);
    return count < 0 ? 0 : count;
  };
  Server.OnServerLogRecord = [this](int32_t Number) {
    // Starts as zeros at full record size, so without a handler the reader still gets a complete
    // block of zero bytes.
    std::vector<uint8_t> image(kDataLogRecordSize, 0);
    if (OnServerLogRecord) OnServerLogRecord(&FInstance, Number, image);
    // A handler that changed the size is read within the record's bytes.
    image.resize(kDataLogRecordSize, 0);
    return ReadDataLogRecord(image.data());
  };
}

void TCorvaneEngineEvents::ResetDefaults() {
  // These nine go through their setters because the hook has to be removed along with the handler.
  // Clearing only the member would leave an adapter installed that calls an empty std::function,
  // which throws.
  SetOnCryptoInit(nullptr);
  SetOnEncryptBlock(nullptr);
  SetOnDecryptBlock(nullptr);
  SetOnCryptoReset(nullptr);
  SetOnCompress(nullptr);
  SetOnDecompress(nullptr);
  SetOnTextIndexFilter(nullptr);
  SetOnTextIndexTokenFilter(nullptr);
  SetOnCustomFunction(nullptr);
  // Plain assignment is enough from here on. The permanent adapters stay installed, and a handler
  // assigned later works without registering again.
  BeforeInsertTrigger = AfterInsertTrigger = BeforeUpdateTrigger = AfterUpdateTrigger = BeforeDeleteTrigger =
      AfterDeleteTrigger = nullptr;
  OnInsertError = OnUpdateError = OnDeleteError = nullptr;
  StartTransactionTrigger = nullptr;
  CommitTrigger = RollbackTrigger = nullptr;
  SQLTrigger = nullptr;
  OnServerStart = OnServerStop = nullptr;
  OnServerLogEvent = nullptr;
  OnServerLogCount = nullptr;
  OnServerLogRecord = nullptr;
  OnServerProcedure = nullptr;
  FFunctions.Clear();
}

// ---- cipher

void TCorvaneEngineEvents::SetOnCryptoInit(TCryptoInitEvent Value) {
  // Stored before the test below, which reads the member: after the move Value no longer reliably
  // tells whether a handler was given. The other setters keep the same order.
  FOnCryptoInit = std::move(Value);
  // The unary plus turns the captureless lambda into a plain function pointer, which gives the
  // conditional a common type with nullptr. The lambda can capture nothing, so it finds the
  // handler through the client data.
  FEngine.Hooks().SetCryptoInitCallback(
      this, FOnCryptoInit ? +[](void* c, const void* Key, int32_t KeyLen, void*& OutData, int32_t& OutDataBytes) {
        Events(c).FOnCryptoInit(&Events(c).FInstance, Key, KeyLen, OutData, OutDataBytes);
      } : nullptr);
}

void TCorvaneEngineEvents::SetOnEncryptBlock(TCryptoBlockEvent Value) {
  FOnEncryptBlock = std::move(Value);
  // Each cipher hook depends on its own handler alone, so setting or clearing this one leaves the
  // other three as they are. Data and Block are the engine's own addresses, so whatever the
  // handler writes lands directly in the engine's memory.
  FEngine.Hooks().SetEncryptBlockCallback(this, FOnEncryptBlock ? +[](void* c, void* Data, void* Block) {
    Events(c).FOnEncryptBlock(&Events(c).FInstance, Data, Block);
  } : nullptr);
}

void TCorvaneEngineEvents::SetOnDecryptBlock(TCryptoBlockEvent Value) {
  FOnDecryptBlock = std::move(Value);
  FEngine.Hooks().SetDecryptBlockCallback(this, FOnDecryptBlock ? +[](void* c, void* Data, void* Block) {
    Events(c).FOnDecryptBlock(&Events(c).FInstance, Data, Block);
  } : nullptr);
}

void TCorvaneEngineEvents::SetOnCryptoReset(TCryptoResetEvent Value) {
  FOnCryptoReset = std::move(Value);
  FEngine.Hooks().SetCryptoResetCallback(this, FOnCryptoReset ? +[](void* c, void* Data) {
    Events(c).FOnCryptoReset(&Events(c).FInstance, Data);
  } : nullptr);
}

// ---- compression

void TCorvaneEngineEvents::SetOnCompress(TCompressEvent Value) {
  FOnCompress = std::move(Value);
  // Out and OutBytes are the engine's own variables passed on by reference, so the handler's block
  // reaches the engine without another copy.
  FEngine.Hooks().SetCompressCallback(
      this, FOnCompress ? +[](void* c, const void* In, int32_t InBytes, uint8_t Level, void*& Out, int32_t& OutBytes) {
        Events(c).FOnCompress(&Events(c).FInstance, In, InBytes, Level, Out, OutBytes);
      } : nullptr);
}

void TCorvaneEngineEvents::SetOnDecompress(TDecompressEvent Value) {
  FOnDecompress = std::move(Value);
  FEngine.Hooks().SetDecompressCallback(
      this, FOnDecompress ? +[](void* c, const void* In, int32_t InBytes, void*& Out, int32_t& OutBytes) {
        Events(c).FOnDecompress(&Events(c).FInstance, In, InBytes, Out, OutBytes);
      } : nullptr);
}

// ---- full-text words

void TCorvaneEngineEvents::SetOnTextIndexFilter(TTextIndexFilterEvent Value) {
  FOnTextIndexFilter = std::move(Value);
  FEngine.Hooks().SetTextIndexFilterCallback(
      this, FOnTextIndexFilter ? +[](void* c, const std::string& Table, const std::string& Field, std::string& Text) {
        // The handler edits a UTF-8 copy. Text is assigned only after it returns, so an exception
        // leaves the engine's text untouched.
        std::string text = Win1252ToUtf8(Text);
        Events(c).FOnTextIndexFilter(&Events(c).FInstance, Win1252ToUtf8(Table), Win1252ToUtf8(Field), text);
        Text = Utf8ToWin1252(text);
      } : nullptr);
}

void TCorvaneEngineEvents::SetOnTextIndexTokenFilter(TTextIndexTokenFilterEvent Value) {
  FOnTextIndexTokenFilter = std::move(Value);
  FEngine.Hooks().SetTextIndexTokenFilterCallback(
      this, FOnTextIndexTokenFilter ? +[](void* c, const std::string& Table, const std::string& Field,
                                          const std::string& Token, bool& Include) {
        // Include is passed straight through, so a handler that does not set it keeps the value
        // the engine supplied.
        Events(c).FOnTextIndexTokenFilter(&Events(c).FInstance, Win1252ToUtf8(Table), Win1252ToUtf8(Field),
                                          Win1252ToUtf8(Token), Include);
      } : nullptr);
}

// ---- server procedures

namespace {

// malloc'd memory handed to the engine, freed unless released.
struct TMallocHold {
  void* Block = nullptr;
  TMallocHold() = default;
  // Copying is barred because two holds on one block would free it twice.
  TMallocHold(const TMallocHold&) = delete;
  TMallocHold& operator=(const TMallocHold&) = delete;
  ~TMallocHold() { std::free(Block); }
  // Meant for one call per hold, since it overwrites Block without freeing an earlier one. A size
  // of 0 still gives a distinct block.
  void* Allocate(size_t Size) {
    Block = std::malloc(Size == 0 ? 1 : Size);
    if (Block == nullptr) throw std::bad_alloc();
    return Block;
  }
  // Passes ownership to the caller and empties the hold, so the destructor then frees nothing.
  void* Release() {
    void* block = Block;
    Block = nullptr;
    return block;
  }
};

// The engine's input records as the session's remote parameters: the
// 768-byte definitions, and the record whose BLOB slots hold the length and
// address of their bytes.
void ReadProcedureInput(TCorvaneParams& Params, uint16_t Count, const void* Definitions, const void* Record) {
  // The parameters belong to the session and may still hold the outputs of an earlier call, so
  // they are emptied even when there is no input.
  Params.Clear();
  if (Count == 0 || Definitions == nullptr || Record == nullptr) return;
  std::vector<TFieldDefinition> definitions(Count);
  size_t record_size = 0;
  for (uint16_t i = 0; i < Count; ++i) {
    ReadFieldDefinition(static_cast<const uint8_t*>(Definitions) + size_t(i) * kFieldDefinitionSize, definitions[i]);
    // The record's length is not passed in, so it is taken as the furthest field end, counting
    // each field's indicator byte. Offset 0 with size 4 ends at 5 and offset 5 with size 20 ends
    // at 26, giving 26. Taking the maximum makes the order of the definitions irrelevant.
    record_size = std::max(record_size, size_t(definitions[i].Offset) + definitions[i].DataSize + 1);
  }
  Params.ReadParamDefinitions(Count, definitions.data(), static_cast<const uint8_t*>(Record), record_size);
}

}  // namespace

void TCorvaneEngineEvents::ServerProcedureAdapter(void* ClientData, TDataSession* DataSession,
                                                  const std::string& ProcedureName, uint16_t InParamCount,
                                                  const void* InParamDefinitions, const void* InRecordBuffer,
                                                  uint16_t& OutParamCount, void*& OutParamDefinitions,
                                                  void*& OutRecordBuffer, uint16_t& OutBlobCount,
                                                  void*& OutBlobBuffers) {
  // Set first, so that each early return, and any exception before the final handover, reports no
  // outputs.
  OutParamCount = 0;
  OutParamDefinitions = nullptr;
  OutRecordBuffer = nullptr;
  OutBlobCount = 0;
  OutBlobBuffers = nullptr;
  TCorvaneEngineEvents& events = Events(ClientData);
  if (!events.OnServerProcedure) return;
  TCorvaneSession* session = SessionWrapper(DataSession);
  // The same parameter object serves both directions: the handler reads the inputs from it, and
  // what it holds afterwards becomes the output. Inputs the handler leaves in place therefore go
  // back too.
  TCorvaneParams& params = session->RemoteParams();
  ReadProcedureInput(params, InParamCount, InParamDefinitions, InRecordBuffer);
  events.OnServerProcedure(&events.FInstance, session, Win1252ToUtf8(ProcedureName));

  TParamRecords records;
  params.BuildParamDefinitions(records);
  if (records.Definitions.empty()) return;
  const size_t count = records.Definitions.size();
  // The blocks stay in holds until everything is built, so a failed allocation partway frees the
  // earlier ones.
  TMallocHold definitions, record, blob_list;
  auto* images = static_cast<uint8_t*>(definitions.Allocate(count * kFieldDefinitionSize));
  for (size_t i = 0; i < count; ++i) WriteFieldDefinition(records.Definitions[i], images + i * kFieldDefinitionSize);
  auto* values = static_cast<uint8_t*>(record.Allocate(records.Record.size()));
  std::memcpy(values, records.Record.data(), records.Record.size());
  // Each BLOB's bytes in a block of their own, which its slot points at.
  auto** blobs =
      records.Blobs.empty() ? nullptr : static_cast<void**>(blob_list.Allocate(records.Blobs.size() * sizeof(void*)));
  // Sized once at construction, because a hold can be neither copied nor moved and the vector
  // could not grow.
  std::vector<TMallocHold> contents(records.Blobs.size());
  size_t blob = 0;
  for (const TFieldDefinition& d : records.Definitions) {
    // The blob index advances only on BLOB fields, so records.Blobs must list its entries in the
    // order of the definitions.
    if (d.DataType != dtBlob) continue;
    const std::string& bytes = *records.Blobs[blob];
    void* copy = contents[blob].Allocate(bytes.size());
    std::memcpy(copy, bytes.data(), bytes.size());
    // A slot is the indicator byte, a 4-byte length and then the address. For offset 10 the
    // address goes to byte 15, and the length stays as copied with the record.
    std::memcpy(values + d.Offset + 1 + sizeof(int32_t), &copy, sizeof copy);
    blobs[blob++] = copy;
  }
  // Nothing below can throw, so ownership passes to the caller as a whole. The contents are now
  // reachable only through the record's slots and the list.
  for (TMallocHold& content : contents) content.Release();
  OutParamCount = uint16_t(count);
  OutParamDefinitions = definitions.Release();
  OutRecordBuffer = record.Release();
  OutBlobCount = uint16_t(blob);
  // Stays nullptr when there are no BLOBs, matching a count of 0.
  OutBlobBuffers = blob_list.Release();
}

// ---- custom functions

void TCorvaneEngineEvents::SetOnCustomFunction(TCustomFunctionEvent Value) {
  FOnCustomFunction = std::move(Value);
  FEngine.Hooks().SetCustomFunctionCallback(this, FOnCustomFunction ? &CustomFunctionAdapter : nullptr);
}

void TCorvaneEngineEvents::GetFunctionsAdapter(void* ClientData, uint16_t& FunctionCount,
                                               TFunctionDefinition** FunctionDefinitions) {
  // FunctionCount doubles as the write index. The caller supplies the array, which needs room for
  // every declaration, and takes over the copies made with new, since no pointer to them is kept
  // here.
  FunctionCount = 0;
  const std::vector<TFunctionDefinition> definitions = Events(ClientData).FFunctions.BuildFunctionDefinitions();
  for (const TFunctionDefinition& d : definitions) {
    FunctionDefinitions[FunctionCount] = new TFunctionDefinition(d);
    ++FunctionCount;
  }
}

void TCorvaneEngineEvents::CustomFunctionAdapter(void* ClientData, const std::string& FunctionName,
                                                 uint16_t InParamCount, const void* InParamDefinitions,
                                                 const void* InRecordBuffer, uint8_t ResultDataType,
                                                 uint8_t ResultSubType, int32_t& ResultSize, void*& ResultBuffer) {
  ResultSize = 0;
  ResultBuffer = nullptr;
  TCorvaneEngineEvents& events = Events(ClientData);
  if (!events.FOnCustomFunction) return;
  // Local to the call, so a handler that triggers another custom function does not disturb these
  // arguments.
  TCorvaneParams params;
  ReadCustomFunctionParams(params, InParamCount, InParamDefinitions, static_cast<const uint8_t*>(InRecordBuffer));
  TVariant result = TVariant::Null();
  events.FOnCustomFunction(&events.FInstance, Win1252ToUtf8(FunctionName), params, result);
  CustomFunctionResult(result, ResultDataType, ResultSubType, ResultSize, ResultBuffer);
}

void ReadCustomFunctionParams(TCorvaneParams& Params, uint16_t InParamCount, const void* InParamDefinitions,
                              const uint8_t* InRecordBuffer) {
  Params.Clear();
  const auto* definitions = static_cast<const TFieldDefinition* const*>(InParamDefinitions);
  for (uint16_t i = 0; i < InParamCount && definitions != nullptr; ++i) {
    const TFieldDefinition* d = definitions[i];
    // An empty entry creates no parameter, so later arguments move up one position.
    if (d == nullptr) continue;
    // Created before the indicator is tested, so a NULL argument is still present under its name
    // and type, only without a value.
    TCorvaneParam& param = *Params.CreateParam(FieldTypeFromEngine(d->DataType, d->SubType),
                                               Win1252ToUtf8(d->FieldName));
    const uint8_t* at = InRecordBuffer + d->Offset;
    if (InRecordBuffer == nullptr || at[0] == 0) continue;
    const uint8_t* value = at + 1;
    switch (d->DataType) {
      case dtString: {
        // DataSize bounds the search for the terminator. With a size of 10, "abc" and a NUL gives
        // 3 characters, while a text filling all 10 bytes without a NUL is read whole.
        const size_t room = d->DataSize > 0 ? d->DataSize : 0;
        param.SetAsString(Win1252ToUtf8(std::string(reinterpret_cast<const char*>(value),
                                                    strnlen(reinterpret_cast<const char*>(value), room))));
        break;
      }
      case dtBlob: {
        // The length comes first and the address 4 bytes later. A length of zero or less, or a
        // null address, gives an empty value rather than NULL, since the indicator already said a
        // value is present.
        const int32_t length = Read<int32_t>(value);
        const char* bytes = Read<const char*>(value + sizeof(int32_t));
        std::string content = length > 0 && bytes != nullptr ? std::string(bytes, size_t(length)) : std::string();
        // Only memo content is text and gets converted. Other BLOB bytes must pass unchanged.
        if (d->SubType == stMemo) param.SetAsMemo(Win1252ToUtf8(content));
        else param.SetAsBlob(content);
        break;
      }
      case dtBoolean: param.SetAsBoolean(Read<int16_t>(value) != 0); break;
      case dtSmallInt: param.SetAsSmallInt(Read<int16_t>(value)); break;
      case dtWord: param.SetAsWord(Read<uint16_t>(value)); break;
      case dtInteger: param.SetAsInteger(Read<int32_t>(value)); break;
      case dtLargeInt: param.SetAsLargeInt(Read<int64_t>(value)); break;
      case dtFloat: param.SetAsFloat(Read<double>(value)); break;
      case dtDate: param.SetAsDate(DayNumberToDateTime(Read<int32_t>(value))); break;
      case dtTime: param.SetAsTime(MSecsToDateTime(Read<int32_t>(value))); break;
      case dtTimeStamp: param.SetAsDateTime(TimeStampToDateTime(Read<double>(value))); break;
      case dtBCD: {
        // The engine's definition is const, so the size is set on a copy. 34 is also the BCD size
        // CustomFunctionResult writes.
        TFieldDefinition bcd = *d;
        bcd.DataSize = 34;
        const std::string scaled = EngineValueToFieldData(bcd, value);
        // The conversion is expected to return the scaled 64-bit integer. A result of any other
        // length becomes 0 instead of being read past its end.
        param.SetAsCurrency(TCurrency{scaled.size() == sizeof(int64_t) ? Read<int64_t>(
                                                                            reinterpret_cast<const uint8_t*>(scaled.data()))
                                                                      : 0});
        break;
      }
      default: break;  // byte arrays reach no handler
    }
  }
}

void CustomFunctionResult(const TVariant& Result, uint8_t DeclaredType, uint8_t DeclaredSubType, int32_t& Size,
                          void*& Buffer) {
  Size = 0;
  Buffer = nullptr;
  if (Result.IsEmptyOrNull()) return;
  const bool text = Result.VarType() == varString;
  // Converted before measuring, because the limits apply to engine bytes. 300 accented letters
  // such as é take 600 bytes in UTF-8 but 300 here, so they count as short.
  const std::string engine_text = text ? Utf8ToWin1252(Result.AsString()) : std::string();
  if (DeclaredType == dtBlob || (DeclaredType == dtString && engine_text.size() > kLongText)) {
    // A BLOB result can only be made from text; a number, date or boolean gives NULL.
    if (!text) return;
    // The terminator is counted in Size for strings and memos: 600 characters report 601 and an
    // empty memo reports 1. Other BLOBs report the bare length, as a NUL would become part of
    // their data.
    const bool terminated = DeclaredType == dtString || DeclaredSubType == stMemo;
    const size_t size = engine_text.size() + (terminated ? 1 : 0);
    Buffer = MallocCopy(engine_text.c_str(), size);
    Size = int32_t(size);
    return;
  }
  // Does not fit the fixed buffer of the other types.
  if (text && engine_text.size() > kLongText) return;
  // The zero fill supplies the terminator for short strings, so the room has to cover 512
  // characters plus one.
  uint8_t value[kCustomResultRoom] = {};
  uint8_t written = 0;
  int32_t size = 0;
  // Each variant type is written in an engine type wide enough for its range. Word goes to 32 bits
  // because 65535 does not fit a signed 16-bit value, and LongWord goes to 64 bits for the same
  // reason at 4294967295.
  switch (Result.VarType()) {
    case varShortInt:
    case varByte:
    case varSmallint: written = dtSmallInt, size = 2, Write(value, int16_t(Result.AsInt64())); break;
    case varWord:
    case varInteger: written = dtInteger, size = 4, Write(value, int32_t(Result.AsInt64())); break;
    case varLongWord:
    case varInt64: written = dtLargeInt, size = 8, Write(value, Result.AsInt64()); break;
    case varDouble: written = dtFloat, size = 8, Write(value, Result.AsDouble()); break;
    case varCurrency:
    case varBCD: written = dtBCD, size = 34, ScaledCurrencyToEngineBCD(Result.AsCurrency().Scaled, value); break;
    // Dates are written as a full time stamp whatever type was declared; narrowing is left to the
    // conversion below.
    case varDate: written = dtTimeStamp, size = 8, Write(value, DateTimeToTimeStamp(Result.AsDateTime())); break;
    case varBoolean: written = dtBoolean, size = 2, Write(value, int16_t(Result.AsBoolean() ? 1 : 0)); break;
    case varString:
      written = dtString, size = int32_t(engine_text.size()) + 1;
      std::memcpy(value, engine_text.data(), engine_text.size());
      break;
    default: return;  // byte strings and arrays have no engine form here
  }
  // The conversion rewrites value in place and returns the new size, so both must be taken from
  // after this call. A Word result of 7, for example, enters as a 4-byte dtInteger. A size of zero
  // or less leaves the result NULL.
  size = ConvertCustomResultValue(written, size, value, DeclaredType, DeclaredSubType);
  if (size <= 0) return;
  Buffer = MallocCopy(value, size_t(size));
  Size = size;
}

}  // namespace corvane
