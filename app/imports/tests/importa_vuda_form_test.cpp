// TImportaVudaForm through its widgets, offscreen: the program's importer
// over a ".VUDA" file opens it modally; the pages and their buttons, the
// grids' check boxes and read-only details, the insertion and "Annulla".
// With ARV_GRAB_DIR set the test leaves pictures of both pages there.
#include "app/imports/importa_vuda_form.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>

#include "app/imports/program_dossier_importers.h"
#include "app/testing/modal_waiter.h"
#include "vuda_fixture.h"

namespace arv {
namespace {

using namespace testing_vuda;
namespace s = testing_vuda::subject;
namespace p = testing_vuda::property;

// Provides a file with two subjects and two properties, each pair differing in what the dialog
// must show or leave out.
class ImportaVudaFormTest : public VudaTest {
 protected:
  // Writes the file and returns its path. The line order is also the grid order: heir and
  // renouncer in rows 0 and 1 of the subjects, house and field in rows 0 and 1 of the properties.
  QString File() {
    VudaLine heir = HeirLine();
    VudaLine renouncer("04");
    renouncer.Put(s::Type, "2").Put(s::Surname, "D'ANDREA").Put(s::Name, "LUCIA").Put(s::Status, "1");
    renouncer.Put(s::Town, "RIMINI").Put(s::Province, "RN");
    VudaLine house("05");
    // The income is written as bare digits whose last two are the cents: 00000098705 is shown as
    // "987,05". The 6 rooms are shown as "vani 6".
    house.Put(p::Municipality, "CESENA")
        .Put(p::Province, "FC")
        .Put(p::Register, "CF")
        .Put(p::Sheet, "12")
        .Put(p::Parcel, "345")
        .Put(p::Sub, "3")
        .Put(p::Category, "A/3")
        .Put(p::Rooms, "6")
        .Put(p::Income, "00000098705");
    VudaLine field("05");
    // Land has no rooms and no income here, only an area, so its details must show "1,2034 ha" and
    // an empty income.
    field.Put(p::Municipality, "CESENA").Put(p::Province, "FC").Put(p::Register, "CT").Put(p::Sheet, "40");
    field.Put(p::Parcel, "88").Put(p::Hectares, "1,2034");
    return WriteVudaFile(QStringLiteral("successione.VUDA"), VudaFileBytes({heir, renouncer, house, field}));
  }
  // The name must carry its extension, since save() takes the picture format from it. Without
  // ARV_GRAB_DIR nothing is written.
  void Grab(QWidget& Form, const char* Name) {
    if (const QString grabs = qEnvironmentVariable("ARV_GRAB_DIR"); !grabs.isEmpty())
      Form.grab().save(grabs + u'/' + QLatin1String(Name));
  }
};

// Starts from column 1 because column 0 holds the check boxes in both grids.
QStringList Headers(QAbstractItemModel& Model) {
  QStringList headers;
  for (int c = 1; c < Model.columnCount(); ++c) headers << Model.headerData(c, Qt::Horizontal).toString();
  return headers;
}

// Goes through both pages, back and forth once, and then compares the inserted rows with the ticks
// made on the way.
TEST_F(ImportaVudaFormTest, TheProgramsImporterShowsBothPagesAndAvantiInserts) {
  ProgramDossierImporters importers(Context, Services, nullptr);
  ASSERT_TRUE(importers.Has(DossierImporter::VudaFile));
  bool shown = false;
  OnModal<TImportaVudaForm>([&](TImportaVudaForm& form) {
    shown = true;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Importazione dati da VU.D.A. II"));
    EXPECT_EQ(form.Pages()->currentIndex(), 0);
    EXPECT_FALSE(form.BackButton()->isEnabled());
    EXPECT_EQ(form.NextButton()->text(), QStringLiteral("Avanti >>"));
    EXPECT_EQ(form.BackButton()->text(), QStringLiteral("<< Indietro"));
    EXPECT_EQ(form.CancelButton()->text(), QStringLiteral("Annulla"));
    QAbstractItemModel* subjects = form.SubjectsGrid()->model();
    EXPECT_EQ(Headers(*subjects),
              (QStringList{"Tipo soggetto", "Cognome (o ragione sociale)", "Nome", QString::fromUtf8("Città"), "Prov."}));
    ASSERT_EQ(subjects->rowCount(), 2);
    EXPECT_EQ(subjects->data(subjects->index(0, 1)).toString(), QStringLiteral("Erede"));
    EXPECT_EQ(subjects->data(subjects->index(1, 1)).toString(), QStringLiteral("Rinunciatario"));
    // Subjects start ticked and properties, on the second page, start unticked, so the user
    // removes the former and adds the latter.
    EXPECT_EQ(subjects->data(subjects->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(subjects->flags(subjects->index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(subjects->flags(subjects->index(0, 2)) & Qt::ItemIsEditable);
    // The first argument of DetailText is the page, 0 for subjects and 1 for properties. The
    // details follow the grid's current row, which is row 0 before anything is selected.
    EXPECT_EQ(form.DetailText(0, "NOME"), QString::fromUtf8("NICOLÒ"));
    EXPECT_EQ(form.DetailText(0, "DDINAS"), QStringLiteral("07/11/1948"));
    // The renouncer stays out.
    EXPECT_TRUE(subjects->setData(subjects->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    // Unticking row 1 did not make it current; the details change to LUCIA only with this call.
    // Ticks and current row are independent.
    form.SubjectsGrid()->setCurrentIndex(subjects->index(1, 2));
    EXPECT_EQ(form.DetailText(0, "NOME"), QStringLiteral("LUCIA"));
    Grab(form, "importa_vuda_soggetti.png");

    // On the first page this button only turns the page, so the dialog must still be visible
    // afterwards.
    form.NextButton()->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Pages()->currentIndex(), 1);
    EXPECT_TRUE(form.BackButton()->isEnabled());
    QAbstractItemModel* properties = form.PropertiesGrid()->model();
    EXPECT_EQ(Headers(*properties), (QStringList{"Comune", "Prov.", "Catasto", "Foglio", "Mappale", "Sub."}));
    ASSERT_EQ(properties->rowCount(), 2);
    EXPECT_EQ(properties->data(properties->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(form.DetailText(1, "CONSISTENZA"), QStringLiteral("vani 6"));
    EXPECT_EQ(form.DetailText(1, "RENDITA"), QStringLiteral("987,05"));
    // Only the house is ticked. The field is made current below to read its details, and that must
    // not select it for insertion.
    EXPECT_TRUE(properties->setData(properties->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    form.PropertiesGrid()->setCurrentIndex(properties->index(1, 1));
    EXPECT_EQ(form.DetailText(1, "CONSISTENZA"), QStringLiteral("1,2034 ha"));
    EXPECT_EQ(form.DetailText(1, "RENDITA"), QString());
    Grab(form, "importa_vuda_immobili.png");
    form.BackButton()->click();
    EXPECT_EQ(form.Pages()->currentIndex(), 0);
    EXPECT_FALSE(form.BackButton()->isEnabled());
    // After going back, the first click returns to the properties and the second inserts and
    // closes. The rows found afterwards show that the ticks of both pages survived the round trip.
    form.NextButton()->click();
    form.NextButton()->click();
  });
  importers.ImportVudaFile(Dossier("SOGGETTI"), Dossier("UNITA"), File(), 1);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
  // Rows joins the fields of a record with a bar. Heir and renouncer share the surname D'ANDREA,
  // so the name NICOLÒ is what tells that the right one was inserted.
  EXPECT_EQ(Rows(Dossier("SOGGETTI"), {"COGNOME-RAGSOC", "NOME", "NATURA"}),
            QStringList{QString::fromUtf8("D'ANDREA|NICOLÒ|PERSONA FISICA")});
  // The house, parcel 345, becomes the first numbered unit; the field, parcel 88, stays out.
  EXPECT_EQ(Rows(Dossier("UNITA"), {"DESCRIZIONE", "MAPPALE"}),
            QStringList{QString::fromUtf8("Unità immobiliare n. 1|345")});
}

// A property is ticked before cancelling and the subjects are ticked from the start, so the empty
// tables are due to the cancellation and not to an empty selection.
TEST_F(ImportaVudaFormTest, AnnullaInsertsNothing) {
  ProgramDossierImporters importers(Context, Services, nullptr);
  bool shown = false;
  OnModal<TImportaVudaForm>([&](TImportaVudaForm& form) {
    shown = true;
    form.NextButton()->click();
    QAbstractItemModel* properties = form.PropertiesGrid()->model();
    EXPECT_TRUE(properties->setData(properties->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    form.CancelButton()->click();
  });
  importers.ImportVudaFile(Dossier("SOGGETTI"), Dossier("UNITA"), File(), 1);
  // Without this check the test would also pass if the dialog had never opened, since the tables
  // would be empty then too.
  EXPECT_TRUE(shown);
  EXPECT_TRUE(Dossier("SOGGETTI").IsEmpty());
  EXPECT_TRUE(Dossier("UNITA").IsEmpty());
}

}  // namespace
}  // namespace arv
