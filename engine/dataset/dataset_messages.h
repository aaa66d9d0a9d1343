// The dataset layer's own error texts, and the routines that raise them as
// EDatabaseError. Texts are UTF-8; "%s" is filled with one argument.
//
// Pure functions; safe from any thread.
#pragma once

#include <string>

#include "engine/storage/engine_error.h"

namespace corvane {

inline constexpr const char* SDuplicateName = "A component named %s already exists";
inline constexpr const char* SInvalidFieldSize = "Invalid field size";
inline constexpr const char* SFOpenError = "Cannot open file \"%s\"";
inline constexpr const char* SFCreateError = "Cannot create file \"%s\"";

inline constexpr const char* SSessionActive = "Cannot perform this operation on an active session";
inline constexpr const char* SSessionInactive = "Cannot perform this operation on an inactive session";
inline constexpr const char* SAutoSessionActive =
    "Cannot perform this operation on the active auto-session";
inline constexpr const char* SSessionNameMissing = "Session name is missing";
inline constexpr const char* SDuplicateSessionName = "Session name '%s' already exists";
inline constexpr const char* SInvalidSessionName = "Session name '%s' is not valid";
inline constexpr const char* SAutoSessionExclusive =
    "The active auto-session can be the only active session";
inline constexpr const char* SAutoSessionExists = "This auto-session already exists";

class TComponent;

[[noreturn]] void DatabaseError(const std::string& message);
// Message prefixed with "<name>: " when Component is given and named.
std::string ComponentMessage(const TComponent* Component, const std::string& message);
// Message with its "%s" replaced by Arg.
[[noreturn]] void DatabaseErrorFmt(const char* message, const std::string& arg);
std::string FormatMessage(const char* message, const std::string& arg);

// Equal without regard to case, as the engine's locale 0 compares
// Windows-1252 text (accented letters included).
bool SameText(const std::string& a, const std::string& b);

}  // namespace corvane
