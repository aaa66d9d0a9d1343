// A re-entrant critical section and its scoped guard.
//
// The engine guards its settings, last-error record and session list with
// these; the thread that holds a section may enter it again and must leave
// it as often as it entered. Any thread may use a section.
#pragma once

#include <mutex>

namespace corvane {

class TCriticalSection {
 public:
  TCriticalSection() = default;
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;

  void Enter() { FMutex.lock(); }
  // REQUIRES: the calling thread holds the section.
  void Leave() { FMutex.unlock(); }

 private:
  std::recursive_mutex FMutex;
};

// Enters on construction, leaves on destruction, so an exception releases it.
class TSectionGuard {
 public:
  explicit TSectionGuard(TCriticalSection& section) : FSection(section) { FSection.Enter(); }
  ~TSectionGuard() { FSection.Leave(); }
  TSectionGuard(const TSectionGuard&) = delete;
  TSectionGuard& operator=(const TSectionGuard&) = delete;

 private:
  TCriticalSection& FSection;
};

// A new section on the heap, ready to enter; free it with FreeCriticalSection.
inline TCriticalSection* NewCriticalSection() { return new TCriticalSection; }
inline void EnterSection(TCriticalSection& section) { section.Enter(); }
inline void LeaveSection(TCriticalSection& section) { section.Leave(); }
// Frees the section and clears the reference; nothing for nullptr.
// REQUIRES: no thread holds the section.
inline void FreeCriticalSection(TCriticalSection*& section) {
  delete section;
  section = nullptr;
}

}  // namespace corvane
