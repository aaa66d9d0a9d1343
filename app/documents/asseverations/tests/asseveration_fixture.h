// A dossier made from the built seed (templates included) for the buildings
// draft and the sworn statements: the print form's fixture with the
// window's UNITA and SOGGETTI open, helpers that add units, subjects,
// interventions, sworn-statement rows and organisation-chart members, and
// readers of the control's text and tables.
#pragma once

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <string>
#include <utility>
#include <vector>

#include "app/documents/basetexts/compose_base_text_logic.h"
#include "app/documents/print/report_routines.h"
#include "app/documents/ter_control.h"
#include "print_form_fixture.h"

namespace arv {

using FieldValues = std::vector<std::pair<std::string, corvane::TVariant>>;

class AsseverationTest : public PrintFormTest {
 protected:
  void SetUp() override {
    PrintFormTest::SetUp();
    OpenDossierTable(*Doc->CorvaneTableUNITA, Doc->CorvaneSessionPRATICA, Work(), "UNITA", "", false);
    OpenDossierTable(*Doc->CorvaneTableSOGGETTI, Doc->CorvaneSessionPRATICA, Work(), "SOGGETTI", "", false);
    InstallBaseTextResolver(Services, [this] { return QString::fromStdString(System()); });
  }
  void TearDown() override {
    SetPlaceholderResolver(nullptr);
    PrintFormTest::TearDown();
  }

  static void Write(corvane::TDataSet& Table, const FieldValues& Values) {
    for (const auto& [name, value] : Values) Table.FieldByName(name)->SetAsVariant(value);
  }
  // Appends a row to a table of the working folder; its IDUNICO.
  int64_t Append(const std::string& Name, const FieldValues& Values) {
    corvane::TCorvaneTable table(nullptr);
    OpenDossierTable(table, Doc->CorvaneSessionPRATICA, Work(), Name, "", false);
    table.Append();
    Write(table, Values);
    table.Post();
    corvane::TField* id = table.FindField("IDUNICO");
    return id ? id->AsLargeInt() : 0;
  }
  // Sets fields of the window's DATI (or PROFESSIONISTA) row and posts.
  void SetDati(const FieldValues& Values) { Edit(*Doc->CorvaneTableDATI, Values); }
  void SetProfessional(const FieldValues& Values) { Edit(*Doc->CorvaneTablePROFESSIONISTA, Values); }
  static void Edit(corvane::TCorvaneTable& Table, const FieldValues& Values) {
    Table.Edit();
    Write(Table, Values);
    Table.Post();
  }
  int64_t AddUnit(const FieldValues& Values) {
    FieldValues all = {{"ORDINE", int32_t(++units_)}};
    all.insert(all.end(), Values.begin(), Values.end());
    const int64_t id = Append("UNITA", all);
    Doc->CorvaneTableUNITA->Refresh();
    return id;
  }
  int64_t AddSubject(const std::string& Surname, const std::string& Name, const std::string& TaxCode) {
    const int64_t id = Append("SOGGETTI", {{"COGNOME-RAGSOC", Surname}, {"NOME", Name}, {"CODFIS", TaxCode}});
    Doc->CorvaneTableSOGGETTI->Refresh();
    return id;
  }
  int64_t AddWork(const std::string& Campo, int64_t Unit, const FieldValues& Values = {}) {
    FieldValues all = {{"ORDINE", int32_t(++works_)}, {"CAMPO", Campo}, {"IDUNITA", int32_t(Unit)}};
    all.insert(all.end(), Values.begin(), Values.end());
    return Append("INTERVENTI", all);
  }
  void AddSworn(int Sal, int64_t Unit, const FieldValues& Values) {
    FieldValues all = {{"IDSAL", int32_t(Sal)}, {"IDUNITA", int32_t(Unit)}};
    all.insert(all.end(), Values.begin(), Values.end());
    Append("ASSEVERAZIONI", all);
  }
  // Fields of the organisation chart's member Qualifica.
  void SetMember(const std::string& Qualifica, const FieldValues& Values) {
    corvane::TCorvaneTable table(nullptr);
    OpenDossierTable(table, Doc->CorvaneSessionPRATICA, Work(), "ORGANIGRAMMA", "", false);
    ASSERT_TRUE(table.Locate("QUALIFICA", corvane::TVariant(Qualifica), {})) << Qualifica;
    Edit(table, Values);
  }

  // A system-folder template replaced by Rtf.
  void WriteTemplate(int Annex, int Part, const QByteArray& Rtf) {
    QFile file(QString::fromStdString(System()) +
               QStringLiteral("/ASSEVERAZIONI/ASSEVERAZIONE_110_ALLEGATO%1_%2.rtf").arg(Annex).arg(Part));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Rtf);
  }
  // A one-paragraph RTF whose text is Text (ASCII, "\n" between paragraphs).
  static QByteArray PlainRtf(const QString& Text, int PaperWidth = 11906) {
    QByteArray body;
    for (const QString& line : Text.split(QLatin1Char('\n')))
      body += "\\pard " + line.toLatin1() + "\\par\n";
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw" + QByteArray::number(PaperWidth) +
           "\\paperh16838\n" + body + "}";
  }

  // The placeholders "$...$" left in Text.
  static QStringList LeftPlaceholders(const QString& Text) {
    QStringList out;
    static const QRegularExpression re(QStringLiteral("\\$[A-Za-z0-9.\\-]+\\$"));
    for (auto it = re.globalMatch(Text); it.hasNext();) out << it.next().captured(0);
    return out;
  }
  QStringList TempFiles() const {
    return QDir(QString::fromStdString(Temp())).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
  }

  int units_ = 0, works_ = 0;
};

}  // namespace arv
