/*
 * Prints the bundle through the print form and reads the composed document back as sections,
 * tables and paragraphs. SetUp gives each report an options row and registers the bundle; a test
 * then changes the dossier, calls Print and looks up tables by heading and titles by section. The
 * section numbers show which reports ran, in what order and in which orientation. The last test
 * calls the composer directly to see an error pass through.
 */
#include "app/documents/bundle/dossier_bundle.h"

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <optional>

#include "app/documents/allocation/allocation_reports.h"
#include "app/documents/asseverations/asseveration_composer.h"
#include "app/documents/print/report_routines.h"
#include "app/documents/reports/economic_summary_report.h"
#include "app/documents/rtf_document.h"
#include "app/store/app_context.h"
#include "report_dossier_fixture.h"

namespace arv {
namespace {

// A table of the composed document: its section, its id, its first cell's
// text and the colour of that cell.
struct DocTable {
  int Section;
  int Id;
  QString Caption;
  // Resolved through ColorValue, so that it compares directly with 12632256.
  int Fill;
  // Counts the heading row too: one member in the chart gives 2.
  int Rows;
};

class DossierBundleTest : public ReportDossierTest {
 protected:
  void SetUp() override {
    ReportDossierTest::SetUp();
    const std::pair<corvane::TCorvaneTable*, const char*> tables[] = {{Doc->CorvaneTableSOGGETTI, "SOGGETTI"},
                                                                       {Doc->CorvaneTableDETTAGLIOUNITA, "DETTAGLIOUNITA"},
                                                                       {Doc->CorvaneTableORGANIGRAMMA, "ORGANIGRAMMA"}};
    for (const auto& [table, name] : tables)
      OpenDossierTable(*table, Doc->CorvaneSessionPRATICA, Work(), name, "", false);
    SetRow(kBundleRow, {{"FONTNAME", "DejaVu Sans"}, {"FONTSIZE", "10"}, {"FRONTESPIZIO", "false"},
                        {"ALLINEAMENTOSTAMPA", "1"}, {"TIPOSTAMPA", "1"}});
    // The rows other than 21 that the bundle can move to. One left out would make the composition
    // throw when its report is due.
    for (int key : {3, 4, 5, 6, 7, 8, 11, 14, 15, 16, 17, 18, 19, 20})
      SetRow(key, {{"FONTNAME", "DejaVu Sans"}, {"FONTSIZE", "9"}, {"FRONTESPIZIO", "true"}});
    SetDati({{"OGGETTO", std::string("Riqualificazione energetica del fabbricato")}});
    SetFirst(Work(), "PROFESSIONISTA", {{"COGNOME-RAGSOC", "Verdi"}, {"NOME", "Paolo"}});
    // SetFirst writes to the dossier's files, not through the window's open table, which has to
    // read the record again to show the name.
    Doc->CorvaneTablePROFESSIONISTA->Refresh();
    RegisterDossierBundle();
  }
  void TearDown() override {
    RegisterReportRoutine(kBundleRow, {});
    ReportDossierTest::TearDown();
  }

  void NameMember(const std::string& Qualifica, const std::string& Name) {
    corvane::TCorvaneTable& chart = *Doc->CorvaneTableORGANIGRAMMA;
    // The row for the role must already be in the chart; only its name is filled in. A failed
    // ASSERT leaves just this helper, and the test itself goes on.
    ASSERT_TRUE(chart.Locate("QUALIFICA", corvane::TVariant(Qualifica), {})) << Qualifica;
    chart.Edit();
    chart.FieldByName("NOMINATIVO")->SetAsString(Name);
    chart.Post();
  }
  void AddSubject(const std::string& Surname, const std::string& Name) {
    corvane::TCorvaneTable& subjects = *Doc->CorvaneTableSOGGETTI;
    subjects.Append();
    Write(subjects, {{"NATURA", std::string("PERSONA FISICA")}, {"COGNOME-RAGSOC", Surname}, {"NOME", Name}});
    subjects.Post();
  }

