// The storage layer's on-disk records in one include: byte helpers, the data
// file header with its field definitions and record image, the index file
// header with its definitions and pages, the BLOB file header and blocks,
// and the field-value sizes and key encodings.
#pragma once

#include "engine/storage/blob_header.h"
#include "engine/storage/data_header.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/field_value.h"
#include "engine/storage/file_identity.h"
#include "engine/storage/index_header.h"
#include "engine/storage/index_page.h"
#include "engine/storage/key_encoding.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/record_image.h"
