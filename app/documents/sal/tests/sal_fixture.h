// A dossier of the seed for the S.A.L. documents: two flats of two
// beneficiaries, a driving work on the common parts and a driven work in
// the first flat, with amounts for the estimate and the three stages that
// the amount engine totals and allocates; the economic summary, allocation
// and S.A.L. reports registered, the base-text resolver installed, and
// every GESTIONESTAMPE row the emission reads given a font and size of its
// own ("Font 6" at 9 for row 6, ...), so that a composed document shows
// which row each part used.
#pragma once

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <set>

#include "app/documents/allocation/allocation_reports.h"
#include "app/documents/basetexts/compose_base_text_logic.h"
#include "app/documents/print/report_routines.h"
#include "app/documents/render/pdf_exporter.h"
#include "app/documents/reports/economic_summary_report.h"
#include "app/documents/sal/sal_emission.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/app_context.h"
#include "app/store/record_helpers.h"
#include "print_form_fixture.h"

namespace arv {

// The font and size each options row is given.
struct RowFont {
  int Key;
  int Size;
};
inline constexpr RowFont kRowFonts[] = {{25, 10}, {26, 10}, {27, 10}, {6, 9},   {7, 9},   {8, 9},
                                        {15, 8},  {17, 8},  {19, 8},  {16, 7},  {18, 7},  {20, 7},
                                        {29, 11}, {30, 11}, {31, 11}, {11, 12}, {22, 10}, {23, 10}, {24, 10}};
inline constexpr const char* kLockFile = "corvane.lck";
inline QString RowFontName(int Key) { return QStringLiteral("Font %1").arg(Key); }

class SalTest : public PrintFormTest {
 protected:
  void SetUp() override {
    PrintFormTest::SetUp();
    RegisterEconomicSummaryReport();
    RegisterAllocationReports(Context);
    RegisterSalReports(Context);
    InstallBaseTextResolver(Services, [this] { return QString::fromStdString(System()); });
    for (const RowFont& r : kRowFonts)
      SetRow(r.Key, {{"FONTNAME", RowFontName(r.Key).toStdString()},
                     {"FONTSIZE", std::to_string(r.Size)},
                     {"FRONTESPIZIO", "false"},
                     {"DESCRIZIONE", "Titolo " + std::to_string(r.Key)}});
    AddBuilding();
  }
  void TearDown() override {
    for (int code : {6, 7, 8, 11, 5, 14, 15, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31})
      RegisterReportRoutine(code, {});
    SetPlaceholderResolver(nullptr);
    PdfExporter::SetWriteFault({});
    ProgramExcelCells() = {};
    PrintFormTest::TearDown();
  }

  void SetDati(const std::vector<std::pair<std::string, corvane::TVariant>>& Values) {
    corvane::TCorvaneTable& dati = *Doc->CorvaneTableDATI;
    if (dati.State() == corvane::dsBrowse) dati.Edit();
    for (const auto& [name, value] : Values) dati.FieldByName(name)->SetAsVariant(value);
    dati.Post();
  }

  // What the dossier window does before it opens the print form for the
  // emission of Stage (2 to 4): the estimate and the stage totalled, the
  // stage allocated over units and subjects.
  void Prepare(int Stage) {
    Doc->CalcolaTotaliInterventi(1, false, false);
    Doc->CalcolaTotaliInterventi(Stage, false, false);
    Doc->CalcolaRipartizioneSpese(Stage, false);
    Doc->CalcolaRipartizioneSoggetti(Stage);
    PostIfEditing(Doc->CorvaneTableDATI);
  }

  // Shows the print form of Kind and presses its print button.
  bool Emit(int Kind) {
    Show(Kind);
    return Logic->Print();
  }

  // Every file of the working folder but Except and the engine's lock file
  // (which records who has which table open): its name, size, time of
  // change and digest, one line each, by name.
  std::vector<std::string> Folder(const QString& Except = {}) const {
    std::vector<std::string> out;
    const QDir dir(QString::fromStdString(Work()));
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
      if (info.fileName() == Except || info.fileName().compare(QLatin1String(kLockFile), Qt::CaseInsensitive) == 0)
        continue;
      QFile file(info.filePath());
      QByteArray digest;
      if (file.open(QIODevice::ReadOnly)) digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
      out.push_back(QStringLiteral("%1 %2 %3 %4")
                                 .arg(info.fileName())
                                 .arg(info.size())
                                 .arg(info.lastModified().toMSecsSinceEpoch())
                                 .arg(QString::fromLatin1(digest.toHex()))
                                 .toStdString());
    }
    return out;
  }
  // The lines of After that are not in Before ("+ ") and those of Before
  // that are gone ("- ").
  static std::vector<std::string> Changes(const std::vector<std::string>& Before,
                                          const std::vector<std::string>& After) {
    std::vector<std::string> out;
    for (const std::string& line : After)
      if (std::find(Before.begin(), Before.end(), line) == Before.end()) out.push_back("+ " + line);
    for (const std::string& line : Before)
      if (std::find(After.begin(), After.end(), line) == After.end()) out.push_back("- " + line);
    return out;
  }

