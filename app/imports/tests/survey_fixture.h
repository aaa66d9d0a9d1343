// The survey import over the built seed: a context whose SystemPath and
// TempPath lie in a fresh folder, a dossier made from the seed (its UNITA
// and SOGGETTI open), scripted services, and helpers that read the rows of
// the survey's memory tables.
#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "app/imports/survey_import_logic.h"
#include "app/imports/survey_tables.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"
#include "register_fixture.h"
#include "tests/fixtures/survey/survey_pdf_builder.h"
#include "upgraded_dossier.h"

// Texts print as text in the tests' failure messages.
inline void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }
inline void PrintTo(const QStringList& Texts, std::ostream* Out) {
  *Out << "{";
  for (const QString& t : Texts) *Out << "\n  \"" << t.toStdString() << "\"";
  *Out << " }";
}

namespace arv {

class SurveyTest : public RegisterTest {
 protected:
  // The dossier's table Name, in a dossier made from the seed.
  corvane::TCorvaneTable& Dossier(const char* Name) {
    const std::string folder = Temp() + "/dossier";
    if (!std::filesystem::exists(folder)) CopyUpgradedDossier(folder, System(), Temp());
    auto& slot = dossier_[Name];
    if (!slot) {
      slot = std::make_unique<corvane::TCorvaneTable>(nullptr);
      slot->SetDatabaseName(folder);
      slot->SetTableName(Name);
      slot->Open();
    }
    return *slot;
  }
  // A logic over the dossier's UNITA and SOGGETTI that has read Pages.
  SurveyImportLogic& Read(const QStringList& Pages, int Tipologia = 1, bool Silent = false, bool Xls = false) {
    logic_ = std::make_unique<SurveyImportLogic>(Context, Services, QStringLiteral("visura.pdf"), &Dossier("UNITA"),
                                                 &Dossier("SOGGETTI"), Xls, Tipologia, Silent);
    logic_->Opener = [this](const QString& Path) {
      opened_ << Path;
      return kShellOpenSucceeded;
    };
    result_ = logic_->ReadLines(Pages);
    return *logic_;
  }

  static QString Value(corvane::TDataSet& Table, const char* Field) {
    return QString::fromStdString(Table.FieldByName(Field)->AsString());
  }
  // Fields of every row of Table, in its order, joined by "|".
  static QStringList Rows(corvane::TDataSet& Table, const QStringList& Fields) {
    QStringList rows;
    for (Table.First(); !Table.Eof(); Table.Next()) {
      QStringList row;
      for (const QString& f : Fields) row << Value(Table, f.toLatin1().constData());
      rows << row.join(u'|');
    }
    Table.First();
    return rows;
  }

  std::map<std::string, std::unique_ptr<corvane::TCorvaneTable>> dossier_;
  std::unique_ptr<SurveyImportLogic> logic_;
  bool result_ = false;
  QStringList opened_;
};

}  // namespace arv
