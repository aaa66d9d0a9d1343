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
// file's section and closes it again on every path. Raises the file's 11010
// when it is missing, 12035 for a table of an older format (versions 0 to 5,
// read by the upgrade), 12036 for any other version but the current one or a
// signature that neither accepted digest matches, and 10498 for an
// encrypted table when no session password proves the header's digest and
// the session's password prompt gives up. Password receives the password
// found (empty for a plain table). Context names the table and directory.
void ReadClosedTableHeader(TDataSession& Session, const std::string& FileName, bool InMemory,
                           const TErrorContext& Context, TDataHeader& Header, std::string& Password);

}  // namespace corvane
