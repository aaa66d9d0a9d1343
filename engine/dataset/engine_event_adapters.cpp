// The trigger, error, transaction and SQL adapters of TCorvaneEngineEvents
// and the component wrappers they hand to the handlers.
#include <memory>

#include "engine/cursor/data_cursor.h"
#include "engine/dataset/callback_records.h"
#include "engine/dataset/component.h"
#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_record_dataset.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/engine_events.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

// The directory's slot: the database component made for it, owned by the
// session wrapper; whichever goes first lets go of the other.
class TDatabaseSlot : public TCallbackDatabaseObject, public TComponent {
 public:
  // The unique_ptr holds the component until AcquireHandle has succeeded, so a throw there frees
  // it. After release this slot is the one that deletes it, and FreeNotification lets Notification
  // hear when someone else frees it first.
  TDatabaseSlot(TCorvaneSession* Session, TDataDirectory* Directory) : TComponent(nullptr) {
    auto database = std::make_unique<TCorvaneDatabase>(Session);
    database->AcquireHandle(Directory);
    FDatabase = database.release();
    FDatabase->FreeNotification(this);
  }
  // A null FDatabase means the component went first and there is nothing to delete. Otherwise the
  // field is cleared and the notification withdrawn before the delete, so the dying component does
  // not call back into a slot that is itself being destroyed.
  ~TDatabaseSlot() override {
    if (FDatabase == nullptr) return;
    TCorvaneDatabase* database = FDatabase;
    FDatabase = nullptr;
    database->RemoveFreeNotification(this);
    delete database;
  }
  TCorvaneDatabase* Database() const { return FDatabase; }

 protected:
  // Clearing the pointer prevents a second delete in the destructor. The slot may stay on the
  // directory afterwards with a null Database(), which DatabaseWrapper treats as having no
  // wrapper.
  void Notification(TComponent* AComponent, TOperation Operation) override {
    if (Operation == opRemove && AComponent == FDatabase) FDatabase = nullptr;
  }

 private:
  TCorvaneDatabase* FDatabase = nullptr;
};

TCorvaneEngineEvents& Events(void* ClientData) { return *static_cast<TCorvaneEngineEvents*>(ClientData); }

// A plain exception of a handler as the engine error Code; engine errors
// and the silent aborts pass unchanged.
template <class TCall>
void RaiseAsEngineError(uint16_t Code, bool TableContext, const std::string& Name, TCall Call) {
  try {
    Call();
  } catch (const ECorvaneEngineError&) {
    throw;
  } catch (const ECorvaneAbort&) {
    throw;
  } catch (const std::exception& e) {
    TErrorContext context;
    // Exception texts of handlers are taken as UTF-8, while the engine's error context holds
    // Windows-1252.
    context.Message = Utf8ToWin1252(e.what());
    if (TableContext) context.TableName = Name;
    else context.DatabaseName = Name;
    RaiseError(Code, context);
  }
}

// The trigger kinds of the record hooks.
constexpr uint8_t kTriggerBeforeUpdate = 2, kTriggerBeforeDelete = 4;
constexpr uint16_t kTransactionTriggerError = 11315;
constexpr uint16_t kSQLTriggerError = 11316;

}  // namespace

// ---- wrappers

TCorvaneSession* TCorvaneEngineEvents::SessionWrapper(TDataSession* Session) {
  // One wrapper is made per engine session and stored on it, so later callbacks get the same
  // component back. The session owns the wrapper; callers receive a plain pointer. A null session
  // gives null, which DatabaseWrapper accepts in turn.
  if (Session == nullptr) return nullptr;
  if (auto* existing = dynamic_cast<TCorvaneSession*>(Session->CallbackSessionObject())) return existing;
  auto wrapper = std::make_unique<TCorvaneSession>(nullptr);
  // The session component that runs the engine session keeps answering its
  // password requests.
  void* password_data = Session->PasswordCallbackClientData();
  // Both password values are read before AcquireHandle and put back after it, so taking the handle
  // cannot leave the wrapper answering in place of the earlier callback.
  const pPasswordCallback password_callback = Session->PasswordCallback();
  wrapper->AcquireHandle(Session);
  if (password_callback != nullptr) Session->SetPasswordCallback(password_data, password_callback);
  // The plain pointer is taken first because the move below empties the unique_ptr.
  TCorvaneSession* session = wrapper.get();
  Session->SetCallbackSessionObject(std::move(wrapper));
  return session;
}

// Reuses the component in the directory's slot while it is alive; Session matters only when a new
// one has to be made. A slot whose component was freed is replaced by a fresh one. Null when there
// is no session or the directory is not a TDataDirectory.
TCorvaneDatabase* TCorvaneEngineEvents::DatabaseWrapper(TCorvaneSession* Session, TDataDirectoryBase* Directory) {
  auto* directory = dynamic_cast<TDataDirectory*>(Directory);
  if (directory == nullptr || Session == nullptr) return nullptr;
  if (auto* slot = dynamic_cast<TDatabaseSlot*>(directory->CallbackDatabaseObject()); slot && slot->Database())
    return slot->Database();
  auto slot = std::make_unique<TDatabaseSlot>(Session, directory);
  TCorvaneDatabase* database = slot->Database();
  directory->SetCallbackDatabaseObject(std::move(slot));
  return database;
}

