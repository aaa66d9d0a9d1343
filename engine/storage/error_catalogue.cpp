/*
 * Turns numeric engine codes into text and errno values into engine codes. Two constant tables,
 * one for errors and one for remote requests, are built at compile time from the .inc lists and
 * checked there for strictly ascending codes, because the lookups are binary searches.
 * GetErrorString finds an entry through FindErrorEntry, then fills its placeholders from the
 * caller's record. Nothing here changes at run time, so the functions need no call order.
 */
#include "engine/storage/error_catalogue.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <stdexcept>

namespace corvane {
namespace {

// Args holds four slots. Because kCatalogue is constexpr, an entry with a fifth argument would
// index past the array during constant evaluation and fail to compile.
constexpr TErrorCatalogueEntry Make(uint16_t code, const char* constant, const char* message,
                                    std::initializer_list<TErrorArg> args) {
  TErrorCatalogueEntry e{code, constant, message, {}, 0};
  for (TErrorArg a : args) e.Args[e.ArgCount++] = a;
  return e;
}

using enum TErrorArg;

// The header expands the same list into TErrorCodeConstant, so names and numbers cannot drift
// apart. Unnamed codes get an entry here but no enumerator.
constexpr TErrorCatalogueEntry kCatalogue[] = {
#define CORVANE_ERROR(code, constant, message, ...) Make(code, #constant, message, {__VA_ARGS__}),
#define CORVANE_ERROR_UNNAMED(code, message, ...) Make(code, "", message, {__VA_ARGS__}),
#include "engine/storage/error_catalogue_codes.inc"
#undef CORVANE_ERROR
#undef CORVANE_ERROR_UNNAMED
};

// The comparison is strict, so a duplicate code is rejected as well as a misplaced one.
constexpr bool InAscendingOrder(const auto& table) {
  for (size_t i = 1; i < std::size(table); ++i)
    if (!(table[i - 1].Code < table[i].Code)) return false;
  return true;
}
// Adding or removing a catalogue line means changing this count too.
static_assert(std::size(kCatalogue) == 114);
static_assert(InAscendingOrder(kCatalogue), "lookups are binary searches");

struct TRequestName {
  uint16_t Code;
  const char* Name;
};

constexpr TRequestName kRequests[] = {
#define CORVANE_REQUEST(code, constant) {code, #constant},
#include "engine/storage/error_catalogue_requests.inc"
#undef CORVANE_REQUEST
};
static_assert(InAscendingOrder(kRequests), "lookups are binary searches");

std::string ArgText(TErrorArg arg, const TLastErrorRecord& r) {
  switch (arg) {
    case TErrorArg::Table: return r.TableName;
    case TErrorArg::Database: return r.DatabaseName;
    case TErrorArg::Remote: return r.RemoteName;
    case TErrorArg::User: return r.UserName;
    case TErrorArg::Field: return r.FieldName;
    case TErrorArg::Index: return r.IndexName;
    case TErrorArg::Message: return r.Message;
    case TErrorArg::Procedure: return r.ProcedureName;
    case TErrorArg::Event: return r.EventName;
    case TErrorArg::Line: return std::to_string(r.Line);
    case TErrorArg::Column: return std::to_string(r.Column);
    case TErrorArg::SessionID: return std::to_string(r.SessionID);
    // The cast prints a negative number as unsigned: -1 becomes 4294967295.
    case TErrorArg::OSErrorNumber: return std::to_string(static_cast<uint32_t>(r.OSErrorNumber));
  }
  return {};
}

}  // namespace

size_t ErrorCatalogueSize() { return std::size(kCatalogue); }

const TErrorCatalogueEntry& ErrorCatalogueEntry(size_t index) {
  if (index >= std::size(kCatalogue)) throw std::out_of_range("error catalogue index");
  return kCatalogue[index];
}

const TErrorCatalogueEntry* FindErrorEntry(uint16_t code) {
  auto it = std::lower_bound(std::begin(kCatalogue), std::end(kCatalogue), code,
                             [](const TErrorCatalogueEntry& e, uint16_t c) { return e.Code < c; });
  return (it != std::end(kCatalogue) && it->Code == code) ? &*it : nullptr;
}

std::string GetErrorString(uint16_t code, const TLastErrorRecord& record) {
  const TErrorCatalogueEntry* e = FindErrorEntry(code);
  std::string out;
  if (!e || !e->Message) {
    out = kDefaultErrorMessage;
  } else {
    // Each "%s" or "%u" takes the next argument in catalogue order.
    uint8_t next = 0;
    for (const char* p = e->Message; *p; ++p) {
      if (p[0] == '%' && (p[1] == 's' || p[1] == 'u')) {
        // A placeholder beyond ArgCount is dropped from the output without reading Args.
        if (next < e->ArgCount) out += ArgText(e->Args[next++], record);
        ++p;
      } else {
        out += *p;
      }
    }
  }
  if (out.size() > kMaxErrorMessageLength) out.resize(kMaxErrorMessageLength);
  return out;
}

std::string TranslateErrorConstant(uint16_t code) {
  const TErrorCatalogueEntry* e = FindErrorEntry(code);
  return e ? e->Constant : "";
}

std::string TranslateRequestConstant(uint16_t code) {
  auto it = std::lower_bound(std::begin(kRequests), std::end(kRequests), code,
                             [](const TRequestName& r, uint16_t c) { return r.Code < c; });
  return (it != std::end(kRequests) && it->Code == code) ? it->Name : "";
}

// Several errno values share one code, so the original number cannot be recovered from the result.
// Values without a case, 0 included, give CORVANE_OSUNKNOWN.
uint16_t MapOSErrorToCode(int os_error) {
  switch (os_error) {
    case ENOENT:
    case ENOTDIR:
      return CORVANE_OSENOENT;
    case EMFILE:
    case ENFILE:
      return CORVANE_OSEMFILE;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EWOULDBLOCK:
    case EROFS:
    case ETXTBSY:
      return CORVANE_OSEACCES;
    case EBADF:
      return CORVANE_OSEBADF;
    case ENOMEM:
      return CORVANE_OSENOMEM;
    case ENODEV:
    case ENXIO:
      return CORVANE_OSENODEV;
    case EXDEV:
      return CORVANE_OSENOTSAM;
    default:
      return CORVANE_OSUNKNOWN;
  }
}

}  // namespace corvane
