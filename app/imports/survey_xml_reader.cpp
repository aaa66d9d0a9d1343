/*
 * Reads an XML survey into rows of the units table in two stages. ParseXmlTree first builds the
 * whole element tree, so a document that breaks off halfway adds no rows. ReadSurveyXml then walks
 * the survey's groups and passes each unit to ReadBuilding or ReadLand, which open rows through
 * AppendRow, fill them and post them. The tree owns its elements, and the pointers handed around
 * are valid while its root lives.
 */
#include "app/imports/survey_xml_reader.h"

#include <QLocale>
#include <QXmlStreamReader>
#include <cmath>

#include "app/imports/survey_tables.h"
#include "app/store/italian_format.h"
#include "engine/dataset/corvane_dataset.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv {

using corvane::TCorvaneTable;

namespace {

// Deeper documents are no survey; the limit keeps the tree's recursion bounded.
constexpr int kMaxDepth = 64;

void SetText(TCorvaneTable& Table, const char* Field, const QString& Value) {
  Table.FieldByName(Field)->SetAsString(Value.toStdString());
}

// An amount in the Italian form ("845,20") or with a point ("845.20").
bool Amount(const QString& Text, double& Value) {
  // Text the Italian parser accepts is decided here: a value out of range is refused without
  // trying the point form. The finite check matters because QLocale also reads "inf" and "nan" as
  // numbers.
  if (ItalianFormat::TryParseFloat(Text, Value)) return std::isfinite(Value) && std::fabs(Value) < 1e12;
  bool ok = false;
  Value = QLocale::c().toDouble(Text.trimmed(), &ok);
  return ok && std::isfinite(Value) && std::fabs(Value) < 1e12;
}

// Unreadable text leaves the field as Append made it, where SetText would store an empty string.
void SetAmount(TCorvaneTable& Units, const char* Field, const QString& Text) {
  double v = 0;
  if (Amount(Text, v)) Units.FieldByName(Field)->SetAsFloat(v);
}

// Falls back to the code itself when there is no open table, no code or no match, so the row still
// shows which municipality it belongs to. A lookup moves the cursor of Comuni.
QString MunicipalityName(corvane::TDataSet* Comuni, const QString& Code) {
  if (Comuni == nullptr || !Comuni->Active() || Code.isEmpty()) return Code;
  if (auto* table = dynamic_cast<corvane::TCorvaneDataSet*>(Comuni)) {
    if (table->Locate("CODICE", corvane::TVariant(Code.toStdString()), {}))
      return QString::fromStdString(table->FieldByName("COMUNE")->AsString());
    return Code;
  }
  // Other dataset types are searched row by row from the start, comparing the code exactly.
  for (Comuni->First(); !Comuni->Eof(); Comuni->Next())
    if (QString::fromStdString(Comuni->FieldByName("CODICE")->AsString()) == Code)
      return QString::fromStdString(Comuni->FieldByName("COMUNE")->AsString());
  return Code;
}

// The values shared by the rows of one group. Catasto is "CF" or "CT", the same values the
// workbook filters on.
struct Group {
  QString Comune, Catasto, Sezione;
};

// Leaves the new row open so that the caller can add its own fields; the caller must Post it. The
// survey's holders are not read, so each row gets the full share, 1/1. Without an
// IdentificativoDefinitivo the sheet, parcel and sub fields are not set.
void AppendRow(TCorvaneTable& Units, const Group& G, const XmlElement* Identification) {
  Units.Append();
  SetText(Units, "COMUNE", G.Comune);
  SetText(Units, "CATASTO", G.Catasto);
  SetText(Units, "SEZIONE", G.Sezione);
  Units.FieldByName("DIVENDO")->SetAsInteger(1);
  Units.FieldByName("DIVORE")->SetAsInteger(1);
  SetText(Units, "DIRITTO", QString::fromLatin1(kSurveyFullOwnership));
  Units.FieldByName("IMPORT")->SetAsBoolean(true);
  if (const XmlElement* id = Identification ? Identification->Child(QStringLiteral("IdentificativoDefinitivo")) : nullptr) {
    SetText(Units, "FOGLIO", id->ChildText(QStringLiteral("Foglio")));
    SetText(Units, "MAPPALE", id->ChildText(QStringLiteral("ParticellaNum")));
    SetText(Units, "SUB", id->ChildText(QStringLiteral("Subalterno")));
  }
}

// The first identification gives the unit's main row, with classification and address. Each
// further one gives a merged row holding little more than its own identification. A unit
// identified as parcels 340 and 341 becomes row 340 with the data and row 341 with GRAFFATO 1. A
// unit without identification is skipped.
void ReadBuilding(TCorvaneTable& Units, const Group& G, const XmlElement& Unit) {
  const std::vector<const XmlElement*> ids = Unit.ChildrenNamed(QStringLiteral("DatiIdentificativi"));
  if (ids.empty()) return;
  AppendRow(Units, G, ids.front());
  if (const XmlElement* c = Unit.Child(QStringLiteral("DatiClassamentoF"))) {
    SetText(Units, "ZONA", c->ChildText(QStringLiteral("ZonaCensuaria")));
    SetText(Units, "CATEGORIA", c->ChildText(QStringLiteral("Categoria")));
    SetText(Units, "CLASSE", c->ChildText(QStringLiteral("Classe")));
    SetAmount(Units, "RENDITA", c->ChildText(QStringLiteral("RenditaEuro")));
    if (const XmlElement* size = c->Child(QStringLiteral("Consistenza")))
      SetText(Units, "CONSISTENZA",
              size->ChildText(QStringLiteral("Unita")).toLower() + u' ' + size->ChildText(QStringLiteral("Valore")));
  }
  if (const XmlElement* where = Unit.Child(QStringLiteral("DatiIndirizzo"))) {
    if (const XmlElement* address = where->Child(QStringLiteral("IndirizzoImm"))) {
      const QString street = address->ChildText(QStringLiteral("IndirizzoImm"));
      const QString number = address->ChildText(QStringLiteral("NumeroCivico"));
      const QString floor = where->ChildText(QStringLiteral("Piano"));
      SetText(Units, "NCIVICO", number);
      SetText(Units, "PIANO", floor);
      // Street "VIA ROMA", number "10" and floor "1" give "VIA ROMA 10, piano 1". The trim removes
      // the joining space when the street or the number is missing.
      QString text = (street + u' ' + number).trimmed();
      if (!floor.isEmpty()) text += QStringLiteral(", piano ") + floor;
      SetText(Units, "UBICAZIONE", text);
    }
  }
  Units.Post();
  // Starts at 1 because the main row has used the first identification. A further one without
  // definitive data is dropped, as its row would name no parcel.
  for (size_t i = 1; i < ids.size(); ++i) {
    if (ids[i]->Child(QStringLiteral("IdentificativoDefinitivo")) == nullptr) continue;
    AppendRow(Units, G, ids[i]);
    Units.FieldByName("GRAFFATO")->SetAsInteger(1);
    SetText(Units, "OSSERVAZIONI", QString::fromLatin1(kSurveyMergedRemark));
    Units.Post();
  }
}

// Pads on the left and does not cut longer text: "5" at width 3 becomes "005", and a missing value
// becomes "000".
QString Padded(const QString& Text, int Width) { return Text.trimmed().rightJustified(Width, u'0'); }

// Gives one row per classification, all with the parcel's first identification. A parcel without a
// classification gives no row, unlike a building, which gets one anyway.
void ReadLand(TCorvaneTable& Units, const Group& G, const XmlElement& Parcel) {
  const std::vector<const XmlElement*> ids = Parcel.ChildrenNamed(QStringLiteral("DatiIdentificativi"));
  if (ids.empty()) return;
  for (const XmlElement* c : Parcel.ChildrenNamed(QStringLiteral("DatiClassamentoT"))) {
    AppendRow(Units, G, ids.front());
    // A blank portion or "-" leaves the parcel number as it is. Otherwise the number AppendRow has
    // just stored is read back and extended, so parcel 123 with portion AA becomes "123 (AA)".
    const QString portion = c->ChildText(QStringLiteral("Porzione")).trimmed();
    if (!portion.isEmpty() && portion != QLatin1String("-"))
      SetText(Units, "MAPPALE", QString::fromStdString(Units.FieldByName("MAPPALE")->AsString()) +
                                    QStringLiteral(" (") + portion + u')');
    const QString quality = c->ChildText(QStringLiteral("Qualita"));
    SetText(Units, "UBICAZIONE", quality.left(1).toUpper() + quality.mid(1).toLower());
    SetText(Units, "CLASSE", c->ChildText(QStringLiteral("Classe")));
    SetAmount(Units, "RENDITA", c->ChildText(QStringLiteral("RedditoDominicaleEuro")));
    SetAmount(Units, "RAL", c->ChildText(QStringLiteral("RedditoAgrarioEuro")));
    // 1 hectare, 5 are and 30 centiare become "001.05.30".
    if (const XmlElement* s = c->Child(QStringLiteral("SuperficieT")))
      SetText(Units, "CONSISTENZA", Padded(s->ChildText(QStringLiteral("Ha")), 3) + u'.' +
                                        Padded(s->ChildText(QStringLiteral("Are")), 2) + u'.' +
                                        Padded(s->ChildText(QStringLiteral("Ca")), 2));
    Units.Post();
  }
}

}  // namespace

