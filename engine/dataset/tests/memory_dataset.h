// A test-only dataset over rows kept in memory. Rows outlive Close, so
// bookmarks (the row's id as 8 bytes) stay valid across Close and Open.
// Supports OnFilterRecord, a master link (MasterSource, MasterFields,
// DetailFields) and BLOB fields through a write-through stream.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/dataset/data_source.h"
#include "engine/dataset/dataset.h"
#include "engine/dataset/dataset_messages.h"

namespace corvane {

// The cursor is an index into Rows together with the id of the row there. Fetches copy a row into
// a record buffer, edits change that copy, and InternalPost writes it back.
class TMemoryDataSet : public TDataSet {
 public:
  struct TColumn {
    std::string Name;
    TFieldType Type;
    int Size;
    bool Required;
  };
  struct TRow {
    int64_t Id;
    std::vector<std::optional<std::string>> Values;
  };

  // A master that moves or goes away changes which rows Accepts lets through, so the dataset
  // restarts from the first one. The handlers do nothing while the dataset is closed.
  explicit TMemoryDataSet(TComponent* AOwner = nullptr) : TDataSet(AOwner), FMasterLink(this) {
    FMasterLink.OnMasterChange = [this](TMasterDataLink*) {
      if (Active()) First();
    };
    FMasterLink.OnMasterDisable = [this](TMasterDataLink*) {
      if (Active()) First();
    };
  }
  // Close has to run here: once the base destructor runs, InternalClose no longer resolves to this
  // class and FOpen is gone.
  ~TMemoryDataSet() override {
    Destroying();
    Close();
    FMasterLink.SetDataSource(nullptr);
  }

  // Add the columns before the rows. Rows already present are not widened, and values are found by
  // column position.
  void AddColumn(const std::string& Name, TFieldType Type, int Size = 0, bool Required = false) {
    Columns.push_back({Name, Type, Size, Required});
    FieldDefs().SetUpdated(false);
  }

  std::vector<TColumn> Columns;
  std::vector<TRow> Rows;
  bool ReadOnlySet = false;
  // How many times the field definitions were listed.
  int InitFieldDefsCalls = 0;

  TDataSource* DataSource() const override { return FMasterLink.DataSource(); }
  void SetMasterSource(TDataSource* Source) {
    if (Source != nullptr && IsLinkedTo(Source)) DatabaseError(ComponentMessage(this, SCircularDataLink));
    FMasterLink.SetDataSource(Source);
  }
  void SetMasterFields(const std::string& Value) { FMasterLink.SetFieldNames(Value); }
  std::string DetailFields;

  bool BookmarkValid(const TBookmark& Value) override { return RowOf(Value) >= 0; }
  int CompareBookmarks(const TBookmark& A, const TBookmark& B) override {
    // An empty bookmark and one whose row is gone both rank as -1, before the first row. The order
    // is the position in Rows, not the id: with ids 5, 2 the bookmark of 5 comes first.
    const int a = A.empty() ? -1 : RowOf(A), b = B.empty() ? -1 : RowOf(B);
    return a < b ? -1 : a > b ? 1 : 0;
  }
  std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;

  static TBookmark IdBookmark(int64_t Id) {
    TBookmark b(8, '\0');
    std::memcpy(b.data(), &Id, 8);
    return b;
  }

 protected:
  // Holds one slot per column, in the order of Columns; a field's slot is FieldNo() - 1, and
  // nullopt stands for null.
  struct TBuf : TRecordBuf {
    std::vector<std::optional<std::string>> Values;
  };

