// A reader/writer spin lock on one lock word (see read_write_lock.h): many
// readers or one writer, no queue and no fairness, no operating-system wait
// object. A waiter spins, sleeping wait_time milliseconds after each failed
// try from the third on, without a limit on the tries. The engine guards its
// registries of open files with it. Safe from any thread; not re-entrant.
#pragma once

#include <cstdint>

#include "engine/storage/read_write_lock.h"

namespace corvane {

class TReadWriteSection {
 public:
  TReadWriteSection() = default;
  TReadWriteSection(const TReadWriteSection&) = delete;
  TReadWriteSection& operator=(const TReadWriteSection&) = delete;

  void BeginRead(uint32_t wait_time);
  // REQUIRES: paired with one BeginRead of this thread.
  void EndRead();
  void BeginWrite(uint32_t wait_time);
  // REQUIRES: paired with the BeginWrite of this thread.
  void EndWrite();

  // 0 free, n > 0 readers, -1 a writer (a snapshot).
  int32_t Value() const { return FValue.load(); }

 private:
  TLockWord FValue{0};
};

class TReadSectionGuard {
 public:
  TReadSectionGuard(TReadWriteSection& section, uint32_t wait_time) : FSection(section) {
    FSection.BeginRead(wait_time);
  }
  ~TReadSectionGuard() { FSection.EndRead(); }
  TReadSectionGuard(const TReadSectionGuard&) = delete;
  TReadSectionGuard& operator=(const TReadSectionGuard&) = delete;

 private:
  TReadWriteSection& FSection;
};

class TWriteSectionGuard {
 public:
  TWriteSectionGuard(TReadWriteSection& section, uint32_t wait_time) : FSection(section) {
    FSection.BeginWrite(wait_time);
  }
  ~TWriteSectionGuard() { FSection.EndWrite(); }
  TWriteSectionGuard(const TWriteSectionGuard&) = delete;
  TWriteSectionGuard& operator=(const TWriteSectionGuard&) = delete;

 private:
  TReadWriteSection& FSection;
};

}  // namespace corvane