// Looks at direct children only and returns the first match; the tree keeps ownership.
const XmlElement* XmlElement::Child(const QString& ChildName) const {
  for (const auto& c : Children)
    if (c->Name == ChildName) return c.get();
  return nullptr;
}

std::vector<const XmlElement*> XmlElement::ChildrenNamed(const QString& ChildName) const {
  std::vector<const XmlElement*> out;
  for (const auto& c : Children)
    if (c->Name == ChildName) out.push_back(c.get());
  return out;
}

QString XmlElement::ChildText(const QString& ChildName) const {
  const XmlElement* c = Child(ChildName);
  return c ? c->Text : QString();
}

std::unique_ptr<XmlElement> ParseXmlTree(const QByteArray& Bytes) {
  QXmlStreamReader reader(Bytes);
  std::unique_ptr<XmlElement> root;
  // The path from the root to the current element. The raw pointers stay valid while Children
  // vectors grow, because growth moves the unique_ptrs and not the elements they own.
  std::vector<XmlElement*> open;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::DTD:
      case QXmlStreamReader::EntityReference:
        return nullptr;
      case QXmlStreamReader::StartElement: {
        // 64 open elements are accepted; a start tag nested below them refuses the whole document.
        if (int(open.size()) >= kMaxDepth) return nullptr;
        auto element = std::make_unique<XmlElement>();
        element->Name = reader.name().toString();
        XmlElement* raw = element.get();
        if (open.empty()) {
          if (root) return nullptr;
          root = std::move(element);
        } else {
          open.back()->Children.push_back(std::move(element));
        }
        open.push_back(raw);
        break;
      }
      case QXmlStreamReader::EndElement:
        if (!open.empty()) open.pop_back();
        break;
      case QXmlStreamReader::Characters:
        // Whitespace between elements is dropped. Character data can arrive in several pieces, so
        // each is appended; spaces around real text stay, which is why some callers trim.
        if (!open.empty() && !reader.isWhitespace()) open.back()->Text += reader.text();
        break;
      default: break;
    }
  }
  // An error also ends the loop, so a broken document gets here with a partly built tree, which is
  // discarded.
  if (reader.hasError()) return nullptr;
  return root;
}

