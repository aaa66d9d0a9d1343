// The engine's base library in one include: 8-bit text and its locales,
// matching, SQL texts, literal forms, calendar, numbers and conversions.
// Each header below is small and may be included on its own.
#pragma once

#include "engine/storage/ansi_literals.h"
#include "engine/storage/bcd.h"
#include "engine/storage/convert_error.h"
#include "engine/storage/date_format.h"
#include "engine/storage/date_time.h"
#include "engine/storage/import_export.h"
#include "engine/storage/like_match.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/locale_settings.h"
#include "engine/storage/locale_string_list.h"
#include "engine/storage/locale_table.h"
#include "engine/storage/locales.h"
#include "engine/storage/number_text.h"
#include "engine/storage/numbers.h"
#include "engine/storage/sql_text.h"
#include "engine/storage/string_list.h"
#include "engine/storage/text_utils.h"
#include "engine/storage/win1252.h"
