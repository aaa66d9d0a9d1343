// Verification check and repair of a data file's header and definitions.
#include <string>
#include <unordered_map>

#include "engine/storage/data_header.h"
#include "engine/storage/field_value.h"
#include "engine/storage/record_image.h"
#include "engine/storage/numbers.h"
#include "engine/storage/text_utils.h"
#include "engine/storage/sql_text.h"
#include "engine/storage/table_names.h"

namespace corvane {

namespace {

using TLog = std::function<void(const std::string&)>;

std::string CutName(const std::string& name) { return name.substr(0, kMaxFieldNameLength); }

// Walks the definitions and the file-level counters in the order of the
// repair table; every finding goes through Report. Unless VerifyOnly the
// corrections are made in place.
class THeaderExaminer {
 public:
  // The names of all fields are counted before the first one is examined, so a duplicate is
  // noticed at its first bearer and not only at a later one. The log is held by reference, so it
  // must live until Run returns; both callers run the examiner in the expression that creates it.
  THeaderExaminer(TDataHeader& header, std::vector<TFieldDefinition>& fields, int64_t file_size,
                  bool verify_only, const TLog& log)
      : h_(header), fields_(fields), file_size_(file_size), verify_only_(verify_only), log_(log) {
    for (const TFieldDefinition& f : fields_) ++name_counts_[CurrentKey(f)];
  }

  // Fields come first because the record length is judged from the running offset they leave
  // behind.
  TDataHeaderRepair Run(bool check_blob_count) {
    int64_t running = kRecordPrefixSize;
    for (size_t i = 0; i < fields_.size(); ++i) ExamineField(i, running);
    ExamineFile(running, check_blob_count);
    // A repair writes these three even when nothing was found. NextFreeRecord is cleared only
    // after ExamineFile has judged its stored value, so a bad pointer is still reported.
    if (!verify_only_) {
      h_.VersionNum = kCurrentVersionNum;
      h_.NextFreeRecord = 0;
      h_.IsDirty = true;
    }
    return result_;
  }

 private:
  // Valid means that nothing was found, so it is false after a repair too, even one that fixed
  // everything. The ending that tells what became of the error is added only when repairing.
  void Report(const std::string& line, const char* fix_ending) {
    result_.Valid = false;
    if (log_) log_(verify_only_ ? line : line + fix_ending);
  }

  static std::string CurrentKey(const TFieldDefinition& f) { return NameKeyIgnoringCase(TrimText(f.FieldName)); }

  // Whether a field other than i currently bears the name, case ignored.
  bool NameTakenByOther(size_t i, const std::string& upper) const {
    const std::string key = NameKeyIgnoringCase(upper);
    const auto it = name_counts_.find(key);
    // The field's own entry is taken off only if its stored name has this key. With two fields
    // named ID the count is 2, so each sees 1 other; a name just changed in the working copy is
    // not yet counted.
    const int others = it == name_counts_.end() ? 0 : it->second - (CurrentKey(fields_[i]) == key ? 1 : 0);
    return others > 0;
  }

  // The old key must be counted down before the field is overwritten, as it is read from the
  // stored name. Later fields are then compared with repaired names: once the first of two equal
  // names is changed, the second is no longer a duplicate. When only verifying, nothing is
  // replaced and both are reported.
  void Replace(size_t i, const TFieldDefinition& f) {
    --name_counts_[CurrentKey(fields_[i])];
    ++name_counts_[CurrentKey(f)];
    fields_[i] = f;
  }

