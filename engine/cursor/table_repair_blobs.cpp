// The BLOB checks of a verification or repair: each BLOB field's slot and
// the chain of blocks it names. Blocks are read without the BLOB file's
// header checks, because this walk judges (and in repair mode fixes) those
// very fields; every number is checked against the file before use, and a
// bitmap of the blocks seen ends every walk that comes back to a block.
#include <algorithm>

#include "engine/cursor/data_cursor.h"
#include "engine/cursor/table_repair.h"
#include "engine/storage/blob_file.h"
#include "engine/storage/block.h"
#include "engine/storage/data_table.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/record_image.h"

namespace corvane {

namespace {

// Slot layout of a BLOB field: flag byte, first block, signature.
int32_t SlotBlock(const TFieldDefinition& Field, const uint8_t* Data) { return GetLEInt32(Data + Field.Offset + 1); }
int32_t SlotSignature(const TFieldDefinition& Field, const uint8_t* Data) {
  return GetLEInt32(Data + Field.Offset + 5);
}

// Gives a held block back on every path.
class TRepairBlockHold {
 public:
  explicit TRepairBlockHold(TBlobFile& File) : FFile(File) {}
  ~TRepairBlockHold() { Reset(nullptr); }
  TRepairBlockHold(const TRepairBlockHold&) = delete;
  TRepairBlockHold& operator=(const TRepairBlockHold&) = delete;
  void Reset(TBlock* Block) {
    if (FBlock != nullptr) FFile.PutBuffer(FBlock);
    FBlock = Block;
  }
  TBlock* operator->() const { return FBlock; }
  TBlock* Get() const { return FBlock; }

 private:
  TBlobFile& FFile;
  TBlock* FBlock = nullptr;
};

}  // namespace

TBlock* TTableRepair::HoldBlock(int32_t BlockNumber) {
  TBlobFile& file = Table().BlobFile();
  TBuffer* buffer = nullptr;
  if (!file.GetBuffer(&FCursor, 0, BlockNumber, false, rdNone, buffer) &&
      !file.GetBuffer(nullptr, 0, BlockNumber, false, rdNone, buffer))
    RaiseError(CORVANE_MEMOCORRUPT, FCursor.ErrorContext());
  return static_cast<TBlock*>(buffer);
}

void TTableRepair::CheckBlobFields(uint32_t Number, uint8_t* Data, bool& Changed) {
  if (!Table().HasBlobFile()) return;
  const int32_t id = GetRecordID(Data);
  for (uint16_t pos = 1; pos <= FCursor.PhysicalFieldCount(); ++pos) {
    const TFieldDefinition& field = *FCursor.GetPhysicalFieldDefinitionByPos(pos);
    if (field.DataType != dtBlob) continue;
    const int32_t stored = SlotBlock(field, Data);
    const bool null = FieldIsNull(Data, field);
    int32_t first = stored;
    bool bad_offset = false;
    if (first != 0) {
      if (first < 0 || first > FBlocksInUse) {
        bad_offset = true;
        first = 0;
      } else if (!CheckBlobChain(first, id, Number, SlotSignature(field, Data))) {
        FValid = false;
      }
    } else if (!null) {
      bad_offset = true;
    }
    if (bad_offset) {
      const std::string start = "Invalid BLOB offset into BLOB file for physical record # " + std::to_string(Number);
      if (Repairing())
        Log(start + "(logical record ID of " + std::to_string(id) + "), " + "error fixed");
      else
        Log(start + " (logical record ID of " + std::to_string(id) + ")");
      FValid = false;
    }
    if (!Repairing()) continue;
    if (first != stored) {
      PutLEInt32(Data + field.Offset + 1, first);
      Changed = true;
    }
    if (first == 0 && !null) {
      SetFieldNull(Data, field, true);
      Changed = true;
    }
  }
}

bool TTableRepair::CheckBlobChain(int32_t& First, int32_t RecordID, uint32_t Number, int32_t Signature) {
  if (First == 0) return true;
  const std::string tail = std::to_string(Number) + " (logical record ID of " + std::to_string(RecordID) +
                           (Repairing() ? "), error fixed" : ")");
  const auto report = [&](const char* start) { Log(std::string(start) + tail); };
  TBlobFile& file = Table().BlobFile();
  const int32_t area = file.BufferDataSize();

  TRepairBlockHold first(file);
  first.Reset(HoldBlock(First));
  const bool adopted = first->Signature() != Signature;
  if (adopted && !FOptions.FixBlobSignatures) {
    report("Invalid BLOB offset in BLOB file for physical record # ");
    if (Repairing()) First = 0;
    return false;
  }
  // A block of a chain met earlier stays as that chain has it.
  if (FBlockOffsetBitmap.BitSet(uint32_t(First))) {
    report("Invalid BLOB offset in BLOB file for physical record # ");
    if (Repairing()) First = 0;
    return false;
  }
  if (Repairing()) {
    // An adopted chain takes the slot's signature; a verify walk only goes
    // on as if it had.
    if (adopted) first->SetSignature(Signature);
    first->SetPrevNumber(0);
  }
  FBlockOffsetBitmap.SetBit(uint32_t(First));
  const int64_t total = first->TotalLength();
  int64_t sum = 0;
  bool result = true;

  TRepairBlockHold next_hold(file);
  TBlock* current = first.Get();
  if (total > 0) {
    for (;;) {
      if (sum < total) {
        const int64_t expected = std::min<int64_t>(area, total - sum);
        if (current->Length() != expected) {
          report("Invalid block size in BLOB file for physical record # ");
          if (Repairing()) current->SetLength(uint16_t(expected));
          result = false;
        }
      }
      const int32_t next = current->NextNumber();
      if (next == 0) break;
      if (next < 0 || next > FBlocksInUse) {
        report("Invalid intra-block pointer in BLOB file for physical record # ");
        if (Repairing()) current->SetNextNumber(0);
        result = false;
        break;
      }
      if (FBlockOffsetBitmap.BitSet(uint32_t(next)) || next == current->Number()) {
        report("Recursive intra-block pointer in BLOB file for physical record # ");
        if (Repairing()) current->SetNextNumber(0);
        result = false;
        break;
      }
      FBlockOffsetBitmap.SetBit(uint32_t(next));
      TBlock* following = HoldBlock(next);
      if (sum < total) sum += current->Length();
      if (Repairing()) following->SetPrevNumber(current->Number());
      // The first block stays held for its total length; the others are
      // given back as the walk leaves them.
      next_hold.Reset(following);
      current = following;
    }
  }
  if (sum < total) sum += current->Length();
  if (sum != total) {
    report("BLOB size mismatch in BLOB file for physical record # ");
    if (Repairing()) first->SetTotalLength(int32_t(std::min<int64_t>(sum, INT32_MAX)));
    result = false;
  }
  return result;
}

}  // namespace corvane
