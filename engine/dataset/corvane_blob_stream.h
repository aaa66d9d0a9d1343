// TCorvaneBlobStream: the stream a Corvane dataset hands out for a BLOB
// field of its active record. It reads and writes the BLOB through the
// engine cursor's BLOB operations on the record image, so that what it
// writes is part of the record being edited: posted with it or dropped by
// Cancel. Positions and sizes are the engine's bytes (a memo's Windows-1252
// text).
//
// A stream opened for writing keeps the BLOB open in the engine after it
// goes, so a second stream in the same edit shares it; a stream that only
// read releases it.
//
// Threads: a stream belongs to its dataset's thread.
#pragma once

#include <cstdint>

#include "engine/dataset/field.h"
#include "engine/dataset/stream.h"

namespace corvane {

class TCorvaneBaseDataSet;

inline constexpr const char* SCorvaneNotEditing = "Dataset is not in edit or insert mode";
inline constexpr const char* SNegativeBlobPosition = "Invalid BLOB stream position %s";

class TCorvaneBlobStream : public TStream {
 public:
  // Raises EInvalidCast when Field's dataset is not a Corvane dataset;
  // "Field '<name>' cannot be modified" for a write stream on a read-only
  // field and "Dataset is not in edit or insert mode" for one outside
  // editing (a dataset that allows it just reads). Without an active
  // record the stream stays closed: reads give nothing, writes do nothing.
  TCorvaneBlobStream(TBlobField* Field, TBlobStreamMode Mode);
  // A stream that wrote marks the field modified and sends its change to
  // the dataset (an error there goes to the dataset's exception handling).
  ~TCorvaneBlobStream() override;

  size_t Read(void* Buffer, size_t Count) override;
  size_t Write(const void* Buffer, size_t Count) override;
  // A position before the start raises EDatabaseError and keeps the
  // position.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override;
  void SetSize(int64_t NewSize) override;
  // Cuts the BLOB at the position.
  void Truncate();
  bool AnnouncesChanges() const override { return true; }
  bool Opened() const { return FOpened; }
  bool Modified() const { return FModified; }

 private:
  bool KeepsEngineBlob() const;
  TBlobField* FField;
  TCorvaneBaseDataSet* FDataSet;
  uint8_t* FBuffer = nullptr;
  uint16_t FFieldNo = 0;
  bool FOpened = false;
  bool FModified = false;
  int64_t FPosition = 0;
};

}  // namespace corvane