  // Checks and corrections work on a copy in both modes, so one wrong length does not make every
  // later offset look wrong when only verifying. The copy is stored at the end, and only by a
  // repair.
  void ExamineField(size_t i, int64_t& running) {
    TFieldDefinition f = fields_[i];
    SetFieldDataSize(f);
    SetFieldDataDecimals(f);
    const char* fixed = ", error fixed";
    const char* unfixable = ", error cannot be fixed";

    std::string upper = UpperName(f.FieldName);
    if (upper.empty()) {
      Report("Invalid field name (blank) for field # " + std::to_string(f.FieldNum) + " in table header", fixed);
      f.FieldName = "Repaired_Fld" + std::to_string(f.FieldNum);
    } else if (!IsIdentStartChar(upper[0])) {
      Report("Invalid field name (first character) for field " + f.FieldName + " in table header", fixed);
      // The added character can push the name past the limit, so it is cut here and the length
      // check below does not report it a second time.
      f.FieldName = CutName("_" + f.FieldName);
    }
    if (f.FieldName.size() > kMaxFieldNameLength) {
      Report("Invalid field name (too long) for field " + f.FieldName + " in table header", fixed);
      f.FieldName = CutName(f.FieldName);
    }
    // Taken again because the steps above may have changed the name.
    upper = UpperName(f.FieldName);
    if (NameTakenByOther(i, upper)) {
      Report("Invalid field name (duplicate) for field " + f.FieldName + " in table header", fixed);
      f.FieldName = CutName(std::to_string(f.FieldNum) + f.FieldName);
    }
    // The lines from here on quote the corrected name, also when only verifying.
    const std::string name = f.FieldName;
    if (f.DataType == 0)
      Report("Invalid field data type (Unknown) for field " + name + " in table header", unfixable);
    if (f.DataType == dtString || f.DataType == dtBytes || f.DataType == dtVarBytes) {
      const uint16_t max = (f.SubType == stWideChar) ? kMaxWideStringFieldLength : kMaxStringFieldLength;
      const std::string line = "Invalid field length for field " + name + " in table header (" +
                               std::to_string(f.Length) + ")";
      if (f.Length > max) {
        Report(line, fixed);
        f.Length = max;
        // The data size follows from the length and feeds the running offset, so it is derived
        // again after each change of length.
        SetFieldDataSize(f);
      } else if (f.Length == 0) {
        // Nothing in the definition tells the intended length, so the zero stays and the
        // examination goes on.
        Report(line, unfixable);
      }
    } else if (f.Length != 0) {
      Report("Invalid field length for field " + name + " in table header", fixed);
      f.Length = 0;
      SetFieldDataSize(f);
    }
    struct TConstant { std::string* text; const char* what; };
    // The pointers lead into the working copy, so clearing a text changes the definition that is
    // stored later.
    for (TConstant c : {TConstant{&f.Default, "default"}, TConstant{&f.Minimum, "minimum"},
                        TConstant{&f.Maximum, "maximum"}}) {
      if (!IsValidFieldValueText(*c.text, f.DataType)) {
        Report(std::string("Invalid ") + c.what + " value for field " + name + " in table header", fixed);
        c.text->clear();
      }
    }
    if (f.DataType != dtBCD && f.Decimals != 0) {
      Report("Invalid field decimals for field " + name + " in table header", fixed);
      f.Decimals = 0;
      SetFieldDataDecimals(f);
    }
    if (f.Offset != running) {
      Report("Invalid field offset for field " + name + " in table header", fixed);
      f.Offset = static_cast<uint16_t>(running);
    }
    // A stored field takes its data size plus one byte: with DataSize 4 at offset 20 the next
    // field belongs at 25. An expression field takes no room, so the field after it is expected at
    // the same offset.
    if (!f.ExpressionField) running += f.DataSize + 1;
    if (f.FieldNum != i + 1) {
      Report("Invalid field number for field " + name + " in table header", fixed);
      f.FieldNum = static_cast<uint16_t>(i + 1);
    }
    if (!verify_only_) Replace(i, f);
  }

