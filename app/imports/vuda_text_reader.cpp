/*
 * Turns the bytes of a fixed-width document into rows of the two memory tables. Each line is sent
 * by its first two bytes to ReadSubject or ReadProperty, which copy the plain fields through a
 * table of positions and convert the others one by one. PendingRow wraps each row, so that a
 * conversion error leaves no half-filled record behind. The subject counter lives in ReadVudaText
 * and runs on across lines.
 */
#include "app/imports/vuda_text_reader.h"

#include <QList>
#include <algorithm>
#include <optional>
#include <string_view>

#include "app/imports/vuda_tables.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/dataset.h"
#include "engine/dataset/dataset_errors.h"
#include "engine/dataset/field.h"
#include "engine/storage/win1252.h"

namespace arv {

using corvane::TDataSet;

namespace {

// Also serves the integer fields CALCCODICE and IDNOTA: the field converts the text itself and
// raises if it cannot.
void SetText(TDataSet& Table, const char* Field, const QString& Value) {
  Table.FieldByName(Field)->SetAsString(Value.toStdString());
}

// Field name, position, length of the fields copied as they are.
struct Slice {
  const char* Field;
  int Position;
  int Length;
};

// No length here exceeds the width of its text field in CreateVudaSubjectsTable; keep the two in
// step. The type, birth date, sex and status are absent because ReadSubject handles them
// separately.
constexpr Slice kSubjectTexts[] = {
    {"COGNOME-RAGSOC", 13, 28}, {"NOME", 41, 31},    {"LDINAS", 72, 40},       {"PDINAS", 112, 2},
    {"CODFIS", 124, 16},        {"LDIRES", 140, 40}, {"PDIRES", 180, 2},       {"IDIRES", 182, 46},
    {"NCIVICODIRES", 228, 6},   {"CAPDIRES", 234, 5}, {"CALCCODICE", 123, 1},
};

// Bytes 153 to 175 (the sizes) and 193 to 203 (the income) are left out, since ReadProperty has to
// combine or scale them.
constexpr Slice kPropertyTexts[] = {
    {"COMUNE", 13, 40}, {"PROVINCIA", 53, 2}, {"CATASTO", 55, 2},     {"SEZIONE", 57, 4}, {"ZONA", 61, 7},
    {"FOGLIO", 77, 4},  {"MAPPALE", 81, 8},   {"SUB", 89, 5},         {"UBICAZIONE", 94, 50},
    {"CLASSE", 144, 4}, {"CATEGORIA", 148, 5}, {"IDNOTA", 287, 3},
};

// A field that the line reaches only in part gives the part present: in a line of 42 bytes,
// position 41 with length 31 yields 2 bytes.
QByteArray Bytes(const QByteArray& Line, int Position, int Length) {
  if (Position < 1 || Position > Line.size()) return {};
  return Line.mid(Position - 1, Length);
}

// The date of ddmmyyyy through the field's own conversion; blank is none.
void SetBirthDate(TDataSet& Table, const QString& Digits) {
  corvane::TField* field = Table.FieldByName("DDINAS");
  if (Digits.isEmpty()) {
    field->Clear();
    return;
  }
  // "05031948" becomes "05/03/1948". The text is built before the check so that the error can
  // quote it. Eight digits that form no real date, such as "31021950", pass the check and are left
  // to the field's conversion.
  const std::string text = (Digits.mid(0, 2) + u'/' + Digits.mid(2, 2) + u'/' + Digits.mid(4)).toStdString();
  const bool digits = Digits.size() == 8 && std::all_of(Digits.begin(), Digits.end(), [](QChar c) {
                        return c >= u'0' && c <= u'9';
                      });
  if (!digits) throw corvane::EConvertError("'" + text + "' is not a valid date");
  field->SetAsString(text);
}

QString Sex(const QString& Code) {
  if (Code == QLatin1String("1")) return QStringLiteral("MASCHILE");
  if (Code == QLatin1String("2")) return QStringLiteral("FEMMINILE");
  return {};
}

// Cancels the row an error interrupted, so that the table browses again.
class PendingRow {
 public:
  explicit PendingRow(TDataSet& Table) : table_(Table) { table_.Append(); }
  ~PendingRow() {
    if (!posted_) CancelIfEditing(table_);
  }
  void Post() {
    table_.Post();
    // Set only after Post has returned, so a row whose Post fails is cancelled as well.
    posted_ = true;
  }
  PendingRow(const PendingRow&) = delete;
  PendingRow& operator=(const PendingRow&) = delete;

