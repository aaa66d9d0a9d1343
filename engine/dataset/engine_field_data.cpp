/*
 * Converts one field value from the engine's record bytes to the field layer's native bytes and
 * back. Both directions switch on DataType: text changes its encoding, dates, times and packed
 * decimals change their number format, and types without a case are copied byte for byte.
 * EngineValueToFieldData reads straight from the caller's bytes, while FieldDataToEngineValue
 * fills a zeroed buffer, so whatever it leaves unwritten stays zero. Date-times and floats are
 * checked on the way into the engine form, before their bytes are stored.
 */
#include "engine/dataset/engine_field_data.h"

#include <cmath>
#include <cstring>

#include "engine/dataset/dataset_errors.h"
#include "engine/storage/bcd.h"
#include "engine/storage/date_time.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

// Data shorter than T leaves the remaining bytes zero, so empty Data reads as 0; bytes beyond
// sizeof(T) are ignored.
template <class T>
T Get(const std::string& Data) {
  T v{};
  std::memcpy(&v, Data.data(), std::min(sizeof v, Data.size()));
  return v;
}

template <class T>
std::string Put(T v) {
  std::string out(sizeof v, '\0');
  std::memcpy(out.data(), &v, sizeof v);
  return out;
}

// Two bytes per character, little-endian, up to the first zero character.
std::string WideToUtf8(const uint8_t* Value, size_t Units) {
  std::u32string code_points;
  for (size_t i = 0; i < Units; ++i) {
    char32_t unit = char32_t(Value[2 * i] | (Value[2 * i + 1] << 8));
    if (unit == 0) break;
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < Units) {
      const char32_t low = char32_t(Value[2 * i + 2] | (Value[2 * i + 3] << 8));
      if (low >= 0xDC00 && low < 0xE000) {
        // A high and a low surrogate join into one code point: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600. The extra ++i skips the low half.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    code_points.push_back(unit);
  }
  std::string out;
  for (char32_t c : code_points) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// UTF-8 into at most Units little-endian UTF-16 units; malformed bytes
// become '?'.
void Utf8ToWide(const std::string& Text, uint8_t* Dest, size_t Units) {
  size_t written = 0;
  auto put = [&](char32_t unit) {
    if (written >= Units) return false;
    Dest[2 * written] = uint8_t(unit & 0xFF);
    Dest[2 * written + 1] = uint8_t(unit >> 8);
    ++written;
    return true;
  };
  for (size_t i = 0; i < Text.size();) {
    const uint8_t lead = uint8_t(Text[i]);
    const int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    // The mask keeps the payload bits of the lead byte. For C3 A9, extra is 1 and 0xC3 & 0x1F is
    // 3; the loop below then makes (3 << 6) | 0x29 = 0xE9.
    char32_t c = extra <= 0 ? (extra == 0 ? lead : U'?') : char32_t(lead & (0x3F >> extra));
    // A sequence that runs past the end of Text is malformed; a single-byte character needs no
    // such room.
    bool valid = extra >= 0 && i + size_t(extra) < Text.size() + (extra == 0 ? 1 : 0);
    for (int k = 1; valid && k <= extra; ++k) {
      const uint8_t next = uint8_t(Text[i + size_t(k)]);
      if ((next & 0xC0) != 0x80) valid = false;
      else c = (c << 6) | (next & 0x3F);
    }
    // After a malformed sequence just one byte is skipped, so the bytes behind it are examined
    // afresh: a truncated E2 82 yields two '?'.
    i += valid ? size_t(extra) + 1 : 1;
    if (!valid) c = U'?';
    if (c >= 0x10000) {
      // A surrogate pair is written whole or not at all; with one unit left the text ends here.
      if (written + 2 > Units) return;
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else if (!put(c)) {
      return;
    }
  }
}

TDayAndMSecs StoredDateTime(double Value) {
  TDayAndMSecs parts;
  if (!std::isfinite(Value) || !TryDecodeDateTime(Value, parts))
    throw EConvertError("Invalid date or time value");
  return parts;
}

}  // namespace

std::string EngineValueToFieldData(const TFieldDefinition& d, const uint8_t* Value) {
  switch (d.DataType) {
    case dtString: {
      if (d.SubType == stWideChar) return WideToUtf8(Value, d.DataSize / 2u);
      // Text that fills the whole field has no terminator, so the search stops at DataSize.
      const size_t length = strnlen(reinterpret_cast<const char*>(Value), d.DataSize);
      return Win1252ToUtf8(std::string_view(reinterpret_cast<const char*>(Value), length));
    }
    case dtDate: {
      int32_t day;
      std::memcpy(&day, Value, 4);
      return Put(DayNumberToDateTime(day));
    }
    case dtTime: {
      int32_t msecs;
      std::memcpy(&msecs, Value, 4);
      return Put(MSecsToDateTime(msecs));
    }
    case dtTimeStamp: {
      double stamp;
      std::memcpy(&stamp, Value, 8);
      return Put(TimeStampToDateTime(stamp));
    }
    case dtBCD: return Put(int64_t(EngineBCDToCurrency(Value)));
    default: return std::string(reinterpret_cast<const char*>(Value), d.DataSize);
  }
}

std::vector<uint8_t> FieldDataToEngineValue(const TFieldDefinition& d, const std::string& Data) {
  // The packed decimal gets its full image size even when DataSize is smaller.
  std::vector<uint8_t> out(std::max<size_t>(d.DataSize, d.DataType == dtBCD ? ENGINE_BCD_SIZE : 0), 0);
  auto copy = [&](const std::string& bytes) { std::memcpy(out.data(), bytes.data(), std::min(bytes.size(), out.size())); };
  switch (d.DataType) {
    case dtString:
      // Without this exit, out.size() - 1 would wrap around for a zero-sized field.
      if (out.empty()) break;
      // Both branches leave at least one zero byte at the end: a DataSize of 21 takes 10 wide
      // units or 20 Windows-1252 bytes.
      if (d.SubType == stWideChar) Utf8ToWide(Data, out.data(), (out.size() - 1) / 2);
      else copy(Utf8ToWin1252(Data).substr(0, out.size() - 1));
      break;
    case dtDate:
    case dtTime:
    case dtTimeStamp: {
      const double v = Get<double>(Data);
      // Called for its exception alone: a value that cannot be decoded must raise before the
      // conversions below see it.
      StoredDateTime(v);
      if (d.DataType == dtTimeStamp) {
        const double stamp = DateTimeToTimeStamp(v);
        std::memcpy(out.data(), &stamp, 8);
      } else {
        const int32_t stored = d.DataType == dtDate ? DateTimeToDayNumber(v) : DateTimeToMSecs(v);
        std::memcpy(out.data(), &stored, 4);
      }
      break;
    }
    case dtBCD: CurrencyToEngineBCD(d.Decimals, out.data(), Get<int64_t>(Data)); break;
    case dtFloat: {
      const double v = Get<double>(Data);
      if (!std::isfinite(v)) throw EConvertError("Invalid floating point value");
      copy(Data);
      break;
    }
    default: copy(Data); break;
  }
  return out;
}

}  // namespace corvane
