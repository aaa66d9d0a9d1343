// Helpers shared by the file routines; not for use outside them.
#pragma once

#include <string>

namespace corvane::os_file_internal {

// Notes error as this thread's last OS error and the pending engine OS error.
void NoteFailure(int error);

// Takes the whole-file share lock without waiting; notes the failure.
bool TakeShareLock(int fd, bool exclusive);

// Wildcard match of name against pattern ("*", "?"), ASCII case ignored.
bool MatchesMask(const std::string& name, const std::string& pattern);

}  // namespace corvane::os_file_internal
