// Bookmarks of a data cursor: the current key image in index order, the
// 4-byte record number in physical order.
#include <cstring>
#include <vector>

#include "engine/cursor/btree_cursor.h"
#include "engine/cursor/data_cursor.h"
#include "engine/storage/data_table.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/memory_errors.h"

namespace corvane {

// A remote cursor's size is the length of the bookmark it currently holds; a local one needs 4
// bytes in physical order and FKeySize in index order. Callers size their buffers by this, so a
// bookmark is only usable under the order it was taken in.
uint16_t TDataCursor::BookmarkSize() const {
  if (FRemote) return uint16_t(FRemote->Info().Bookmark.size());
  return IsPhysicalNavigation() ? 4 : FKeySize;
}

void TDataCursor::ClearBookmark(uint8_t* BookmarkBuffer) const { std::memset(BookmarkBuffer, 0, BookmarkSize()); }

void TDataCursor::GetBookmark(uint8_t* BookmarkBuffer) const {
  if (FRemote) {
    const std::string& bookmark = FRemote->Info().Bookmark;
    std::memcpy(BookmarkBuffer, bookmark.data(), bookmark.size());
    return;
  }
  if (IsPhysicalNavigation() || !FTreeCursor) {
    if (IsPhysicalNavigation()) {
      PutLE32(BookmarkBuffer, FCurRecordNumber);
      return;
    }
    ClearBookmark(BookmarkBuffer);
    return;
  }
  // A tree cursor without a position has no key to copy, so the buffer is zeroed rather than left
  // with old bytes.
  if (!FTreeCursor->HasPosition()) {
    ClearBookmark(BookmarkBuffer);
    return;
  }
  std::memcpy(BookmarkBuffer, FTreeCursor->GetCurrentKey(), FKeySize);
}

int TDataCursor::CompareBookmarks(const uint8_t* FirstBuffer, const uint8_t* SecondBuffer) const {
  if (!IsPhysicalNavigation()) return CompareKeys(FirstBuffer, SecondBuffer, FKeySize);
  // Record numbers compare as unsigned values, not byte by byte: stored low byte first, 256 would
  // otherwise sort before 1.
  const uint32_t first = GetLE32(FirstBuffer), second = GetLE32(SecondBuffer);
  return first > second ? 1 : first < second ? -1 : 0;
}

bool TDataCursor::SetToBookmark(const uint8_t* BookmarkBuffer, bool NearSet, bool SuppressChangeDetection) try {
  if (FRemote) {
    const bool found = FRemote->SetToBookmark(
        std::string(reinterpret_cast<const char*>(BookmarkBuffer), BookmarkSize()), NearSet);
    TakeRemotePosition();
    return found;
  }
  TReleaseGuard unlock([this] { ReadUnlockTable(); });
  if (!SuppressChangeDetection) CheckTableChanges();
  // Copied before the cursor moves, so the exact match at the end compares against the bookmark as
  // it was passed in.
  const std::vector<uint8_t> wanted(BookmarkBuffer, BookmarkBuffer + BookmarkSize());
  if (IsPhysicalNavigation()) {
    const int64_t used = Table().PhysicalRecordsUsed();
    // The number is clamped to 1..used: with 10 records used, 25 becomes 10 and a negative value
    // becomes 1. With none used it ends at 0, which sets both BOF and EOF.
    int64_t number = int32_t(GetLE32(BookmarkBuffer));
    if (number < 1) number = 1;
    if (number > used) number = used;
    FBOF = FEOF = false;
    FSequenceNumber = 0;
    FCurRecordNumber = uint32_t(number);
    if (number == 0) FBOF = FEOF = true;
    else if (!PhysicalVisible(FCurRecordNumber)) {
      // The record is not visible, so the next visible one is taken. When there is none, the prior
      // one is used with FEOF set, which also makes an exact request return false.
      const uint32_t next = PhysicalNext(FCurRecordNumber);
      if (next != 0) {
        FCurRecordNumber = next;
      } else {
        FCurRecordNumber = PhysicalPrior(FCurRecordNumber);
        FEOF = true;
        if (FCurRecordNumber == 0) FBOF = true;
      }
    }
  } else if (FTreeCursor) {
    FTreeCursor->SeekKey(BookmarkBuffer, true, NearSet);
    SyncFromTree();
  }
  RefreshCurrentRecord(rdForward);
  VerifyCurrentRecord(rdForward);
  unlock.Release();
  // A near request succeeds wherever the cursor landed, even in an empty table.
  if (NearSet) return true;
  if (FBOF || FEOF) return false;
  std::vector<uint8_t> now(BookmarkSize());
  GetBookmark(now.data());
  return CompareBookmarks(now.data(), wanted.data()) == 0;
} CORVANE_MEMORY_ERRORS

void TDataCursor::VerifyBookmarkPosition(const uint8_t* BookmarkBuffer, bool WasBOF, bool WasEOF) {
  // The flags are restored first and survive when the position still matches; otherwise
  // SetToBookmark repositions nearby and works out its own.
  FBOF = WasBOF;
  FEOF = WasEOF;
  std::vector<uint8_t> now(BookmarkSize());
  GetBookmark(now.data());
  if (std::memcmp(now.data(), BookmarkBuffer, now.size()) != 0) SetToBookmark(BookmarkBuffer, true);
}

}  // namespace corvane