 private:
  TDataSet& table_;
  bool posted_ = false;
};

void ReadSubject(const QByteArray& Line, TDataSet& Subjects, int& Id) {
  // Decided before the row is opened, so a skipped record uses up no IDUNICO.
  const std::optional<QString> type = VudaSubjectType(VudaField(Line, 7, 1), VudaField(Line, 285, 1));
  if (!type) return;
  PendingRow row(Subjects);
  SetText(Subjects, "TIPOSOGGETTO", *type);
  Subjects.FieldByName("IDUNICO")->SetAsInteger(++Id);
  for (const Slice& s : kSubjectTexts) SetText(Subjects, s.Field, VudaField(Line, s.Position, s.Length));
  SetBirthDate(Subjects, VudaField(Line, 114, 8));
  SetText(Subjects, "SESSO", Sex(VudaField(Line, 122, 1)));
  Subjects.FieldByName("IMPORT")->SetAsBoolean(true);
  row.Post();
}

void ReadProperty(const QByteArray& Line, TDataSet& Properties) {
  PendingRow row(Properties);
  for (const Slice& s : kPropertyTexts) SetText(Properties, s.Field, VudaField(Line, s.Position, s.Length));
  // The arguments follow precedence, not the order in the line: the rooms at byte 172 come first,
  // the hectares at 153 last.
  SetText(Properties, "CONSISTENZA",
          VudaSizeText(VudaField(Line, 172, 4), VudaField(Line, 162, 5), VudaField(Line, 167, 5),
                       VudaField(Line, 153, 9)));
  // Hundredths times 100 gives the ten-thousandths that TCurrency counts in: 12.34 is 1234, then
  // 123400. The raw bytes are passed because VudaField would trim leading blanks and shift the
  // digits.
  Properties.FieldByName("RENDITA")->SetAsCurrency(corvane::TCurrency{VudaIncomeCents(Bytes(Line, 193, 11)) * 100});
  Properties.FieldByName("IMPORT")->SetAsBoolean(false);
  row.Post();
}

}  // namespace

QString VudaField(const QByteArray& Line, int Position, int Length) {
  const QByteArray bytes = Bytes(Line, Position, Length);
  return QString::fromStdString(corvane::Win1252ToUtf8(std::string_view(bytes.constData(), bytes.size()))).trimmed();
}

// "00000123456" gives 1234 whole and 56 hundredths, so 123456; "-0000001050" gives -1050. If the
// field ends after the ninth digit, the hundredths count as 0.
int64_t VudaIncomeCents(const QByteArray& Field) {
  QByteArray digits = Field;
  while (!digits.isEmpty() && digits.back() == ' ') digits.chop(1);
  if (digits.isEmpty()) return 0;
  bool negative = false;
  bool digitsStarted = false;
  for (char& c : digits) {
    // Only blanks before the first other character become 0. One further in, even right after a
    // "-", reaches the last branch and makes the whole amount 0.
    if (c == ' ' && !digitsStarted) {
      c = '0';
      continue;
    }
    digitsStarted = true;
    if (c == '-') {
      negative = true;
      c = '0';
    } else if (c < '0' || c > '9') {
      return 0;
    }
  }
  // Every character is a digit by now, so the subtraction is sound, and eleven digits fit easily
  // in 64 bits.
  int64_t whole = 0;
  for (qsizetype i = 0; i < digits.size() && i < 9; ++i) whole = whole * 10 + (digits[i] - '0');
  int64_t hundredths = 0;
  for (qsizetype i = 9; i < 11; ++i) hundredths = hundredths * 10 + (i < digits.size() ? digits[i] - '0' : 0);
  const int64_t cents = whole * 100 + hundredths;
  return negative ? -cents : cents;
}

QString VudaSizeText(const QString& Rooms, const QString& SquareMetres, const QString& CubicMetres,
                     const QString& Hectares) {
  if (!Rooms.isEmpty()) return QStringLiteral("vani ") + Rooms;
  if (!SquareMetres.isEmpty()) return SquareMetres + QString::fromUtf8(" m²");
  if (!CubicMetres.isEmpty()) return CubicMetres + QString::fromUtf8(" m³");
  if (!Hectares.isEmpty()) return Hectares + QStringLiteral(" ha");
  return {};
}

void ReadVudaText(const QByteArray& Bytes, TDataSet& Subjects, TDataSet& Properties) {
  int id = 0;
  for (QByteArray line : Bytes.split('\n')) {
    // The income is read untrimmed, so a carriage return left inside a short line's income field
    // would turn the amount into 0.
    if (line.endsWith('\r')) line.chop(1);
    if (line.startsWith("04"))
      ReadSubject(line, Subjects, id);
    else if (line.startsWith("05"))
      ReadProperty(line, Properties);
  }
}

}  // namespace arv
