/*
 * Forwards each call to the lock-word routines on FValue, dropping the result that tells whether
 * an unlock found it held.
 */
#include "engine/storage/read_write_section.h"

namespace corvane {

void TReadWriteSection::BeginRead(uint32_t wait_time) { ReadLockCounter(FValue, wait_time); }

void TReadWriteSection::EndRead() { ReadUnlockCounter(FValue); }

void TReadWriteSection::BeginWrite(uint32_t wait_time) { WriteLockCounter(FValue, wait_time); }

void TReadWriteSection::EndWrite() { WriteUnlockCounter(FValue); }

}  // namespace corvane