  void ExamineFile(int64_t running, bool check_blob_count) {
    // For example, a running offset of 45 gives a record length of 48.
    const int64_t record_length = RoundUpToMultiple(running, 8);
    if (record_length > kMaxRecordLength) {
      // No record length can describe these definitions; the counters cannot
      // be judged without one.
      Report("Invalid physical record length in table header", ", error cannot be fixed");
      return;
    }
    if (h_.RecordLength != record_length) {
      Report("Invalid physical record length in table header", ", error fixed");
      if (!verify_only_) h_.RecordLength = static_cast<uint16_t>(record_length);
    }
    const int64_t area = DataHeaderAreaSize(static_cast<uint16_t>(fields_.size()));
    // A file shorter than its header area counts as having no data, which makes the expected
    // NextEndingRecord 1.
    const int64_t data_bytes = file_size_ > area ? file_size_ - area : 0;
    const int64_t remainder = data_bytes % record_length;
    if (remainder != 0) {
      Report("Physical records not aligned on even record size boundaries", ", error fixed");
      // The file itself is not touched here; the caller gets the size to cut it to. With records
      // of 48 bytes and 1000 data bytes, 40 are left over, so the new size is 40 less and 20 whole
      // records remain.
      if (!verify_only_) result_.TruncateFileTo = file_size_ - remainder;
    }
    const int64_t whole = data_bytes / record_length;
    // This is the number after the last slot, counted from 1: 20 whole records require 21.
    if (h_.NextEndingRecord != whole + 1) {
      Report("Physical record count not correct", ", error fixed");
      if (!verify_only_) h_.NextEndingRecord = static_cast<int32_t>(whole + 1);
    }
    if (h_.NextFreeRecord < 0 || h_.NextFreeRecord > whole) {
      Report("Invalid next free record pointer", ", error fixed");
      if (!verify_only_) h_.NextFreeRecord = 0;
    }
    if (check_blob_count) {
      uint16_t blobs = 0;
      for (const TFieldDefinition& f : fields_)
        if (f.DataType == dtBlob) ++blobs;
      if (h_.BlobFieldCount != blobs) {
        Report("Invalid BLOB field count in table header", ", error fixed");
        if (!verify_only_) h_.BlobFieldCount = blobs;
      }
    }
  }

  TDataHeader& h_;
  std::vector<TFieldDefinition>& fields_;
  const int64_t file_size_;
  const bool verify_only_;
  const TLog& log_;
  TDataHeaderRepair result_;
  // Field names as they stand (repairs rename), keyed by NameKeyIgnoringCase.
  std::unordered_map<std::string, int> name_counts_;
};

}  // namespace

// The examiner takes references it could write through, so it gets copies and the caller's header
// stays const. A locale other than 0 fails when no callback is given to confirm it.
void CheckDataHeader(const TDataHeader& header, const std::vector<TFieldDefinition>& fields,
                     int64_t file_size, const std::function<bool(int32_t)>& is_installed_locale,
                     const TErrorContext& context) {
  if (header.LocaleID != 0 && !(is_installed_locale && is_installed_locale(header.LocaleID)))
    RaiseError(CORVANE_CANNOTLOADLDDRV, context);
  TDataHeader h = header;
  std::vector<TFieldDefinition> f = fields;
  if (!THeaderExaminer(h, f, file_size, true, {}).Run(false).Valid)
    RaiseError(CORVANE_HEADERCORRUPT, context);
  // No more records than slots (the examiner has matched the slots to the
  // file size).
  if (header.RecordCount < 0 || int64_t(header.RecordCount) > int64_t(header.NextEndingRecord) - 1)
    RaiseError(CORVANE_HEADERCORRUPT, context);
}

// With verify_only the header and fields stay as they are and findings are only logged. Unlike
// CheckDataHeader, this also compares the BLOB field count.
TDataHeaderRepair RepairDataHeader(TDataHeader& header, std::vector<TFieldDefinition>& fields,
                                   int64_t file_size, bool verify_only, const TLog& log) {
  return THeaderExaminer(header, fields, file_size, verify_only, log).Run(true);
}

}  // namespace corvane
