// System queries of the platform layer: folders, names, identifiers,
// version, the millisecond tick counter, sleeping and locale-id arithmetic.
//
// Plain functions that keep no state; safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// The current directory, at most 260 characters.
std::string GetCurrentDirText();
// The temporary directory with a trailing "/", at most 260 characters.
std::string GetTempPathText();
// The computer's name, at most 15 characters.
std::string GetComputerNameText();

uint32_t CurrentProcessID();
uint32_t CurrentThreadID();

// Kernel major and minor version as one number: 6.1 for 6.1, 4 for 4.0.
double OSVersionNumber();
// 2 on this platform: never the value 1 of the old 16/32-bit family.
uint32_t OSPlatformID();

// Milliseconds since system start, 32 bits, wrapping.
uint32_t GetTicks();
// stop - start in 32-bit arithmetic: correct across one wrap.
constexpr uint32_t TicksBetween(uint32_t start, uint32_t stop) { return stop - start; }

// Sleeps the calling thread; 0 only yields.
void SleepMs(uint32_t milliseconds);

// Locale ids: sort id in the high 16 bits, language id in the low 16; a
// language id holds the sublanguage from bit 10 and the primary language below.
constexpr uint32_t MakeLocaleID(uint16_t lang_id, uint16_t sort_id) {
  return uint32_t(sort_id) * 65536u + lang_id;
}
constexpr uint16_t MakeLangID(uint32_t primary, uint32_t sub) {
  return uint16_t((sub & 255u) * 1024u + (primary & 255u));
}
constexpr uint32_t PrimaryLangID(uint32_t id) { return id & 1023u; }
constexpr uint32_t SubLangID(uint32_t id) { return (id / 1024u) & 63u; }

// True when the locale id names a locale whose data is installed.
bool IsInstalledLocale(uint32_t id);

}  // namespace corvane
