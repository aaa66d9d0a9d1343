// TImportaVisureForm through its widgets, offscreen: the program's importer
// over a real survey PDF opens it modally; the check boxes, the popup, the
// single-family refusal that keeps it open, and OK. With ARV_GRAB_DIR set the
// test leaves a picture of the dialog there.
#include "app/imports/importa_visure_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "app/imports/program_dossier_importers.h"
#include "app/testing/modal_waiter.h"
#include "survey_fixture.h"

namespace arv {
namespace {

using ImportaVisureFormTest = SurveyTest;

// The survey goes through the real importer: the PDF is built, the dialog is driven from the
// callback, and the dossier tables are checked once the import call has returned.
TEST_F(ImportaVisureFormTest, TheProgramsImporterShowsTheDialogAndOkInserts) {
  QTemporaryDir dir;
  SurveyPdfBuilder pdf;
  pdf.Municipality(QStringLiteral("FORLÌ (Codice D704)")).Heading(QStringLiteral("Catasto Fabbricati"));
  pdf.Building({"1", "", "12", "345", "3", "", "A/2", "3", "5,5 vani", "Euro 2.071,35", "VIA ROMA, 5;"});
  // This row has no number, only a sheet and a parcel. It still gets a grid row of its own, so the
  // grid shows 3 rows while the message at the end counts 2 units, as many as the numbered rows.
  pdf.Building({"", "", "12", "346", "", "", "", "", "", "", ""});
  pdf.Building({"2", "", "14", "20", "1", "", "C/6", "1", "18 m²", "Euro 90,00", "VIA ROMA, 7;"});
  pdf.Holder(QStringLiteral("ROSSI Mario nato a FORLÌ il 01/01/1970"), QStringLiteral("RSSMRA70A01D704X"));
  const QString path = dir.filePath(QStringLiteral("visura.pdf"));
  ASSERT_TRUE(pdf.Save(path));
  ProgramDossierImporters importers(Context, Services, nullptr);
  ASSERT_TRUE(importers.Has(DossierImporter::CadastralSurvey));
  bool shown = false;
  // The callback must be registered before the import starts, because the import call does not
  // return while the modal dialog is open. The flag proves that the checks inside really ran.
  OnModal<TImportaVisureForm>([&](TImportaVisureForm& form) {
    shown = true;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Importa dati da visura (formato PDF)"));
    EXPECT_EQ(form.Tabs()->tabText(0), QStringLiteral("Dati catastali"));
    EXPECT_EQ(form.Tabs()->tabText(1), QStringLiteral("Soggetti"));
    QAbstractItemModel* units = form.UnitsGrid()->model();
    ASSERT_EQ(units->rowCount(), 3);
    QStringList headers;
    for (int c = 0; c < units->columnCount(); ++c) headers << units->headerData(c, Qt::Horizontal).toString();
    // Column 0 holds the check boxes, so mid(1) leaves its title out of the comparison.
    EXPECT_EQ(headers.mid(1), (QStringList{"Comune", "Catasto", "Foglio", "Mappale", "Sub.", "Categoria"}));
    // The survey heading reads "FORLÌ (Codice D704)"; the grid keeps the name without the code in
    // brackets.
    EXPECT_EQ(units->data(units->index(0, 1)).toString(), QString::fromUtf8("FORLÌ"));
    EXPECT_EQ(units->data(units->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(units->flags(units->index(0, 0)) & Qt::ItemIsUserCheckable);
    // The data columns are read-only: in this grid the user chooses rows and does not correct
    // them.
    EXPECT_FALSE(units->flags(units->index(0, 1)) & Qt::ItemIsEditable);
    // Type 2 takes one unit: OK refuses and the dialog stays.
    form.OkButton()->click();
    EXPECT_TRUE(form.isVisible());
    // Untick all, tick the first unit by its check box; the holders tab keeps its ticks.
    QList<QAction*> items = form.Popup()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Seleziona tutti"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Deseleziona tutti"));
    items[1]->trigger();
    // The last row is the one checked, and it was ticked on opening like the others, so the
    // command must have reached beyond the first row.
    EXPECT_EQ(units->data(units->index(2, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(units->setData(units->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    QAbstractItemModel* holders = form.HoldersGrid()->model();
    ASSERT_EQ(holders->rowCount(), 1);
    EXPECT_EQ(holders->data(holders->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    if (const QString grabs = qEnvironmentVariable("ARV_GRAB_DIR"); !grabs.isEmpty())
      form.grab().save(grabs + QStringLiteral("/importa_visure.png"));
    // With a single unit ticked the same button now accepts, the dialog closes and the import call
    // below can return.
    form.OkButton()->click();
  });
  // The 2 is the building type that limits the dossier to one unit, which is what makes the first
  // OK refuse.
  EXPECT_TRUE(importers.ImportCadastralSurvey(path, &Dossier("UNITA"), &Dossier("SOGGETTI"), false, 2, false));
  EXPECT_TRUE(shown);
  // The order matters: the summary of what was read comes first and the refusal second. The
  // summary's 2 units are therefore not the number inserted, which is 1.
  EXPECT_EQ(Messages(), (QStringList{QString::fromUtf8("Operazione terminata. Sono state importate 2 unità immobiliari "
                                                       "e un soggetto."),
                                     QString::fromUtf8(kSurveySingleUnitRule) + u'.'}));
  corvane::TCorvaneTable& units = Dossier("UNITA");
  ASSERT_EQ(units.RecordCount(), 1);
  units.First();
  // Parcel 345 is that of the first row, the only one ticked again, so the ticks decide what is
  // inserted.
  EXPECT_EQ(Value(units, "MAPPALE"), QStringLiteral("345"));
  EXPECT_EQ(Value(units, "DESCRIZIONE"), QString());  // type 2: no numbered description
  // The holder was never unticked, so it must be found in the dossier by its tax code.
  EXPECT_TRUE(Dossier("SOGGETTI").Locate("CODFIS", corvane::TVariant(std::string("RSSMRA70A01D704X")), {}));
}

}  // namespace
}  // namespace arv