  // Prints kind 21 as a PDF; the file written.
  QString Print() {
    Show(kBundleRow);
    return Logic->BuildDocument();
  }
  std::vector<DocTable> Tables() const {
    std::vector<DocTable> out;
    const RtfDocument& doc = Logic->Toc1.Document();
    // Sections and blocks are walked in document order, so index k in the result is the table
    // printed after k others. Tables inside cells are not looked into.
    for (size_t s = 0; s < doc.Sections.size(); ++s)
      for (const Block& block : doc.Sections[s].Blocks)
        if (const auto* table = std::get_if<Table>(&block)) {
          const Cell& first = table->Rows.at(0).Cells.at(0);
          QString caption;
          for (const Inline& i : first.Paras.at(0).Inlines) caption += i.Text;
          out.push_back({int(s), table->Id, caption, doc.ColorValue(first.Fill), int(table->Rows.size())});
        }
    return out;
  }
  std::optional<DocTable> Find(const QString& Caption) const {
    for (const DocTable& t : Tables())
      if (t.Caption == Caption) return t;
    return std::nullopt;
  }
  QString CellText(int Id, int Row) const {
    for (const Section& section : Logic->Toc1.Document().Sections)
      for (const Block& block : section.Blocks)
        if (const auto* table = std::get_if<Table>(&block); table && table->Id == Id) {
          QStringList paras;
          for (const Paragraph& p : table->Rows.at(Row).Cells.at(0).Paras) {
            QString text;
            // Line breaks inside a paragraph and paragraph ends both become a newline, so a test
            // need not know which of them the writer used.
            for (const Inline& i : p.Inlines) text += i.kind == Inline::kLineBreak ? QStringLiteral("\n") : i.Text;
            paras << text;
          }
          return paras.join(QLatin1Char('\n'));
        }
    return {};
  }
  // The section of the first paragraph holding Text; -1 when none does.
  int SectionOf(const QString& Text) const {
    const RtfDocument& doc = Logic->Toc1.Document();
    for (const ParaRef& ref : doc.Paragraphs()) {
      QString text;
      // A title can be spread over several inlines, so they are joined before the search.
      for (const Inline& i : doc.ParagraphAt(ref).Inlines) text += i.Text;
      if (text.contains(Text)) return ref.Section;
    }
    return -1;
  }
  bool Landscape(int Section) const { return Logic->Toc1.Document().Sections.at(Section).Page.Landscape; }
};

// TIPOLOGIA 2 makes the building a single unit and the test sets no stage total, so neither
// allocations nor S.A.L. sections may appear. Three breaks, before the draft, the caps and the
// estimate, give four sections in all.
TEST_F(DossierBundleTest, NewSingleFamilyDossierPrintsDescriptionsDraftCapsAndTheEstimateOnly) {
  SetDati({{"TIPOLOGIA", int32_t(2)}});
  NameMember("PROGETTISTA ARCHITETTONICO", "Arch. Bianchi");
  AddWork(1, "ECOBONUS1", 0, {{"SPESAAMMISSIBILEMAX", 50000.0}, {"DETRAZIONEMAX", 55000.0}});
  const QString path = Print();
  EXPECT_EQ(path, WorkFile(QStringLiteral("2024.11.05.Fascicolo della pratica.PDF")));
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(Logic->cTitoloStampa, QStringLiteral("Fascicolo della pratica"));

  const std::vector<DocTable> tables = Tables();
  ASSERT_GE(tables.size(), 3u);
  // The descriptive tables: grey headings, one per table in order; no
  // beneficiaries without subjects.
  const std::vector<QString> headings = {"OGGETTO DELL'OPERA", "TECNICO REDATTORE", "ORGANIGRAMMA"};
  for (size_t k = 0; k < headings.size(); ++k) {
    EXPECT_EQ(tables[k].Caption, headings[k]);
    EXPECT_EQ(tables[k].Fill, 12632256) << k;
    EXPECT_EQ(tables[k].Section, 0) << k;
  }
  EXPECT_NE(tables[3].Caption, QStringLiteral("SOGGETTI BENEFICIARI"));
  EXPECT_FALSE(Find(QStringLiteral("SOGGETTI BENEFICIARI")));
  EXPECT_EQ(CellText(tables[0].Id, 1), QStringLiteral("Riqualificazione energetica del fabbricato"));
  EXPECT_TRUE(CellText(tables[1].Id, 1).contains(QStringLiteral("Paolo Verdi")));
  // Only the member with a name.
  EXPECT_EQ(tables[2].Rows, 2);
  EXPECT_TRUE(CellText(tables[2].Id, 1).startsWith(QStringLiteral("PROGETTISTA ARCHITETTONICO:\n")))
      << CellText(tables[2].Id, 1).toStdString();
  EXPECT_TRUE(CellText(tables[2].Id, 1).contains(QStringLiteral("Arch. Bianchi")));

  // Then the draft, the caps and the estimate, each in a section of its own;
  // the estimate in landscape although the bundle's row asks for portrait.
  const QString text = Logic->Toc1.Text();
  const int draft = SectionOf(QStringLiteral("Bozza degli edifici"));
  const int caps = SectionOf(QStringLiteral("Massimali di spesa"));
  const int estimate = SectionOf(QStringLiteral("Quadro economico preventivo"));
  EXPECT_EQ(draft, 1);
  EXPECT_EQ(caps, 2);
  EXPECT_EQ(estimate, 3);
  EXPECT_FALSE(Landscape(0));
  EXPECT_FALSE(Landscape(caps));
  EXPECT_TRUE(Landscape(estimate));
  EXPECT_EQ(int(Logic->Toc1.Document().Sections.size()), 4);
  EXPECT_FALSE(text.contains(QStringLiteral("Ripartizione delle spese")));
  EXPECT_FALSE(text.contains(QStringLiteral("S.A.L.")));
  // Table ids never repeat.
  std::vector<int> ids;
  for (const DocTable& t : tables) ids.push_back(t.Id);
  // adjacent_find sees only neighbours, so the ids are sorted first. They stay distinct because
  // one running number passes through the descriptive tables and the reports.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  // The options stand on the bundle's row again.
  EXPECT_EQ(Logic->CorvaneTableGESTIONESTAMPE().FieldByName("IDSTAMPA")->AsInteger(), kBundleRow);
}

TEST_F(DossierBundleTest, CondominiumGetsAllocationsAndTheSalsWithAStoredTotal) {
  AddCondominium();
  AddSubject("Rossi", "Mario");
  // The final S.A.L. has a stored total but no works: it is printed, and
  // recomputed to 0. S.A.L. 1 has works but no stored total: left out.
  SetDati({{"SAL1TOTALEINTERVENTI", 0.0}, {"SAL2TOTALEINTERVENTI", 0.0}, {"SALFINALETOTALEINTERVENTI", 1500.0}});
  // Gives S.A.L. 1 an amount of 4000 in its works while its stored total stays 0, so printing by
  // works and printing by stored total would differ.
  Doc->CorvaneTableINTERVENTI->First();
  Doc->CorvaneTableINTERVENTI->Edit();
  Doc->CorvaneTableINTERVENTI->FieldByName("SAL1IMPONIBILE")->SetAsFloat(4000);
  Doc->CorvaneTableINTERVENTI->Post();
  const QString path = Print();
  ASSERT_FALSE(path.isEmpty());

  const std::optional<DocTable> beneficiaries = Find(QStringLiteral("SOGGETTI BENEFICIARI"));
  ASSERT_TRUE(beneficiaries);
  EXPECT_TRUE(CellText(beneficiaries->Id, 1).contains(QStringLiteral("Rossi")));
  // No member was given a name, so the filtered chart is empty and its heading is left out.
  EXPECT_FALSE(Find(QStringLiteral("ORGANIGRAMMA")));

  const QString text = Logic->Toc1.Text();
  struct Expected {
    const char* Title;
    bool Printed;
  };
  // Listed in the order of printing, which the loop below relies on.
  const Expected expected[] = {
      {"Ripartizione delle spese - riepilogo - preventivo", true},
      {"Ripartizione delle spese - dettaglio - preventivo", true},
      {"Quadro economico S.A.L. n. 1", false},
      {"Ripartizione delle spese - riepilogo - S.A.L. n. 1", false},
      {"Quadro economico S.A.L. n. 2", false},
      {"Quadro economico S.A.L. finale", true},
      {"Ripartizione delle spese - riepilogo - S.A.L. finale", true},
      {"Ripartizione delle spese - dettaglio - S.A.L. finale", true},
  };
  int last = -1;
  for (const Expected& e : expected) {
    const int section = SectionOf(QString::fromUtf8(e.Title));
    EXPECT_EQ(section >= 0, e.Printed) << e.Title;
    if (section < 0) continue;
    // Strictly greater, starting from -1: two titles in one section would fail as well as two in
    // the wrong order.
    EXPECT_GT(section, last) << e.Title;
    EXPECT_TRUE(Landscape(section)) << e.Title;
    last = section;
  }
  // The window's own table is checked: the 1500 stored before printing has been replaced by the
  // recomputed total of a stage without works.
  EXPECT_EQ(Doc->CorvaneTableDATI->FieldByName("SALFINALETOTALEINTERVENTI")->AsFloat(), 0);
  EXPECT_EQ(Logic->CorvaneTableGESTIONESTAMPE().FieldByName("IDSTAMPA")->AsInteger(), kBundleRow);
}

// With row 3 gone the draft on row 4 is still composed first, so the error comes in the middle of
// the run, when the options no longer stand on 21.
TEST_F(DossierBundleTest, AMissingOptionsRowStopsWithItsNameAndTheOptionsBackOnTheBundle) {
  {
    // The inner block closes this second table before the form is shown, so the deletion is stored
    // by then.
    corvane::TCorvaneTable table(nullptr);
    OpenDossierTable(table, Doc->CorvaneSessionPRATICA, Work(), "GESTIONESTAMPE", "", false);
    ASSERT_TRUE(table.FindKey({corvane::TVariant(int32_t(kSpendingCapsRow))}));
    table.Delete();
  }
  Show(kBundleRow);
  try {
    // Caught by hand so that the message can be compared, which EXPECT_THROW does not do.
    // ADD_FAILURE covers a run without an error.
    ComposeDossierBundle(*Logic);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Opzioni di stampa del documento n. 3 non trovate");
  }
  // By now the stack has unwound, so the destructor that moves the options back has run.
  EXPECT_EQ(Logic->CorvaneTableGESTIONESTAMPE().FieldByName("IDSTAMPA")->AsInteger(), kBundleRow);
}

}  // namespace
}  // namespace arv
