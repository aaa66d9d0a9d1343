// The data header of a table read straight from its data file, for a cursor
// that is not open: the header properties of a closed table (page and block
// sizes, locale, versions, description, last update, encryption) come from
// here, as does the password that opens an encrypted table.
//
// Threads: any thread that may use the session.
#pragma once

#include <string>

#include "engine/storage/data_header.h"
#include "engine/storage/engine_error.h"

namespace corvane {

class TDataEngine;
class TDataSession;

// Opens FileName shared and writable, reads the 512-byte header under the
// file's section and closes it again on every path. A header of an older
// format (versions 0 to 5) is translated into a current one: its counters
// and properties as stored, record count 0, index page size 4096. Raises the
// file's 11010 when it is missing, 8961 when even an old header is cut
// short, 12036 for any other version but the current one or a signature
// that neither accepted digest matches, and 10498 for an encrypted table
// when no session password proves the header's digest and the session's
// password prompt gives up. An encrypted old table raises as
// RefuseEncryptedOldTable does. Password receives the password found
// (empty for a plain table). Context names the table and directory.
void ReadClosedTableHeader(TDataSession& Session, const std::string& FileName, bool InMemory,
                           const TErrorContext& Context, TDataHeader& Header, std::string& Password);

// The message of the refusal of an encrypted old table.
inline constexpr const char* kEncryptedOldTableText = "Encrypted tables of older versions cannot be read or upgraded";

// An encrypted table of an older version cannot be read: the old scrambler
// of its password and contents is not part of this engine. The session is
// asked for a password, so that a missing one is reported as 10498; with
// one given, 12035 whose ErrorMessage is kEncryptedOldTableText.
[[noreturn]] void RefuseEncryptedOldTable(TDataSession& Session, const TErrorContext& Context);

}  // namespace corvane