  std::unique_ptr<TRecordBuf> AllocRecordBuffer() override { return std::make_unique<TBuf>(); }
  void InternalOpen() override { FOpen = true; }
  void InternalClose() override { FOpen = false; }
  bool IsCursorOpen() const override { return FOpen; }
  void InternalInitFieldDefs() override {
    ++InitFieldDefsCalls;
    FieldDefs().Clear();
    for (const TColumn& c : Columns) FieldDefs().Add(c.Name, c.Type, c.Size, c.Required);
  }
  // Parks before the first row, so the next gmNext starts at index 0. InternalLast parks one past
  // the end in the same way, for gmPrior.
  void InternalFirst() override { SetCursor(-1); }
  void InternalLast() override { SetCursor(int(Rows.size())); }
  TGetResult GetRecord(TRecordBuf* Buffer, TGetMode GetMode, bool) override {
    const int n = int(Rows.size());
    int i = FCursor;
    if (GetMode == gmNext) {
      for (i = std::max(FCursor + 1, 0); i < n && !Accepts(i); ++i) {
      }
      if (i >= n) {
        SetCursor(n);
        return grEOF;
      }
    } else if (GetMode == gmPrior) {
      // After InternalLast on three rows the cursor is 3 and the search starts at min(2, 2) = 2,
      // the last row.
      for (i = std::min(FCursor - 1, n - 1); i >= 0 && !Accepts(i); --i) {
      }
      if (i < 0) {
        SetCursor(-1);
        return grBOF;
      }
    } else {
      // The cursor stays on its record, wherever the row went.
      i = FCursorId < 0 ? -1 : RowOf(IdBookmark(FCursorId));
      // A parked cursor has id -1. That case, a deleted row and a row the filter now refuses all
      // give grError instead of a neighbouring row.
      if (i < 0 || !Accepts(i)) return grError;
    }
    SetCursor(i);
    Fill(static_cast<TBuf*>(Buffer), i);
    return grOK;
  }
  // The filter is not consulted here; a bookmarked row that it refuses is turned down by the next
  // gmCurrent fetch.
  void InternalGotoBookmark(const TBookmark& Bookmark) override {
    const int i = RowOf(Bookmark);
    if (i < 0) DatabaseError(SRecordNotFound);
    SetCursor(i);
  }
  void InternalInitRecord(TRecordBuf* Buffer) override {
    static_cast<TBuf*>(Buffer)->Values.assign(Columns.size(), std::nullopt);
  }
  void DoOnNewRecord() override {
    // A detail record starts with its master's key.
    const std::vector<std::string> detail = SplitFieldNames(DetailFields);
    // Master and detail fields pair up by position, and surplus names on either side are ignored.
    for (size_t k = 0; k < FMasterLink.Fields().size() && k < detail.size(); ++k)
      FieldByName(detail[k])->SetValue(FMasterLink.Fields()[k]->Value());
    TDataSet::DoOnNewRecord();
  }
  void InternalPost() override {
    TDataSet::InternalPost();
    auto* buffer = static_cast<TBuf*>(ActiveBuffer());
    if (State() == dsInsert) {
      int at = int(Rows.size());
      // With rows A, B, C and the cursor on B, an inserted record lands at index 1 and pushes B
      // down. A record flagged bfBOF goes to the front, and the remaining cases append.
      if (GetBookmarkFlag(buffer) == bfInserted && FCursor >= 0 && FCursor < int(Rows.size())) at = FCursor;
      if (GetBookmarkFlag(buffer) == bfBOF) at = 0;
      Rows.insert(Rows.begin() + at, TRow{FNextId++, buffer->Values});
      SetCursor(at);
    } else {
      // The row keeps its Id, so bookmarks to it stay valid after an edit.
      Rows[size_t(FCursor)].Values = buffer->Values;
    }
  }
  void InternalDelete() override {
    Rows.erase(Rows.begin() + FCursor);
    // The same index now names the following row, so its id has to be read again. After deleting
    // the last row the index equals the row count and the id becomes -1.
    SetCursor(FCursor);
  }
  void StoreFieldData(TField* Field, const std::string* Data) override {
    auto* buffer = static_cast<TBuf*>(GetActiveRecBuf());
    buffer->Values[size_t(Field->FieldNo() - 1)] = Data ? std::optional<std::string>(*Data) : std::nullopt;
  }
  bool GetFieldData(TField* Field, std::string& Data) override {
    // A calculated field has no slot in Values, so the base class supplies its data.
    if (Field->Calculated()) return TDataSet::GetFieldData(Field, Data);
    auto* buffer = static_cast<TBuf*>(GetActiveRecBuf());
    if (buffer == nullptr) return false;
    const auto& v = buffer->Values[size_t(Field->FieldNo() - 1)];
    if (!v) return false;
    Data = *v;
    return true;
  }
  int GetRecordCount() override {
    CheckActive();
    int count = 0;
    for (int i = 0; i < int(Rows.size()); ++i) count += Accepts(i) ? 1 : 0;
    return count;
  }
  int GetRecNo() override {
    CheckActive();
    if (State() == dsInsert || IsEmpty()) return -1;
    const int row = RowOf(GetBookmarkData(ActiveBuffer()));
    int n = 0;
    // Counts accepted rows up to the current one, starting at 1: if rows 0, 2 and 3 pass, row 2
    // has number 2.
    for (int i = 0; i <= row; ++i) n += Accepts(i) ? 1 : 0;
    return n;
  }
  void SetRecNoImpl(int Value) override {
    // Counts as GetRecNo does; a number outside the accepted rows leaves the position alone.
    for (int i = 0, n = 0; i < int(Rows.size()); ++i)
      if (Accepts(i) && ++n == Value) return GotoBookmark(IdBookmark(Rows[size_t(i)].Id));
  }
  bool GetCanModify() override { return !ReadOnlySet; }