  // The fonts of the text runs of a section, by name.
  std::set<QString> SectionFonts(const Section& S, const QString& Except = {}) const {
    const RtfDocument& doc = Logic->Toc1.Document();
    std::set<QString> out;
    const auto add = [&](const Paragraph& P) {
      QString text;
      for (const Inline& i : P.Inlines) text += i.kind == Inline::kRun ? i.Text : QString();
      if (!Except.isEmpty() && text == Except) return;
      for (const Inline& i : P.Inlines)
        if (i.kind == Inline::kRun && !i.Text.trimmed().isEmpty()) out.insert(doc.Fonts[i.Format.Font].Name);
    };
    for (const Block& b : S.Blocks) {
      if (const auto* p = std::get_if<Paragraph>(&b)) add(*p);
      if (const auto* t = std::get_if<Table>(&b))
        for (const Row& r : t->Rows)
          for (const Cell& c : r.Cells)
            for (const Paragraph& p : c.Paras) add(p);
    }
    return out;
  }
  // The texts of the top-level paragraphs of a section that are not empty.
  static QStringList SectionParagraphs(const Section& S) {
    QStringList out;
    for (const Block& b : S.Blocks)
      if (const auto* p = std::get_if<Paragraph>(&b)) {
        QString text;
        for (const Inline& i : p->Inlines) text += i.kind == Inline::kRun ? i.Text : QString();
        if (!text.trimmed().isEmpty()) out << text;
      }
    return out;
  }
  int OptionsKey() { return Logic->CorvaneTableGESTIONESTAMPE().FieldByName("IDSTAMPA")->AsInteger(); }

  AppContext Context;
  int64_t FirstFlat = 0;

 private:
  void AddBuilding() {
    const std::string work = Work();
    OpenDossierTable(*Doc->CorvaneTableUNITA, Doc->CorvaneSessionPRATICA, work, "UNITA", "", false);
    OpenDossierTable(*Doc->CorvaneTableINTERVENTI, Doc->CorvaneSessionPRATICA, work, "INTERVENTI", "", false);
    // The placeholders of the titles read the window's subjects too.
    OpenDossierTable(*Doc->CorvaneTableSOGGETTI, Doc->CorvaneSessionPRATICA, work, "SOGGETTI", "", false);
    corvane::TCorvaneTable& subjects = *Doc->CorvaneTableSOGGETTI;
    QStringList ids;
    for (const auto& [surname, name] : {std::pair{"Rossi", "Maria"}, std::pair{"Bianchi", "Luca"}}) {
      subjects.Append();
      subjects.FieldByName("COGNOME-RAGSOC")->SetAsString(surname);
      subjects.FieldByName("NOME")->SetAsString(name);
      subjects.Post();
      ids << QString::number(subjects.FieldByName("IDUNICO")->AsLargeInt());
    }
    corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
    for (int order = 1; order <= 2; ++order) {
      units.Append();
      units.FieldByName("ORDINE")->SetAsInteger(order);
      units.FieldByName("DESCRIZIONE")->SetAsString("Appartamento " + std::to_string(order));
      units.FieldByName("SUB")->SetAsString(std::to_string(order + 2));
      units.FieldByName("MILLESIMI")->SetAsFloat(500);
      units.FieldByName("MILLESIMIIMPIANTI")->SetAsFloat(500);
      units.FieldByName("IDSOGGETTIBENEFICIARI")->SetAsString(ids[order - 1].toStdString());
      units.Post();
      if (order == 1) FirstFlat = units.FieldByName("IDUNICO")->AsLargeInt();
    }
    AddWork(1, "ECOBONUS1", 0, "Cappotto termico", {40000, 15000, 30000, 40000});
    AddWork(4, "TRAINATI1", FirstFlat, "Sostituzione infissi", {10000, 4000, 8000, 10000});
    SetDati({{"TIPOLOGIA", int32_t(1)}});
  }
  // A work with its taxable amounts for the estimate and the three stages.
  void AddWork(int Order, const std::string& Campo, int64_t Unit, const std::string& Description,
               const std::array<double, 4>& Taxable) {
    corvane::TCorvaneTable& works = *Doc->CorvaneTableINTERVENTI;
    works.Append();
    works.FieldByName("ORDINE")->SetAsInteger(Order);
    works.FieldByName("CAMPO")->SetAsString(Campo);
    works.FieldByName("GRUPPO")->SetAsString("Gruppo " + Campo);
    works.FieldByName("IDUNITA")->SetAsLargeInt(Unit);
    works.FieldByName("DESCRIZIONE")->SetAsString(Description);
    works.FieldByName("PERCDETRAZIONE")->SetAsFloat(110);
    for (int s = 1; s <= 4; ++s) {
      const std::string p = StagePrefix(s).toStdString();
      works.FieldByName(p + "IMPONIBILE")->SetAsFloat(Taxable[s - 1]);
      works.FieldByName(p + "ALIQUOTAIVA")->SetAsFloat(10);
    }
    works.Post();
  }
};

}  // namespace arv
