// TCursorStream: the cursor's side of the table stream image. Saving walks
// the records the cursor shows (modes 0 and 1) or every changed slot of the
// table in physical order (mode 2) and hands them to TStreamImageWriter;
// loading feeds TStreamImageReader's record operations to the cursor's
// append, modify and delete. The format itself is stream_image_reader.h and
// stream_image_writer.h.
//
// Mode 2 switches the cursor to physical order without its range for the
// duration and puts index, range and filters back on every path; a save
// leaves the cursor on the record it was on.
//
// Threads: the cursor's thread.
#pragma once

#include <cstdint>
#include <vector>

namespace corvane {

class TDataCursor;

class TCursorStream {
 public:
  // Progress false: no DoProgress reports (the fill of a cache).
  // REQUIRES (both): Cursor is open.
  static void Save(TDataCursor& Cursor, std::vector<uint8_t>& Dest, uint8_t Mode, bool Progress);
  static void Load(TDataCursor& Cursor, const uint8_t* Source, uint32_t Size, uint8_t Mode, bool Progress);

  // Physical order without range while held; the index, the range and the
  // filters come back when it ends (also by an exception).
  class TPhysicalOrderHold {
   public:
    explicit TPhysicalOrderHold(TDataCursor& Cursor);
    ~TPhysicalOrderHold();
    TPhysicalOrderHold(const TPhysicalOrderHold&) = delete;
    TPhysicalOrderHold& operator=(const TPhysicalOrderHold&) = delete;

   private:
    TDataCursor& FCursor;
    uint8_t FIndexPos;
    bool FRangeInEffect;
  };
};

}  // namespace corvane