// ---- record triggers

bool TCorvaneEngineEvents::AnyTrigger() const {
  return BeforeInsertTrigger || AfterInsertTrigger || BeforeUpdateTrigger || AfterUpdateTrigger ||
         BeforeDeleteTrigger || AfterDeleteTrigger;
}

// TriggerType indexes the handler table: even kinds run before the change and odd ones after it,
// so 2 is before update and 3 is after update. A before handler works on a record left in edit,
// which the matching after call or ErrorAdapter finishes. Exceptions of the handlers leave as
// CORVANE_TRIGGERERROR with the table's name.
void TCorvaneEngineEvents::TriggerAdapter(void* ClientData, uint8_t TriggerType, TDataSession* DataSession,
                                          TDataDirectoryBase* DataDirectory, TDataCursor* DataCursor,
                                          int32_t RecordNumber, void* RecordBuffer, void* OldRecordBuffer) {
  TCorvaneEngineEvents& events = Events(ClientData);
  if (!events.AnyTrigger() || DataCursor == nullptr) return;
  const TTriggerEvent* handlers[] = {&events.BeforeInsertTrigger, &events.AfterInsertTrigger,
                                     &events.BeforeUpdateTrigger, &events.AfterUpdateTrigger,
                                     &events.BeforeDeleteTrigger, &events.AfterDeleteTrigger};
  // Kinds of 6 and above have no entry in the table and are ignored.
  if (TriggerType >= std::size(handlers)) return;
  const std::string table = DataCursor->ProperTableName();
  RaiseAsEngineError(CORVANE_TRIGGERERROR, true, table, [&] {
    TCorvaneSession* session = SessionWrapper(DataSession);
    TCorvaneDatabase* database = DatabaseWrapper(session, DataDirectory);
    TCorvaneRecord& record = TriggerRecordOf(*DataCursor);
    const TTriggerEvent& handler = *handlers[TriggerType];
    auto* data = static_cast<uint8_t*>(RecordBuffer);
    auto* old_data = static_cast<uint8_t*>(OldRecordBuffer);
    // The handlers of an update or a delete read the old BLOBs from a copy
    // of the record's own: the change rewrites or frees the table's chains.
    if (TriggerType == kTriggerBeforeUpdate || TriggerType == kTriggerBeforeDelete) {
      // The copy is made when either handler of the pair is set: with only an after update
      // handler, kind 2 still has to save the old record because kind 3 comes too late. Without
      // handlers or BLOB fields, a copy from an earlier change is dropped so it cannot be mistaken
      // for this one.
      if (old_data != nullptr && (handler || *handlers[TriggerType + 1]) && DataCursor->BlobFieldCount() > 0)
        record.KeepOldRecord(DataCursor, RecordNumber, true, old_data);
      else
        record.DropOldRecord();
    }
    // The kept copy replaces the engine's old buffer for kinds 2 to 5; an insert has no old
    // record, so kinds 0 and 1 skip it.
    if (uint8_t* kept = record.KeptOldRecord(RecordNumber); kept != nullptr && TriggerType >= kTriggerBeforeUpdate)
      old_data = kept;
    if (TriggerType % 2 == 0) {
      if (!handler) return;
      // An edit that is already open, as ErrorAdapter leaves it after daRetry, goes on with its
      // present binding instead of being bound again.
      if (!record.IsEditing()) {
        record.BindRecord(DataCursor, RecordNumber, true, old_data, data);
        record.EditRecord();
      }
      try {
        handler(&events.FInstance, session, database, Win1252ToUtf8(table), &record);
      } catch (...) {
        try {
          // A failed handler must not leave the record in edit, or the next change would skip its
          // own binding. An error from FinishEdit is swallowed here so that the rethrow below
          // still carries the handler's exception.
          record.FinishEdit();
        } catch (...) {
          // The handler's error is the one reported.
        }
        throw;
      }
      return;
    }
    // Ends the edit opened by the before call, even when no after handler is set, so this stands
    // ahead of the handler test.
    if (record.IsEditing()) record.FinishEdit();
    // The destructor drops the old copy on each way out, including the early return and a throwing
    // handler, so it lasts until the after call ends.
    struct TDropOld {
      TCorvaneRecord& Record;
      ~TDropOld() { Record.DropOldRecord(); }
    } drop_old{record};
    if (!handler) return;
    // EditRecord is not called here: the change is already made, and the after handler gets the
    // record bound but not in edit.
    record.BindRecord(DataCursor, RecordNumber, true, old_data, data);
    handler(&events.FInstance, session, database, Win1252ToUtf8(table), &record);
  });
}

// ---- record-change errors

bool TCorvaneEngineEvents::AnyError() const { return OnInsertError || OnUpdateError || OnDeleteError; }

