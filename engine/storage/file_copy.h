// Whole-file and image copies between file objects, plain or compressed.
//
// Compressed copy format (levels 1 to 9): the 16-byte marker
// kCompressedCopyDigest, one level byte, then per piece of up to 65,536
// source bytes an unsigned 32-bit little-endian length and the compressed
// piece (TEngineHooks::Compress). There is no end marker. Level 0 copies the
// bytes as they are. Readers recognise the marker, and check every length:
// a length of 0 or above 131,072, a piece that does not inflate to 1 to
// 65,536 bytes (nor past the image's size), a truncated piece or a bad level
// raise 15002.
//
// Results: 0, or the negated engine code of the registry, -9217 for a failed
// read (or an image that ends early) and -9218 for a failed write. Every
// copy holds the file sections of both files from start to end: the source's
// first when copying out of a file, the target's first when copying into one.
// A target created by CopyToFile keeps what was written before a failure.
//
// Progress: with a callback, 0 before the first piece, the whole percentage
// done whenever it has grown by at least progress_percent, and 100 at the
// end; the name passed is the source's when copying out, the target's when
// copying in. Threads: any; both files are held for the whole copy.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace corvane {

class TBaseFile;
class TEngineHooks;
class TFileRegistry;

// MD5 of the text "CORVANE_COMP", in digest byte order.
inline constexpr std::array<uint8_t, 16> kCompressedCopyDigest = {
    0xCF, 0xB5, 0x29, 0x06, 0x13, 0x15, 0xD3, 0x27, 0x9C, 0x99, 0xFD, 0x4D, 0xDB, 0x39, 0x19, 0x32};
inline constexpr int32_t kCopyChunkSize = 65536;
inline constexpr int32_t kMaxCompressedChunkSize = 131072;

using pCopyFileCallback = void (*)(void* ClientData, const std::string& FileName,
                                   int32_t PercentDone);

struct TCopyProgress {
  void* ClientData = nullptr;
  pCopyFileCallback CopyFileCallback = nullptr;
  uint16_t ProgressPercent = 0;
};

// Creates to_name (not temporary, not hidden) and copies the whole source
// into it from offset 0. REQUIRES: from_handle is open on from_file.
int32_t CopyToFile(TFileRegistry& registry, const TEngineHooks& hooks, TBaseFile& from_file,
                   int32_t from_handle, bool to_is_memory, const std::string& to_name,
                   uint8_t compression, const TCopyProgress& progress = {});
// Opens from_name exclusively and copies it, inflating a compressed copy,
// into the target from offset 0; the target then ends where the copy ends.
int32_t CopyFromFile(TFileRegistry& registry, const TEngineHooks& hooks, TBaseFile& to_file,
                     int32_t to_handle, bool from_is_memory, const std::string& from_name,
                     const TCopyProgress& progress = {});
// As CopyToFile, written at the target handle's current position.
// REQUIRES: two different file objects.
int32_t CopyToHandle(const TEngineHooks& hooks, TBaseFile& from_file, int32_t from_handle,
                     TBaseFile& to_file, int32_t to_handle, uint8_t compression,
                     const TCopyProgress& progress = {});
// One image of total_bytes (uncompressed) bytes from the source handle's
// current position into the target from offset 0; the target then ends
// there. REQUIRES: two different file objects.
int32_t CopyFromHandle(const TEngineHooks& hooks, TBaseFile& to_file, int32_t to_handle,
                       TBaseFile& from_file, int32_t from_handle, int64_t total_bytes,
                       const TCopyProgress& progress = {});
// Moves the source handle past one image exactly as CopyFromHandle reads it.
int32_t SkipFromHandle(const TEngineHooks& hooks, TBaseFile& from_file, int32_t from_handle,
                       int64_t total_bytes);

}  // namespace corvane
