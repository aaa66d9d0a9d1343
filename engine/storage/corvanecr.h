// Digests, the table cipher and table passwords in one include: MD5,
// Blowfish-CBC with the cipher seam the engine dispatches through, and
// TDataPassword.
#pragma once

#include "engine/storage/block_cipher.h"
#include "engine/storage/blowfish.h"
#include "engine/storage/data_password.h"
#include "engine/storage/md5_digest.h"
