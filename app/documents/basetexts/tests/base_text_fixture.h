// A dossier for the base-text tests: the print form's fixture (seeded
// system folder with the base texts in TESTI, scripted services on
// 05/11/2024) with SOGGETTI and UNITA open too, helpers that add subjects
// and units, and the composition logic of one base text.
#pragma once

#include <QFile>
#include <initializer_list>
#include <utility>

#include "app/documents/basetexts/compose_base_text_logic.h"
#include "print_form_fixture.h"

namespace arv {

using FieldValues = std::vector<std::pair<std::string, std::string>>;

class BaseTextTest : public PrintFormTest {
 protected:
  void SetUp() override {
    PrintFormTest::SetUp();
    OpenDossierTable(*Doc->CorvaneTableSOGGETTI, Doc->CorvaneSessionPRATICA, Work(), "SOGGETTI", "", false);
    OpenDossierTable(*Doc->CorvaneTableUNITA, Doc->CorvaneSessionPRATICA, Work(), "UNITA", "", false);
  }
  void TearDown() override {
    Compose.reset();
    PrintFormTest::TearDown();
  }

  static void Put(corvane::TCorvaneTable& Table, const FieldValues& Values, bool Append) {
    if (Append)
      Table.Append();
    else
      Table.Edit();
    for (const auto& [field, value] : Values) Table.FieldByName(field)->SetAsString(value);
    Table.Post();
  }
  // A subject; its IDUNICO.
  QString AddSubject(const FieldValues& Values) {
    Put(*Doc->CorvaneTableSOGGETTI, Values, true);
    return QString::fromStdString(Doc->CorvaneTableSOGGETTI->FieldByName("IDUNICO")->AsString());
  }
  QString AddPerson(const std::string& Surname, const std::string& Name, const std::string& Sex,
                    const FieldValues& More = {}) {
    FieldValues values{{"COGNOME-RAGSOC", Surname}, {"NOME", Name}, {"NATURA", "PERSONA FISICA"}, {"SESSO", Sex}};
    values.insert(values.end(), More.begin(), More.end());
    return AddSubject(values);
  }
  void SetDati(const FieldValues& Values) { Put(*Doc->CorvaneTableDATI, Values, false); }
  void SetProfessional(const FieldValues& Values) { Put(*Doc->CorvaneTablePROFESSIONISTA, Values, false); }

  QString BaseText(const QString& Name) const {
    return QString::fromStdString(System()) + QStringLiteral("/TESTI/") + Name;
  }
  // The logic of the base text Name (a file of TESTI, or any path), shown.
  ComposeBaseTextLogic& Open(const QString& Name) {
    Compose.reset();
    Compose = std::make_unique<ComposeBaseTextLogic>(Services, *Doc, QString::fromStdString(System()));
    Compose->cFileName = Name.contains(u'/') ? Name : BaseText(Name);
    Compose->FormShow();
    return *Compose;
  }
  void Check(std::initializer_list<bool> Checks) {
    int i = 0;
    for (bool on : Checks) Compose->Subjects.at(i++).Checked = on;
  }
  QString WriteBaseText(const QString& Name, const QByteArray& Rtf) {
    const QString path = QString::fromStdString(Root / "bases");
    QDir().mkpath(path);
    QFile file(path + u'/' + Name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Rtf);
    return file.fileName();
  }
  static QByteArray Rtf(const QByteArray& Body) {
    return QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 ") + Body + "\\par}";
  }

  std::unique_ptr<ComposeBaseTextLogic> Compose;
};

}  // namespace arv