bool ReadSurveyXml(const QByteArray& Bytes, TCorvaneTable& Units, corvane::TDataSet* Comuni) {
  // Done before parsing, so a document that cannot be read leaves an empty table and not the rows
  // of an earlier survey.
  CreateSurveyUnitsTable(Units);
  const std::unique_ptr<XmlElement> root = ParseXmlTree(Bytes);
  const XmlElement* survey = root ? root->Child(QStringLiteral("VisuraSoggettoAttuale")) : nullptr;
  if (survey == nullptr) return false;
  for (const XmlElement* group : survey->ChildrenNamed(QStringLiteral("GruppoUnitaImmobiliari"))) {
    const QString kind = group->ChildText(QStringLiteral("TipoCatasto")).trimmed();
    // Groups of another kind, or without one, are skipped and do not fail the survey.
    if (kind != QLatin1String("F") && kind != QLatin1String("T")) continue;
    const Group g{MunicipalityName(Comuni, group->ChildText(QStringLiteral("CodiceComune")).trimmed()),
                  QStringLiteral("C") + kind, group->ChildText(QStringLiteral("Sezione"))};
    if (kind == QLatin1String("F"))
      for (const XmlElement* unit : group->ChildrenNamed(QStringLiteral("ImmobileFabbricati"))) ReadBuilding(Units, g, *unit);
    else
      for (const XmlElement* parcel : group->ChildrenNamed(QStringLiteral("ImmobileTerreni"))) ReadLand(Units, g, *parcel);
  }
  // Puts the cursor back on the first row, since the appends left it on the last one posted.
  Units.First();
  return !Units.IsEmpty();
}

}  // namespace arv
