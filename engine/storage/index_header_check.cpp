// Verification check and repair of an index file's header and definitions.
#include <string>

#include "engine/storage/field_value.h"
#include "engine/storage/index_header.h"
#include "engine/storage/text_utils.h"
#include "engine/storage/sql_text.h"
#include "engine/storage/table_names.h"

namespace corvane {

namespace {

using TLog = std::function<void(const std::string&)>;

// An empty lookup function counts as "field not found". Calling an empty std::function would throw
// instead of letting the check raise or the repair log its own finding.
const TFieldDefinition* Lookup(const TFieldLookup& field_by_number, uint16_t number) {
  return field_by_number ? field_by_number(number) : nullptr;
}

bool IsTextIndexField(const TFieldDefinition* f) {
  return f != nullptr && (f->DataType == dtString || (f->DataType == dtBlob && f->SubType == stMemo));
}

// Takes a third of the page after 13 bytes are set aside, capped at kMaxComputedKeySize. A
// 4,096-byte page gives 4083 / 3 = 1361, and a 16,384-byte page gives 5457, cut to 4106. A page
// size below 16 gives 0, so every computed key size is then refused.
uint32_t MaxKeySizeForPage(int32_t index_page_size) {
  const int32_t room = (index_page_size - 13) / 3;
  const uint32_t by_page = room > 0 ? static_cast<uint32_t>(room) : 0;
  return by_page < kMaxComputedKeySize ? by_page : kMaxComputedKeySize;
}

// Compares trimmed names without regard to case, skipping pos itself. The second bound keeps a
// damaged IndexCount from carrying the loop beyond position 30.
bool SecondaryNameTaken(const TIndexHeaderArea& area, size_t pos, const std::string& trimmed) {
  for (size_t other = 1; other <= area.Header.IndexCount && other <= kMaxSecondaryIndexes; ++other)
    if (other != pos && SameNameIgnoringCase(TrimText(area.Definitions[other].IndexName), trimmed))
      return true;
  return false;
}

// Shorter names come back unchanged. A 60-character name that has just been given a leading "_"
// loses its last character.
std::string CutIndexName(const std::string& name) { return name.substr(0, kMaxIndexNameLength); }

}  // namespace

// Raises at the first broken rule and changes nothing. The rules run in dependency order, so later
// ones can index arrays by values that earlier ones have already bounded.
void TIndexHeaderArea::CheckHeader(const TFieldLookup& field_by_number, int32_t index_page_size,
                                   const TErrorContext& context) const {
  auto fail_unless = [&](bool ok) {
    if (!ok) RaiseError(CORVANE_HEADERCORRUPT, context);
  };
  fail_unless(Header.NextEndingPage >= 1);
  fail_unless(IsValidPageNumber(Header.NextFreePage));
  // Must come before the loop, which uses IndexCount as a subscript; a damaged byte can hold up to
  // 255, while there are 32 definitions.
  fail_unless(Header.IndexCount <= kMaxSecondaryIndexes);
  for (size_t pos = 0; pos <= Header.IndexCount; ++pos) {
    const TIndexDefinition& d = Definitions[pos];
    if (pos == 0) {
      fail_unless(d.IndexName.empty() && d.KeyUnique && d.KeyFields[0] != 0);
    } else {
      fail_unless(!d.IndexName.empty() && IsIdentStartChar(d.IndexName[0]) &&
                  d.IndexName.size() <= kMaxIndexNameLength &&
                  !SecondaryNameTaken(*this, pos, TrimText(d.IndexName)));
    }
    fail_unless(d.KeyFieldCount >= 1 && d.KeyFieldCount <= kMaxKeyFields);
    bool ended = false;
    // Nonzero field numbers have to be contiguous from the start. With 3, 0, 5 the zero sets ended
    // and the 5 then fails.
    for (uint16_t number : d.KeyFields) {
      if (number == 0) {
        ended = true;
        continue;
      }
      fail_unless(!ended);
      if (number == kRecordIDFieldNum || number == kRecordHashFieldNum) continue;
      const TFieldDefinition* f = Lookup(field_by_number, number);
      fail_unless(f != nullptr && f->DataType != dtBlob);
    }
    // Computing on a unique copy leaves out the 4-byte RecordID tail, so the page limit is applied
    // to the key fields alone. The tail is added back when KeySize is compared: a field of key
    // size 10 gives 11, so KeySize must be 11 when unique and 15 when not. A missing field makes
    // the result 0, which fails as well.
    TIndexDefinition unique_form = d;
    unique_form.KeyUnique = true;
    const uint32_t computed = ComputeIndexKeySize(unique_form, field_by_number);
    fail_unless(computed >= 1 && computed <= MaxKeySizeForPage(index_page_size));
    fail_unless(d.KeySize == (d.KeyUnique ? computed : computed + 4));
    fail_unless(IsValidPageNumber(Header.RootPages[pos]) && IsValidPageNumber(Header.DataRootPages[pos]));
  }
  // The full-text index has a fixed key size, so nothing is computed from its fields. It may have
  // no fields at all, as in a new table.
  const TIndexDefinition& t = Definitions[kTextIndexPos];
  fail_unless(t.KeyFieldCount <= kMaxKeyFields && SameNameIgnoringCase(t.IndexName, kTextIndexName) &&
              t.KeySize == kTextIndexKeySize && t.KeyCompressionType == kcFull && t.NoKeyStatistics);
  for (size_t i = 0; i < t.KeyFieldCount && i < kMaxKeyFields; ++i)
    fail_unless(IsTextIndexField(Lookup(field_by_number, t.KeyFields[i])));
  fail_unless(IsValidPageNumber(Header.RootPages[kTextIndexPos]) &&
              IsValidPageNumber(Header.DataRootPages[kTextIndexPos]));
}

// Walks the same definitions as CheckHeader but goes on after a finding, so one run logs them all.
// With verify_only set, the definitions keep their names, fields and sizes and the log lines carry
// no ending about a fix.
bool TIndexHeaderArea::RepairHeader(const TFieldLookup& field_by_number, int32_t index_page_size,
                                    bool verify_only, const TLog& log) {
  bool valid = true;
  auto report = [&](const std::string& line, const char* fix_ending) {
    valid = false;
    if (log) log(verify_only ? line : line + fix_ending);
  };
  const char* fixed = ", error fixed";
  const char* field_removed = ", error fixed and field removed from index";
  if (!IsValidPageNumber(Header.NextFreePage)) report("Invalid free index page pointer", fixed);
  // Keeps the loop below, and the subscripts in examine, inside the 32 definitions.
  if (Header.IndexCount > kMaxSecondaryIndexes) Header.IndexCount = kMaxSecondaryIndexes;

  auto examine = [&](size_t pos) {
    TIndexDefinition& d = Definitions[pos];
    // Drops any mark read from the file, so that the deletions at the end act on this run's
    // findings alone.
    d.RemoveIndex = false;
    const bool text_index = pos == kTextIndexPos;
    if (pos >= 1 && !text_index) {
      const std::string trimmed_upper = UpperName(TrimText(d.IndexName));
      if (trimmed_upper.empty() || !IsIdentStartChar(trimmed_upper[0])) {
        report("Invalid index name for index " + d.IndexName, fixed);
        if (!verify_only) d.IndexName = CutIndexName("_" + d.IndexName);
      }
      if (d.IndexName.size() > kMaxIndexNameLength) {
        report("Invalid index name (too long) for index " + d.IndexName, fixed);
        if (!verify_only) d.IndexName = CutIndexName(d.IndexName);
      }
      // Definitions are edited in place, so a later position is compared with names already
      // repaired. If positions 1 and 2 are both "ByName", position 1 becomes "_ByName" and
      // position 2 then has no duplicate. In verify mode both are reported.
      if (SecondaryNameTaken(*this, pos, TrimText(d.IndexName))) {
        report("Duplicate index name for index " + d.IndexName, fixed);
        if (!verify_only) d.IndexName = CutIndexName("_" + d.IndexName);
      }
    } else if (pos == 0 && (!d.IndexName.empty() || !d.KeyUnique || d.KeyFields[0] == 0)) {
      report("Invalid primary index definition", fixed);
      if (!verify_only) {
        // Without a first key field there is nothing to keep, so the whole definition is replaced
        // by the automatic one on the RecordID. Otherwise the key fields stay and just the name
        // and uniqueness are corrected.
        if (d.KeyFields[0] == 0) d = AutoPrimaryIndexDefinition();
        d.IndexName.clear();
        d.KeyUnique = true;
      }
    }
    const std::string& x = d.IndexName;
    // The key-field list; in verify mode a bad entry is passed over instead.
    TKeyFields fields = d.KeyFields;
    size_t found = 0;
    uint32_t computed = 0;
    size_t i = 0;
    // Closes the gap by moving later entries down one place. Callers leave i where it is, because
    // the next entry to examine has moved into that position.
    auto remove_entry = [&](size_t at) {
      for (size_t k = at; k + 1 < kMaxKeyFields; ++k) fields[k] = fields[k + 1];
      fields[kMaxKeyFields - 1] = 0;
    };
    while (i < kMaxKeyFields) {
      const uint16_t number = fields[i];
      if (number == 0) {
        bool more = false;
        // A zero ends the list if nothing but zeros follows. In 3, 0, 7 the zero is a hole: repair
        // removes it, giving 3, 7 and a count of 2.
        for (size_t k = i + 1; k < kMaxKeyFields; ++k) more = more || fields[k] != 0;
        if (!more) break;
        report("Invalid field number 0 in index " + x, field_removed);
        if (verify_only) { ++i; continue; }
        remove_entry(i);
        continue;
      }
      const bool pseudo = number == kRecordIDFieldNum || number == kRecordHashFieldNum;
      // The two pseudo fields get definitions of their own, so the key size below is summed the
      // same way for them as for table fields.
      static const TFieldDefinition kRecordID = RecordIDFieldDefinition();
      static const TFieldDefinition kRecordHash = RecordHashFieldDefinition();
      const TFieldDefinition* f = number == kRecordIDFieldNum     ? &kRecordID
                                  : number == kRecordHashFieldNum ? &kRecordHash
                                                                  : Lookup(field_by_number, number);
      if (!pseudo && f == nullptr) {
        report("Invalid field number " + std::to_string(number) + " in index " + x, field_removed);
        if (verify_only) { ++i; continue; }
        remove_entry(i);
        continue;
      }
      if (text_index && !IsTextIndexField(f)) {
        const std::string type = DataTypeToSQLText(f->DataType, f->SubType, f->DataSize, f->DataDecimals);
        report("Invalid field type " + type + " in index " + x, field_removed);
        if (verify_only) { ++i; continue; }
        remove_entry(i);
        continue;
      }
      // Counts accepted entries only. In verify mode a bad entry that was passed over can
      // therefore also show up as a wrong key size or field count.
      computed += FieldKeySize(*f) + 1u;
      ++found;
      ++i;
    }
    if (!verify_only) d.KeyFields = fields;
    if (!text_index) {
      if (computed == 0 || computed > MaxKeySizeForPage(index_page_size)) {
        report("Invalid key size of " + std::to_string(computed) + " for index " + x,
               ", error fixed and index removed");
        // Just marks the index. Deleting it here would change the definitions while the loop over
        // positions is still running.
        if (!verify_only) d.RemoveIndex = true;
      } else {
        const uint32_t expected = d.KeyUnique ? computed : computed + 4;
        if (d.KeySize != expected) {
          report("Invalid key size of " + std::to_string(d.KeySize) + " for index " + x, fixed);
          if (!verify_only) d.KeySize = static_cast<uint16_t>(expected);
        }
      }
    }
    if (d.KeyFieldCount != found) {
      report("Invalid key field count of " + std::to_string(d.KeyFieldCount) + " for index " + x, fixed);
      if (!verify_only) d.KeyFieldCount = static_cast<uint8_t>(found);
    }
    if (!IsValidPageNumber(Header.RootPages[pos])) report("Invalid root page pointer for index " + x, fixed);
    if (!IsValidPageNumber(Header.DataRootPages[pos]))
      report("Invalid data root page pointer for index " + x, fixed);
    if (text_index && !(SameNameIgnoringCase(d.IndexName, kTextIndexName) &&
                        d.KeySize == kTextIndexKeySize && d.KeyCompressionType == kcFull && d.NoKeyStatistics)) {
      report("Invalid index definition for index " + x, fixed);
      if (!verify_only) {
        d.IndexName = kTextIndexName;
        d.KeySize = kTextIndexKeySize;
        d.KeyCompressionType = kcFull;
        d.NoKeyStatistics = true;
      }
    }
  };
  for (size_t pos = 0; pos <= Header.IndexCount; ++pos) examine(pos);
  examine(kTextIndexPos);

  if (!verify_only) {
    // Runs downward so that a deletion which moves higher positions leaves those still to be
    // visited in place. The counter is a signed int because the loop ends at -1.
    for (int pos = Header.IndexCount; pos >= 0; --pos)
      if (Definitions[pos].RemoveIndex) DeleteIndex(static_cast<uint8_t>(pos), true);
    // Done on every repair run, even one without findings, so the header and definitions are
    // marked for writing either way.
    Header.VersionNum = kCurrentVersionNum;
    Header.IsDirty = true;
    DefinitionsDirty = true;
  }
  // False means something was found, including when it has been repaired.
  return valid;
}

}  // namespace corvane
