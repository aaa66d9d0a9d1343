/*
 * Implements helpers for 8-bit strings, path names, character sets and raw buffers. The text
 * routines return new strings, apart from the in-place trimmers and SplitFirstToken, which
 * consumes its argument. The path routines share two private helpers, one that strips delimiters
 * and one that finds the extension's dot, and both treat "/" and "\" alike. The buffer routines
 * work on a pointer and size that the caller owns, and these two must be kept together between
 * calls.
 */
#include "engine/storage/text_utils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "engine/storage/literal_parts.h"
#include "engine/storage/string_list.h"

namespace corvane {
namespace {

// Negative counts become 0, because a direct cast to size_t would turn -1 into a huge length and
// return the whole text.
size_t Clamp(int count) { return count < 0 ? 0 : size_t(count); }

// Trims blanks first, then moves b and e inward over delimiters. Without all, the tests on b == 0
// and e == s.size() let each loop run once: "//a" gives "/a", or "a" with all. The b < e checks
// keep a text made only of delimiters from crossing over; it yields "".
std::string DropDelimiters(const std::string& name, bool leading, bool trailing, bool all) {
  std::string s = TrimText(name);
  size_t b = 0, e = s.size();
  if (leading)
    while (b < e && IsPathDelimiter(s[b]) && (all || b == 0)) ++b;
  if (trailing)
    while (e > b && IsPathDelimiter(s[e - 1]) && (all || e == s.size())) --e;
  return s.substr(b, e - b);
}

// Position of the extension's dot, or npos: the last "." after the last delimiter.
size_t ExtensionDot(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return dot;
  // A delimiter after the dot means the dot belongs to a directory: "a.b/c" has no extension.
  for (size_t i = dot + 1; i < name.size(); ++i)
    if (IsPathDelimiter(name[i])) return std::string::npos;
  return dot;
}

}  // namespace

std::string PadLeftChars(const std::string& Text, size_t Length, char Char) {
  return Text.size() >= Length ? Text : std::string(Length - Text.size(), Char) + Text;
}

std::string PadRightChars(const std::string& Text, size_t Length, char Char) {
  return Text.size() >= Length ? Text : Text + std::string(Length - Text.size(), Char);
}

std::string RepeatText(const std::string& Text, int Count) {
  std::string out;
  for (int i = 0; i < Count; ++i) out += Text;
  return out;
}

std::string CopyLeftText(const std::string& Text, int Count) { return Text.substr(0, Clamp(Count)); }

// A Count above the length returns the whole text here, whereas CopyLastChars returns "" in that
// case.
std::string CopyLastText(const std::string& Text, int Count) {
  size_t n = Clamp(Count);
  return n >= Text.size() ? Text : Text.substr(Text.size() - n);
}

std::string CopyMidText(const std::string& Text, int From, int Count) {
  // Positions below 1 are read as 1, so From 0 and From 1 give the same result, and Count is not
  // shortened for it.
  size_t start = From < 1 ? 0 : size_t(From) - 1;
  return start >= Text.size() ? "" : Text.substr(start, Clamp(Count));
}

size_t PosOf(const std::string& Sub, const std::string& Text) {
  if (Sub.empty()) return 0;
  size_t at = Text.find(Sub);
  return at == std::string::npos ? 0 : at + 1;
}

size_t LastPosOf(const std::string& Sub, const std::string& Text) {
  if (Sub.empty()) return 0;
  size_t at = Text.rfind(Sub);
  return at == std::string::npos ? 0 : at + 1;
}

void TrimLeadingChar(char* Buffer, char Char) {
  // The test for '\0' stops the scan from running past the terminator when Char itself is NUL.
  size_t n = 0;
  while (Buffer[n] == Char && Char != '\0') ++n;
  // The ranges overlap, hence memmove; the extra byte carries the terminator along.
  if (n) std::memmove(Buffer, Buffer + n, std::strlen(Buffer + n) + 1);
}

void TrimTrailingChar(char* Buffer, char Char) {
  size_t len = std::strlen(Buffer);
  while (len > 0 && Buffer[len - 1] == Char) Buffer[--len] = '\0';
}

void TrimCharBothEnds(char* Buffer, char Char) {
  // Trailing first: a buffer holding nothing but Char is already empty when the leading pass runs,
  // and otherwise there is less to move.
  TrimTrailingChar(Buffer, Char);
  TrimLeadingChar(Buffer, Char);
}

std::string CopyLeftChars(const std::string& Source, int Count) { return CopyLeftText(Source, Count); }

std::string CopyLastChars(const std::string& Source, int Count) {
  size_t n = Clamp(Count);
  return n > Source.size() ? "" : Source.substr(Source.size() - n);
}

std::string RepeatChars(const std::string& Source, int Count) { return RepeatText(Source, Count < 1 ? 1 : Count); }

size_t PosOfChars(const std::string& Sub, const std::string& Text) { return PosOf(Sub, Text); }

size_t CountOccurrences(const std::string& Sub, const std::string& Text) {
  if (Sub.empty()) return 0;
  size_t n = 0;
  // Matches don't overlap, as the search resumes behind each one: "aa" occurs once in "aaa".
  for (size_t at = Text.find(Sub); at != std::string::npos; at = Text.find(Sub, at + Sub.size())) ++n;
  return n;
}

size_t ReplacedLength(const std::string& Old, const std::string& New, const std::string& Text) {
  size_t n = CountOccurrences(Old, Text);
  // The subtraction can't go below zero because the counted matches don't overlap. Replacing "-"
  // by "--" in "a-b-c" gives 5 - 2 + 4 = 7.
  return Text.size() - n * Old.size() + n * New.size();
}

std::string ReplaceAllChars(const std::string& Old, const std::string& New, const std::string& Source) {
  if (Old.empty() || Old == New) return Source;
  std::string out;
  out.reserve(ReplacedLength(Old, New, Source));
  size_t from = 0;
  for (size_t at = Source.find(Old); at != std::string::npos; at = Source.find(Old, from)) {
    out.append(Source, from, at - from);
    out += New;
    // Continuing behind the match in Source means inserted text is never searched again, so
    // replacing "a" by "aa" ends.
    from = at + Old.size();
  }
  out.append(Source, from, std::string::npos);
  return out;
}

std::string RemoveLineBreaks(const std::string& Text) {
  std::string out;
  for (char c : Text)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

std::string SplitFirstToken(std::string& Text, const std::string& Delimiter) {
  // An empty delimiter counts as not found, so the whole text is taken and callers that loop until
  // Text is empty still finish.
  size_t at = Delimiter.empty() ? std::string::npos : Text.find(Delimiter);
  std::string token;
  if (at == std::string::npos) {
    token.swap(Text);
  } else {
    token = Text.substr(0, at);
    Text.erase(0, at + Delimiter.size());
  }
  return token;
}

// Text is taken by value because the loop eats it up. Empty parts in front or between are kept,
// but a trailing delimiter adds none: "a,,b," gives "a", "" and "b". An empty text leaves the list
// empty.
void SplitToStrings(std::string Text, const std::string& Delimiter, TStringList& List) {
  List.Clear();
  while (!Text.empty()) List.Add(SplitFirstToken(Text, Delimiter));
}

std::string TrimText(const std::string& Text) { return std::string(TrimControls(Text)); }

std::string CharSetToText(const TCharSet& Set) {
  std::string out;
  for (int c = 1; c < 256; ++c)
    if (Set.test(size_t(c))) out += char(c);
  return out;
}

TCharSet TextToCharSet(const std::string& Text) {
  TCharSet set;
  // The cast to uint8_t matters where char is signed: 0xE9 would otherwise become a huge bit index
  // and make set throw. NUL is left out, as in CharSetToText, so the two convert back and forth
  // without loss for sets lacking member 0.
  for (char c : Text)
    if (c != '\0') set.set(uint8_t(c));
  return set;
}

void CopyPointerList(const std::vector<void*>& Source, std::vector<void*>& Dest) {
  Dest.clear();
  Dest.reserve(Source.capacity());
  Dest.insert(Dest.end(), Source.begin(), Source.end());
}

bool IsPathDelimiter(char C) { return C == '/' || C == '\\'; }

std::string ForwardToBackslashes(const std::string& Path) {
  std::string s = Path;
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::string StripFileExt(const std::string& Name, const std::string& Ext) {
  size_t dot = ExtensionDot(Name);
  if (dot == std::string::npos) return Name;
  // The compared part includes the dot, so Ext must too: "a.DAT" loses its extension for ".dat"
  // but not for "dat". An empty Ext matches whatever extension is there.
  if (!Ext.empty() && !EqualsNoCase(std::string_view(Name).substr(dot), Ext)) return Name;
  return Name.substr(0, dot);
}

std::string ForceFileExt(const std::string& Name, const std::string& Ext, const std::string& NewExt) {
  std::string s = TrimText(Name);
  size_t dot = ExtensionDot(s);
  // Only an extension equal to Ext is replaced; another one stays and NewExt is added behind it.
  // With ".dat" and ".idx", "t.DAT" becomes "t.idx" and "t.old" becomes "t.old.idx".
  if (dot != std::string::npos && EqualsNoCase(std::string_view(s).substr(dot), Ext)) s.erase(dot);
  return s + NewExt;
}

std::string AddTrailingBackslash(const std::string& Path) {
  std::string s = TrimText(Path);
  if (!s.empty() && !IsPathDelimiter(s.back())) s += PathDelimiter;
  return s;
}

std::string DropTrailingBackslash(const std::string& Name) { return DropDelimiters(Name, false, true, false); }
std::string DropLeadingBackslash(const std::string& Name) { return DropDelimiters(Name, true, false, false); }
std::string DropTrailingBackslashes(const std::string& Name) { return DropDelimiters(Name, false, true, true); }
std::string DropLeadingBackslashes(const std::string& Name) { return DropDelimiters(Name, true, false, true); }
std::string DropOuterBackslashes(const std::string& Name) { return DropDelimiters(Name, true, true, true); }

bool IsPathName(const std::string& Name) {
  for (char c : Name)
    if (c == ':' || IsPathDelimiter(c)) return true;
  size_t dot = Name.find('.');
  return dot != std::string::npos && dot + 1 < Name.size() && IsPathDelimiter(Name[dot + 1]);
}

// Blanks and outer delimiters are ignored as well as case, so "\memory\" matches.
bool IsMemoryDatabaseName(const std::string& Name) { return EqualsNoCase(DropOuterBackslashes(Name), "Memory"); }

std::string ExtractFileNameNoExt(const std::string& Path, const std::string& Ext) {
  // The colon counts as a separator here, so "C:x.dat" gives "x". A path ending in a delimiter
  // gives "".
  size_t at = Path.find_last_of("/\\:");
  return StripFileExt(at == std::string::npos ? Path : Path.substr(at + 1), Ext);
}

void ResizeBuffer(int64_t Size, void*& Buffer, int64_t& CurrentSize, bool AllowShrink) {
  if (Size <= 0) {
    if (CurrentSize > 0 || Buffer) std::free(Buffer);
    Buffer = nullptr;
    CurrentSize = 0;
    return;
  }
  // When shrinking is not allowed, CurrentSize keeps the larger value, which is still the true
  // allocated size.
  if (Size == CurrentSize || (Size < CurrentSize && !AllowShrink)) return;
  if (uint64_t(Size) > SIZE_MAX) throw std::bad_alloc();
  void* p = std::realloc(CurrentSize > 0 ? Buffer : nullptr, size_t(Size));
  // Buffer and CurrentSize are not yet changed at this point; after a failed realloc the caller
  // still owns the old block and its size is still right.
  if (!p) throw std::bad_alloc();
  if (Size > CurrentSize) std::memset(static_cast<uint8_t*>(p) + CurrentSize, 0, size_t(Size - CurrentSize));
  Buffer = p;
  CurrentSize = Size;
}

void FreeMemAndNil(void*& Buffer) {
  std::free(Buffer);
  Buffer = nullptr;
}

void ScrambleBytes(uint8_t* Buffer, size_t Length, uint8_t Key, uint8_t Seed) {
  // The mask depends only on the index, taken modulo 256, and the two parameters, which is why a
  // second pass restores the data. With Key 0x10 and Seed 0x20, byte 1 is XORed with 0x1F ^ 0x11 =
  // 0x0E. Each call starts at index 0, so data must be restored in the same blocks it was
  // scrambled in.
  for (size_t i = 0; i < Length; ++i) Buffer[i] ^= uint8_t(Seed - uint8_t(i)) ^ uint8_t(Key + uint8_t(i));
}

std::string NewGUIDText() {
  // One generator per thread, seeded on first use, so no lock is needed.
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  uint8_t b[16];
  for (int i = 0; i < 16; i += 8) {
    uint64_t r = generator();
    std::memcpy(b + i, &r, 8);
  }
  b[6] = uint8_t((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = uint8_t((b[8] & 0x3F) | 0x80);  // variant 1
  // The text takes 38 characters plus the terminator.
  char out[40];
  std::snprintf(out, sizeof out, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

}  // namespace corvane