 private:
  // Sets index and id together, so that a gmCurrent fetch can find the row again after inserts or
  // deletes have shifted it.
  void SetCursor(int Row) {
    FCursor = Row;
    FCursorId = Row >= 0 && Row < int(Rows.size()) ? Rows[size_t(Row)].Id : -1;
  }
  int RowOf(const TBookmark& Bookmark) const {
    if (Bookmark.size() != 8) return -1;
    int64_t id;
    std::memcpy(&id, Bookmark.data(), 8);
    for (int i = 0; i < int(Rows.size()); ++i)
      if (Rows[size_t(i)].Id == id) return i;
    return -1;
  }
  void Fill(TBuf* Buffer, int Row) {
    Buffer->Values = Rows[size_t(Row)].Values;
    Buffer->Bookmark = IdBookmark(Rows[size_t(Row)].Id);
    Buffer->BookmarkFlag = bfCurrent;
  }
  bool Accepts(int Row) {
    if (FMasterLink.Active()) {
      const std::vector<std::string> detail = SplitFieldNames(DetailFields);
      for (size_t k = 0; k < FMasterLink.Fields().size() && k < detail.size(); ++k) {
        std::string master;
        const bool has = FMasterLink.Fields()[k]->GetData(master);
        // DetailFields must name defined fields, since the index found here is used unchecked. It
        // fits Values because the definitions are listed in column order.
        const auto& mine = Rows[size_t(Row)].Values[size_t(FieldDefs().IndexOf(detail[k]))];
        // Null matches null but not an empty string; values are compared as stored bytes.
        if (has != mine.has_value() || (has && master != *mine)) return false;
      }
    }
    if (!Filtered()) return true;
    // The filter runs on a scratch buffer, so testing a row leaves the active record untouched.
    TBuf probe;
    Fill(&probe, Row);
    return FilterAccepts(&probe);
  }

  TMasterDataLink FMasterLink;
  int FCursor = -1;
  int64_t FCursorId = -1;
  int64_t FNextId = 1;
  bool FOpen = false;
};

// Reads the active buffer's bytes; writes go straight back into it.
class TMemoryBlobStream : public TMemoryStream {
 public:
  // Target points into a record buffer, so the stream must not outlive that buffer. It is null for
  // a reading stream, whose writes then raise SNotEditing.
  TMemoryBlobStream(std::string Data, std::optional<std::string>* Target)
      : TMemoryStream(std::move(Data)), FTarget(Target) {}
  size_t Write(const void* Buffer, size_t Count) override {
    const size_t n = TMemoryStream::Write(Buffer, Count);
    Store();
    return n;
  }
  void SetSize(int64_t NewSize) override {
    TMemoryStream::SetSize(NewSize);
    Store();
  }

 private:
  void Store() {
    if (FTarget == nullptr) DatabaseError(SNotEditing);
    *FTarget = Data();
  }
  std::optional<std::string>* FTarget;
};

inline std::unique_ptr<TStream> TMemoryDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  auto* buffer = static_cast<TBuf*>(GetActiveRecBuf());
  std::optional<std::string>* slot = buffer ? &buffer->Values[size_t(Field->FieldNo() - 1)] : nullptr;
  const bool writes = Mode != bmRead;
  if (writes && State() != dsEdit && State() != dsInsert) DatabaseError(SNotEditing);
  // A null field opens as an empty stream and stays null until the first write or resize.
  return std::make_unique<TMemoryBlobStream>(slot && *slot ? **slot : std::string(), writes ? slot : nullptr);
}

}  // namespace corvane
