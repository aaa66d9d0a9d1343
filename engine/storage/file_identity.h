// The identity every table file header opens with: the format version byte
// and the digest of the engine signature. Shared by the data, index and BLOB
// headers. Pure functions; safe from any thread.
#pragma once

#include <cstdint>

#include "engine/storage/engine_error.h"
#include "engine/storage/md5_digest.h"

namespace corvane {

// The format version this engine writes.
constexpr uint8_t kCurrentVersionNum = 6;

// Digests a header's FileSignature may carry: the engine signature's and the
// built-in default signature's.
struct TAcceptedSignatures {
  TMD5Digest EngineDigest;
  TMD5Digest DefaultDigest;
};

class TDataEngine;

// The engine's signature digest and that of the built-in default signature.
TAcceptedSignatures EngineAcceptedSignatures(const TDataEngine& engine);

// Raises 12035 for an older version the engine accepts (0 to 5), 12036 for
// any other version but 6 or for a signature that is not accepted. Context
// names the table and its database.
void CheckFileIdentity(uint8_t version_num, const TMD5Digest& file_signature,
                       const TAcceptedSignatures& accepted, const TErrorContext& context);

}  // namespace corvane
