// Small routines on 8-bit texts, file paths and names, 256-member character
// sets, raw memory buffers and the scrambling of older file formats.
//
// Paths: the path delimiter is "/"; a "\" coming from stored data or SQL is
// read as a delimiter too, so every routine here accepts both and writes "/".
// Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

class TStringList;

// Strings.
std::string PadLeftChars(const std::string& Text, size_t Length, char Char);
std::string PadRightChars(const std::string& Text, size_t Length, char Char);
std::string RepeatText(const std::string& Text, int Count);          // "" for Count <= 0
std::string CopyLeftText(const std::string& Text, int Count);
std::string CopyLastText(const std::string& Text, int Count);
std::string CopyMidText(const std::string& Text, int From, int Count);  // From is 1-based
size_t PosOf(const std::string& Sub, const std::string& Text);        // 1-based, 0 when absent
size_t LastPosOf(const std::string& Sub, const std::string& Text);
// In place on a NUL-terminated buffer.
void TrimLeadingChar(char* Buffer, char Char);
void TrimTrailingChar(char* Buffer, char Char);
void TrimCharBothEnds(char* Buffer, char Char);
std::string CopyLeftChars(const std::string& Source, int Count);
std::string CopyLastChars(const std::string& Source, int Count);       // "" when Source is shorter
std::string RepeatChars(const std::string& Source, int Count);         // at least once
size_t PosOfChars(const std::string& Sub, const std::string& Text);
size_t CountOccurrences(const std::string& Sub, const std::string& Text);
size_t ReplacedLength(const std::string& Old, const std::string& New, const std::string& Text);
std::string ReplaceAllChars(const std::string& Old, const std::string& New, const std::string& Source);
std::string RemoveLineBreaks(const std::string& Text);
// The part before the first Delimiter; Text keeps the part after it (all of
// Text, and an empty rest, when there is none).
std::string SplitFirstToken(std::string& Text, const std::string& Delimiter);
void SplitToStrings(std::string Text, const std::string& Delimiter, TStringList& List);
std::string TrimText(const std::string& Text);  // without leading and trailing chars <= ' '

// A set of 8-bit characters, member n at bit n.
using TCharSet = std::bitset<256>;
std::string CharSetToText(const TCharSet& Set);  // members 1 to 255 in byte order
TCharSet TextToCharSet(const std::string& Text);

// Dest gets Source's capacity, count and items.
void CopyPointerList(const std::vector<void*>& Source, std::vector<void*>& Dest);

// Paths and names.
inline constexpr const char* PathDelimiter = "/";
inline constexpr const char* AltPathDelimiter = "\\";
inline constexpr const char* DriveDelimiter = ":";
inline constexpr const char* ExtensionSeparator = ".";
bool IsPathDelimiter(char C);
std::string ForwardToBackslashes(const std::string& Path);  // every "\" becomes "/"
std::string StripFileExt(const std::string& Name, const std::string& Ext = "");
std::string ForceFileExt(const std::string& Name, const std::string& Ext, const std::string& NewExt);
std::string AddTrailingBackslash(const std::string& Path);
std::string DropTrailingBackslash(const std::string& Name);
std::string DropLeadingBackslash(const std::string& Name);
std::string DropTrailingBackslashes(const std::string& Name);
std::string DropLeadingBackslashes(const std::string& Name);
std::string DropOuterBackslashes(const std::string& Name);
bool IsPathName(const std::string& Name);
bool IsMemoryDatabaseName(const std::string& Name);
std::string ExtractFileNameNoExt(const std::string& Path, const std::string& Ext = "");

// Memory. Size above 0: growing reallocates (allocates when CurrentSize is
// 0) and zero-fills the new bytes; shrinking reallocates only when
// AllowShrink. Size 0 or below frees. Throws std::bad_alloc on failure.
void ResizeBuffer(int64_t Size, void*& Buffer, int64_t& CurrentSize, bool AllowShrink);
void FreeMemAndNil(void*& Buffer);

// byte i := byte i XOR (Seed - i) XOR (Key + i), in 8-bit arithmetic; its
// own inverse.
void ScrambleBytes(uint8_t* Buffer, size_t Length, uint8_t Key, uint8_t Seed);

// A new random GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string NewGUIDText();

}  // namespace corvane