// Asks the handler for the failed kind of change what to do next and hands its answer back in
// Response. Without a fitting handler the answer stays daFail.
void TCorvaneEngineEvents::ErrorAdapter(void* ClientData, uint8_t ErrorType, TDataSession* DataSession,
                                        TDataDirectoryBase* DataDirectory, TDataCursor* DataCursor,
                                        int32_t RecordNumber, void* RecordBuffer, const std::exception& E,
                                        uint8_t& Response) {
  TCorvaneEngineEvents& events = Events(ClientData);
  TDataAction action = daFail;
  if (events.AnyError() && DataCursor != nullptr) {
    TCorvaneSession* session = SessionWrapper(DataSession);
    TCorvaneDatabase* database = DatabaseWrapper(session, DataDirectory);
    TCorvaneRecord& record = TriggerRecordOf(*DataCursor);
    const TErrorEvent* handler = ErrorType == ekAppend   ? &events.OnInsertError
                                 : ErrorType == ekModify ? &events.OnUpdateError
                                 : ErrorType == ekDelete ? &events.OnDeleteError
                                                         : nullptr;
    if (handler != nullptr && *handler) {
      auto* data = static_cast<uint8_t*>(RecordBuffer);
      if (!record.IsEditing()) {
        // The same buffer serves as old and new data. A record still in edit from the before
        // trigger is not rebound.
        record.BindRecord(DataCursor, RecordNumber, true, data, data);
        record.EditRecord();
      }
      (*handler)(&events.FInstance, session, database, Win1252ToUtf8(DataCursor->ProperTableName()), &record, E,
                 action);
    }
  }
  Response = uint8_t(action);
  // A before trigger's edit ends here too, so that the next change binds
  // its own record.
  if (action != daRetry) {
    // This runs even when no error handler is set, since a before trigger alone may have opened
    // the edit. After daRetry the edit is kept for the next attempt.
    if (TCorvaneRecord* record = DataCursor != nullptr ? ExistingTriggerRecordOf(*DataCursor) : nullptr;
        record != nullptr && record->IsEditing())
      record->FinishEdit();
  }
}

// ---- transactions and statements

void TCorvaneEngineEvents::TransactionAdapter(void* ClientData, uint8_t TriggerType, TDataSession* DataSession,
                                              TDataDirectoryBase* DataDirectory,
                                              const std::vector<std::string>* Tables) {
  TCorvaneEngineEvents& events = Events(ClientData);
  // With no transaction handler set, the call ends before any session or database wrapper is made.
  if (!events.StartTransactionTrigger && !events.CommitTrigger && !events.RollbackTrigger) return;
  auto* directory = dynamic_cast<TDataDirectory*>(DataDirectory);
  // The name goes into the error context if a handler throws; it is empty when the directory is
  // not a TDataDirectory.
  const std::string name = directory != nullptr ? directory->ProperDataDirectoryName() : std::string();
  RaiseAsEngineError(kTransactionTriggerError, false, name, [&] {
    TCorvaneSession* session = SessionWrapper(DataSession);
    TCorvaneDatabase* database = DatabaseWrapper(session, DataDirectory);
    if (TriggerType == kTransactionStart) {
      if (!events.StartTransactionTrigger) return;
      std::vector<std::string> tables;
      // A null list reaches the handler as an empty one; table names are converted from
      // Windows-1252.
      if (Tables != nullptr)
        for (const std::string& t : *Tables) tables.push_back(Win1252ToUtf8(t));
      events.StartTransactionTrigger(&events.FInstance, session, database, tables);
    } else {
      // Each kind other than start and commit counts as a rollback here.
      const TEndTransactionTriggerEvent& handler =
          TriggerType == kTransactionCommit ? events.CommitTrigger : events.RollbackTrigger;
      if (handler) handler(&events.FInstance, session, database);
    }
  });
}

// Reports a statement with its time and row count to SQLTrigger. The text is converted to UTF-8
// and the statement type mapped for the handler, and a plain exception from it becomes error 11316
// with the database's name.
void TCorvaneEngineEvents::SQLAdapter(void* ClientData, TDataSession* DataSession, TDataDirectoryBase* DataDirectory,
                                      uint8_t StatementType, const std::string& SQL, double ExecutionTime,
                                      int32_t RowsAffected) {
  TCorvaneEngineEvents& events = Events(ClientData);
  if (!events.SQLTrigger) return;
  auto* directory = dynamic_cast<TDataDirectory*>(DataDirectory);
  const std::string name = directory != nullptr ? directory->ProperDataDirectoryName() : std::string();
  RaiseAsEngineError(kSQLTriggerError, false, name, [&] {
    TCorvaneSession* session = SessionWrapper(DataSession);
    TCorvaneDatabase* database = DatabaseWrapper(session, DataDirectory);
    events.SQLTrigger(&events.FInstance, session, database, StatementTypeFromEngine(StatementType),
                      Win1252ToUtf8(SQL), ExecutionTime, RowsAffected);
  });
}

}  // namespace corvane
