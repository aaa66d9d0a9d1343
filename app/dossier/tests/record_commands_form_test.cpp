// The record-editing commands in a real dossier window, offscreen: the
// actions reach the page on show, the attachment lists show the working
// folder's files, a double click opens one, the position submenu ticks and
// moves it. With ARV_GRAB_DIR set the test writes pictures of the pages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include "app/dossier/pratica_commands.h"
#include "app/dossier/dossier_drops.h"
#include "app/dossier/pratica_record_commands.h"
#include "app/dossier/pratica_scan_commands.h"
#include "app/store/message_boxes.h"
#include "app/ui/scanner.h"
#include "app/dossier/print_commands_logic.h"
#include "app/ui/dataset_table_model.h"
#include "engine/dataset/corvane_table.h"
#include "open_window_fixture.h"

// Drives the editing commands through the actions, widgets and events of an opened dossier window,
// then checks the result in three places: the document's tables, the models behind the views and
// the files in the working folder. What a command does depends on the page on show and on the
// focused control, so each test calls ShowPage, and sets the focus where it matters, before it
// runs an action. Questions and file choosers are answered from a queue in Services, which has to
// be filled before the command that asks. Messages() and Services.Calls() then tell what was
// asked.
inline void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }

namespace arv {
namespace {

class RecordCommandsFormTest : public OpenWindowTest {
 protected:
  // A failed ASSERT returns from this helper alone: the action is not triggered and the test is
  // marked failed, but the calling test goes on with its next line.
  void Run(const char* Action) {
    QAction* action = form->Commands().Action(QString::fromLatin1(Action));
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled()) << Action;
    action->trigger();
  }
  // Reads the folder at each call, so it checks what is on disk and not what a list shows. The
  // result is sorted by name, which lets tests compare whole lists.
  QStringList Files(const QString& Mask) const {
    return QDir(form->Document().cArchivioPath).entryList({Mask}, QDir::Files, QDir::Name);
  }
  static QStringList Column(const QTableView& View, int Column) {
    // Asks the model and not the view, so it also returns the text of a hidden column, such as the
    // path in column 1 of the attachment list.
    QStringList texts;
    for (int row = 0; row < View.model()->rowCount(); ++row) texts << View.model()->index(row, Column).data().toString();
    return texts;
  }
};

TEST_F(RecordCommandsFormTest, TheEditingActionsAreEnabled) {
  for (const char* name : {"ActionTaglia", "ActionCopia", "ActionIncolla", "ActionDuplica", "ActionAppendi",
                           "ActionInserisci", "ActionElimina", "ActionSpostaSu", "ActionSpostaGiu", "ActionRinomina",
                           "ActionVisualizzaEditor", "ActionRicercaImmobile",
                           "ActionInserisciArchivioProfessionista"})
    EXPECT_TRUE(form->Commands().Action(QString::fromLatin1(name))->isEnabled()) << name;
  for (const StampPositionItem& item : kStampPositionItems)
    EXPECT_TRUE(form->Commands().MenuItem(QString::fromLatin1(item.Name))->isEnabled()) << item.Name;
}

TEST_F(RecordCommandsFormTest, UnitsAreAppendedAndDeletedOnTheDataPage) {
  // The page decides what "ActionAppendi" adds: a unit here, a subject or an accounting document
  // on the other pages.
  form->ShowPage(QStringLiteral("cxTabSheetDATI"));
  corvane::TCorvaneTable& units = *form->Document().CorvaneTableUNITA;
  const int before = units.RecordCount();
  Run("ActionAppendi");
  Run("ActionAppendi");
  EXPECT_EQ(units.RecordCount(), before + 2);
  DatasetTableModel* grid = form->GridModel(QStringLiteral("cxGridUNITADBTableView1"));
  ASSERT_NE(grid, nullptr);
  // The grid's model has followed both appends without a reload by the test.
  EXPECT_EQ(grid->rowCount(), before + 2);
  // Each new unit is the current one when it takes its order: the last.
  for (units.First(); !units.Eof(); units.Next())
    EXPECT_EQ(units.FieldByName("ORDINE")->AsInteger(), units.FieldByName("IDUNICO")->AsInteger());
  // The loop above ended past the last record; going back to it gives the grid a current row to
  // compare.
  units.Last();
  EXPECT_EQ(grid->CurrentRow(), grid->rowCount() - 1);
  Grab(*form, QStringLiteral("unita-appendi"));
  // The frame's bar copy of "Inserisci" inserts before the current unit.
  units.First();
  // Read before the insert, because the new unit takes over this order number and the old first
  // unit is shifted.
  const int first = units.FieldByName("ORDINE")->AsInteger();
  PraticaActionList& actions = form->Commands().Actions();
  // The same action is executed with another sender: the name "btnOP_INSERISCI" turns the append
  // into an insert, which a plain trigger of "ActionAppendi" does not do.
  actions.Execute(actions.IndexOf(QStringLiteral("ActionAppendi")), CommandSender{QStringLiteral("btnOP_INSERISCI")});
  EXPECT_EQ(units.RecordCount(), before + 3);
  EXPECT_EQ(units.FieldByName("ORDINE")->AsInteger(), first);
  // The id is kept so that, after First(), the record found at the top can be recognised as the
  // inserted one.
  const int inserted = units.FieldByName("IDUNICO")->AsInteger();
  units.First();
  EXPECT_EQ(units.FieldByName("IDUNICO")->AsInteger(), inserted);
  // Queued first, because the question is asked and answered inside the trigger.
  Services.QueueAnswer(ModalResult::Yes);
  Run("ActionElimina");
  EXPECT_EQ(Messages().last(), QStringLiteral("Eliminare l'unità immobiliare selezionata?"));
  EXPECT_EQ(units.RecordCount(), before + 2);
  EXPECT_EQ(grid->rowCount(), before + 2);
}

TEST_F(RecordCommandsFormTest, ASubjectsAttachmentIsListedOpenedAndMoved) {
  form->ShowPage(QStringLiteral("cxTabSheetSOGGETTI"));
  Run("ActionAppendi");
  corvane::TCorvaneTable& subjects = *form->Document().CorvaneTableSOGGETTI;
  // The next steps count on a single subject, so the test stops here if the dossier already had
  // some.
  ASSERT_EQ(subjects.RecordCount(), 1);
  const int id = subjects.FieldByName("IDUNICO")->AsInteger();
  auto* list = Child<QTableView>("cxGridSOGALLEGATITableView1");
  ASSERT_NE(list, nullptr);
  // With the focus on the attachment list the same "ActionAppendi" attaches a file instead of
  // adding a subject; the count of 1 further down confirms it.
  list->setFocus(Qt::OtherFocusReason);
  // Lets pending focus events be delivered before hasFocus() is checked.
  QApplication::processEvents();
  ASSERT_TRUE(list->hasFocus());
  QImage picture(200, 120, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  const QString source = QString::fromStdString(Temp()) + QStringLiteral("/foto.jpg");
  ASSERT_TRUE(picture.save(source));
  Services.QueueFile(source);
  Run("ActionAppendi");
  // For id 1 this is "$SOG$00001-foto.PDF": the owner's tag, the id padded to five digits, and the
  // name with the picture's extension replaced, since the JPEG is turned into a PDF.
  const QString name = AttachmentName::OwnerPrefix(QStringLiteral("$SOG$"), id) + QStringLiteral("foto.PDF");
  EXPECT_EQ(Files(QStringLiteral("$SOG$*")), QStringList{name});
  EXPECT_EQ(subjects.RecordCount(), 1);
  EXPECT_EQ(Column(*list, 0), QStringList{QStringLiteral("foto.PDF")});
  // Column 0 shows the name without the owner's prefix; the full path stays in the hidden column
  // 1.
  EXPECT_TRUE(list->isColumnHidden(1));
  const QString path = form->Document().cArchivioPath + u'/' + name;
  EXPECT_EQ(Column(*list, 1), QStringList{path});
  Grab(*form, QStringLiteral("soggetti-allegato"));
  // A double click opens the file.
  list->setCurrentIndex(list->model()->index(0, 0));
  // The signal is emitted directly, so no mouse event or row geometry is needed; the current index
  // is set first, as a real click would do.
  emit list->doubleClicked(list->model()->index(0, 0));
  EXPECT_EQ(Services.Calls().back().Name, QStringLiteral("OpenFile"));
  EXPECT_EQ(Services.Calls().back().Text, path);
  // No prefix: the submenu ticks bottom right; top right moves it there.
  QAction* positions = form->Commands().MenuItem(QStringLiteral("MenuItemALLINEAMENTOALLEGATO"));
  ASSERT_TRUE(positions != nullptr && positions->menu() != nullptr);
  // The ticks are set when the menu is about to open. The menu is not popped up here, so the
  // signal is emitted by hand, and again after the move to renew them.
  emit positions->menu()->aboutToShow();
  // Gathers all the ticked items, so comparing with a list of one name also proves that no second
  // position is ticked.
  const auto ticked = [&] {
    QStringList names;
    for (QAction* item : positions->menu()->actions())
      if (item->isChecked()) names << item->objectName();
    return names;
  };
  EXPECT_EQ(ticked(), QStringList{QStringLiteral("MenuItemALLINEAMENTOALLEGATOBD")});
  form->Commands().MenuItem(QStringLiteral("MenuItemALLINEAMENTOALLEGATOAD"))->trigger();
  // The position is stored in the file name, between the owner's prefix and the name:
  // "$SOG$00001-[AD]-foto.PDF" for id 1. The list still shows "foto.PDF".
  const QString moved = AttachmentName::OwnerPrefix(QStringLiteral("$SOG$"), id) + QStringLiteral("[AD]-foto.PDF");
  EXPECT_EQ(Files(QStringLiteral("$SOG$*")), QStringList{moved});
  EXPECT_EQ(Column(*list, 0), QStringList{QStringLiteral("foto.PDF")});
  emit positions->menu()->aboutToShow();
  EXPECT_EQ(ticked(), QStringList{QStringLiteral("MenuItemALLINEAMENTOALLEGATOAD")});
  // The subject goes with its file.
  subjects.Refresh();
  auto* grid = Child<QTableView>("cxGridSOGGETTIDBTableView1");
  // Takes the focus away from the attachment list, where "ActionElimina" would delete the file and
  // not the subject.
  grid->setFocus(Qt::OtherFocusReason);
  grid->selectRow(0);
  Services.QueueAnswer(ModalResult::Yes);
  Run("ActionElimina");
  EXPECT_EQ(Messages().last(), QStringLiteral("Eliminare il soggetto selezionato?"));
  EXPECT_EQ(subjects.RecordCount(), 0);
  EXPECT_EQ(Files(QStringLiteral("$SOG$*")), QStringList());
}

TEST_F(RecordCommandsFormTest, AFileDroppedOnTheSubjectsListIsAttachedAsACopy) {
  form->ShowPage(QStringLiteral("cxTabSheetSOGGETTI"));
  Run("ActionAppendi");
  const int id = form->Document().CorvaneTableSOGGETTI->FieldByName("IDUNICO")->AsInteger();
  auto* list = Child<QTableView>("cxGridSOGALLEGATITableView1");
  ASSERT_NE(list, nullptr);
  QImage picture(120, 80, QImage::Format_RGB32);
  picture.fill(Qt::darkBlue);
  const QString source = QString::fromStdString(Temp()) + QStringLiteral("/pianta.png");
  ASSERT_TRUE(picture.save(source));
  QMimeData data;
  // One local file and one web address: the single row expected below shows that only the local
  // file is attached.
  data.setUrls({QUrl::fromLocalFile(source), QUrl(QStringLiteral("http://x.test/offerta.pdf"))});
  // The drag offers both move and copy. The list must settle on copy, because after a move the
  // drag's source might remove its file.
  QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Drag and drop events of an item view arrive at its viewport, so they are sent there and not to
  // the list itself.
  QApplication::sendEvent(list->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  QDropEvent drop(QPointF(5, 5), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &drop);
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  EXPECT_EQ(Column(*list, 0), QStringList{QStringLiteral("pianta.PDF")});
  EXPECT_EQ(Files(QStringLiteral("$SOG$*")),
            QStringList{AttachmentName::OwnerPrefix(QStringLiteral("$SOG$"), id) + QStringLiteral("pianta.PDF")});
  EXPECT_TRUE(QFile::exists(source));
  // Text is no file drop: refused.
  QMimeData text;
  // The text is the path of an existing file, yet it counts as plain text because it does not come
  // as a URL.
  text.setText(source);
  QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &refused);
  EXPECT_FALSE(refused.isAccepted());
  // The subjects grid takes only the companion's format, and not our own.
  auto* grid = Child<QTableView>("cxGridSOGGETTIDBTableView1");
  ASSERT_NE(grid, nullptr);
  QDragEnterEvent files(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid->viewport(), &files);
  EXPECT_FALSE(files.isAccepted());
  QMimeData own;
  // The payload is the process id, a line break and a folder. With this process's own id the drop
  // is accepted as an event but adds no subject, as the final count shows.
  own.setData(QString::fromLatin1(kCompanionDragFormat),
              QByteArray::number(QCoreApplication::applicationPid()) + "\r\n" + QByteArray(Temp().c_str()));
  // A drop follows the drag's entering, which the grid accepts.
  QDragEnterEvent ownEnter(QPoint(5, 5), Qt::CopyAction, &own, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid->viewport(), &ownEnter);
  EXPECT_TRUE(ownEnter.isAccepted());
  QDropEvent ownDrop(QPointF(5, 5), Qt::CopyAction, &own, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid->viewport(), &ownDrop);
  EXPECT_TRUE(ownDrop.isAccepted());
  EXPECT_EQ(form->Document().CorvaneTableSOGGETTI->RecordCount(), 1);
}

TEST_F(RecordCommandsFormTest, TheScannerButtonAsksTheServicesForASource) {
  form->ShowPage(QStringLiteral("cxTabSheetSOGGETTI"));
  auto* button = Child<QAbstractButton>("cxButtonSOGSCANNER");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isEnabled());
  button->click();
  EXPECT_EQ(Messages().last(), WithFinalPeriod(QString::fromUtf8(kNoScanner)));
  FakeScanner scanner;
  // One source is enough for the second click to get past the message and start a scan.
  scanner.SourceNames = {QStringLiteral("Noname scanner")};
  Services.SetScanner(&scanner);
  button->click();
  ASSERT_NE(form->findChild<PraticaScanCommands*>(), nullptr);
  ScanLogic* logic = form->findChild<PraticaScanCommands*>()->Logic();
  ASSERT_NE(logic, nullptr);
  EXPECT_EQ(logic->State(), QStringLiteral("start"));
  EXPECT_TRUE(logic->TimerActive());
  // Stops the scan while its timer is still active and the scanner still exists.
  logic->Cancel();
  // The scanner is a local of this test, so the services must let go of it before it is destroyed
  // at the closing brace.
  Services.SetScanner(nullptr);
}

TEST_F(RecordCommandsFormTest, ANewAccountingDocumentTakesTheGridsStage) {
  form->ShowPage(QStringLiteral("cxTabSheetDOCCONTABILE"));
  corvane::TCorvaneTable& documents = *form->Document().CorvaneTableDOCCONTABILE;
  // No stage set: the first S.A.L.; the navigation's tag: its stage.
  Run("ActionAppendi");
  ASSERT_EQ(documents.RecordCount(), 1);
  EXPECT_EQ(documents.FieldByName("IDSAL")->AsInteger(), 1);
  // The stage is read from the grid's "Tag" property. Without it the first document got stage 1;
  // with 3 the next one gets 3.
  Child<QTableView>("cxGridDOCCONTABILEDBTableView1")->setProperty("Tag", 3);
  Run("ActionAppendi");
  ASSERT_EQ(documents.RecordCount(), 2);
  EXPECT_EQ(documents.FieldByName("IDSAL")->AsInteger(), 3);
  EXPECT_EQ(documents.FieldByName("TIPO")->AsInteger(), 1);
}

TEST_F(RecordCommandsFormTest, TheRegisterPageListsTheDossiersDocuments) {
  // Created before the page is shown, because showing the page is what fills the list.
  QFile file(form->Document().cArchivioPath + QStringLiteral("/Relazione tecnica.docx"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  form->ShowPage(QStringLiteral("cxTabSheetALLEGATI"));
  auto* list = Child<QTableView>("cxGridREGISTRODOCUMENTITableView1");
  EXPECT_EQ(Column(*list, 0), QStringList{QStringLiteral("Relazione tecnica.docx")});
  Grab(*form, QStringLiteral("registro"));
  // The print commands' refresh reads the folder again.
  QFile second(form->Document().cArchivioPath + QStringLiteral("/Computo.pdf"));
  ASSERT_TRUE(second.open(QIODevice::WriteOnly));
  second.close();
  // The refresh is a callable that can be unset, so it is checked before it is called.
  ASSERT_TRUE(static_cast<bool>(form->Prints().LoadDocumentRegister));
  form->Prints().LoadDocumentRegister();
  // The later file comes first, as the list is sorted by name and not by the time of adding.
  EXPECT_EQ(Column(*list, 0), (QStringList{QStringLiteral("Computo.pdf"), QStringLiteral("Relazione tecnica.docx")}));
}

}  // namespace
}  // namespace arv
