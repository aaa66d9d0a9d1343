/*
 * The attachments table is rebuilt from scratch on each call, from what the tables and the folder
 * hold at that moment. Pending edits are stored first, then each source table is walked and every
 * row is matched against the file names on disk. Only rows with a matching file are written,
 * numbered by a chapter letter and a paragraph that advance with the matches.
 */
#include "app/store/attachments_table.h"

#include <QStringList>
#include <memory>

#include "app/store/document_sentences.h"
#include "app/store/dossier_layout.h"
#include "app/store/dossier_services.h"
#include "app/store/dossier_tables.h"
#include "app/store/file_utils.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"

namespace arv {

using corvane::TCorvaneSession;
using corvane::TCorvaneTable;
using corvane::TDataSet;

namespace {

QString FieldText(TDataSet& Row, const char* Name) { return QString::fromStdString(Row.FieldByName(Name)->AsString()); }

QString SubjectText(TDataSet& Row) { return FieldText(Row, "COGNOME-RAGSOC") + QStringLiteral(" ") + FieldText(Row, "NOME"); }
QString LabelText(TDataSet& Row) { return FieldText(Row, "ETICHETTA"); }

// Descrizione is called while the source table stands on the row being listed, and must leave the
// cursor there.
struct AttachmentSource {
  const char* Table;
  const char* Marker;
  const char* TipoDescrizione;
  QString (*Descrizione)(TDataSet& Row);
  bool MayBeMissing;  // the check-list tables of a dossier are optional
};

// The order here decides the chapter letters. A source marked false is opened without an existence
// test, so its absence is not skipped over.
const AttachmentSource kSources[] = {
    {"SOGGETTI", kMarkerSoggetti, "Soggetti", SubjectText, false},
    {"ECOBONUS", kMarkerEcobonus, "Check list Ecobonus", LabelText, true},
    {"SISMABONUS", kMarkerSismabonus, "Check list Sismabonus", LabelText, true},
    {"BONUSFACCIATE", kMarkerBonusFacciate, "Check list Bonus facciate", LabelText, true},
    {"DOCCONTABILE", kMarkerDocContabile, "Documentazione contabile", DescribeAccountingDocument, false},
};

// The number is padded with zeros: marker $SOG$ and Id 42 search for "$SOG$00042*.*".
bool HasAttachments(const QString& Folder, const char* Marker, int64_t Id) {
  QStringList files;
  FindFiles(Folder, QString::fromLatin1(Marker) + QStringLiteral("%1").arg(Id, 5, 10, QLatin1Char('0')) + QStringLiteral("*.*"),
            files, false);
  return !files.isEmpty();
}

}  // namespace

// An existing table keeps its structure and loses only its rows; the definitions below apply only
// when it is created.
void CreateOrEmptyAllegatiTable(const std::string& Folder, TCorvaneSession& Session) {
  auto table = layout::NewDossierTable(Folder, Session, "ALLEGATI");
  if (table->Exists()) {
    table->EmptyTable();
    return;
  }
  layout::FieldWriter f(table->FieldDefs());
  f.String("CAPITOLO", 1);
  f.Integer("PARAGRAFO");
  f.AutoInc("IDUNICO");
  f.String("TIPO", 5);
  f.String("TIPODESCRIZIONE", 50);
  f.Memo("DESCRIZIONE");
  f.Integer("ID");
  // CAPITOLO and PARAGRAFO lead the key, so key order is the bundle's order.
  table->IndexDefs().Add("PrimaryIndex", "CAPITOLO;PARAGRAFO;IDUNICO", layout::PrimaryUnique());
  layout::CreateDossierTable(*table);
}

void BuildAttachmentsTable(PraticaDocument& Form) {
  TCorvaneSession& session = *Form.CorvaneSessionPRATICA;
  const std::string folder = Form.cArchivioPath.toStdString();
  CreateOrEmptyAllegatiTable(folder, session);
  TCorvaneTable allegati(nullptr);
  OpenDossierTable(allegati, &session, folder, "ALLEGATI", "", false);
  // Posting and saving must precede the loop, which reads the sources through table objects of its
  // own and not through the window's.
  PostAllTables(Form.Components());
  Form.DossierServices().SalvaCheckList(Form);

  // Starts one before "A" because the letter advances at a source's first match. If SOGGETTI has
  // no files and ECOBONUS has two rows with files, these become A 1 and A 2, and the next source
  // with files starts at B 1.
  char chapter = 'A' - 1;
  for (const AttachmentSource& source : kSources) {
    auto rows = layout::NewDossierTable(folder, session, source.Table);
    if (source.MayBeMissing && !rows->Exists()) continue;
    OpenDossierTable(*rows, &session, folder, source.Table, "", false);
    int paragraph = 0;
    for (rows->First(); !rows->Eof(); rows->Next()) {
      const int64_t id = rows->FieldByName("IDUNICO")->AsLargeInt();
      // Skipped before either counter moves, so the numbering has no gaps.
      if (!HasAttachments(Form.cArchivioPath, source.Marker, id)) continue;
      if (paragraph == 0) ++chapter;
      ++paragraph;
      allegati.Append();
      allegati.FieldByName("CAPITOLO")->SetAsString(std::string(1, chapter));
      allegati.FieldByName("PARAGRAFO")->SetAsInteger(paragraph);
      allegati.FieldByName("TIPO")->SetAsString(source.Marker);
      allegati.FieldByName("TIPODESCRIZIONE")->SetAsString(source.TipoDescrizione);
      allegati.FieldByName("DESCRIZIONE")->SetAsString(source.Descrizione(*rows).toStdString());
      allegati.FieldByName("ID")->SetAsInteger(static_cast<int32_t>(id));
      allegati.Post();
    }
  }
}

}  // namespace arv
