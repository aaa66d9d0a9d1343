// The real services other than message boxes, on the offscreen platform.
#include "app/ui/qt_app_services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "app/testing/modal_waiter.h"

namespace arv {
namespace {

// The handler goes to OnModal before the chooser is called, because that call does not return
// until the dialog has been answered. What the handler reads is kept in locals and checked
// afterwards.
TEST(QtAppServices, OpenFileChooserIsNonNativeAndAnswersTheChosenFile) {
  QTemporaryDir dir;
  QFile file(dir.filePath("dossier.arv"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  QtAppServices services;
  bool nonNative = false;
  QString title;
  OnModal<QFileDialog>([&](QFileDialog& dialog) {
    nonNative = dialog.testOption(QFileDialog::DontUseNativeDialog);
    title = dialog.windowTitle();
    dialog.selectFile(dir.filePath("dossier.arv"));
    // QFileDialog makes accept() protected while QDialog has it public, so the call goes through
    // the base class. It is virtual, so QFileDialog's own version still runs.
    static_cast<QDialog&>(dialog).accept();
  });
  const QString chosen = services.ChooseOpenFile({"Apri dossier", dir.path(), "", "Dossier (*.arv)", ""});
  EXPECT_TRUE(nonNative);
  EXPECT_EQ(title, QStringLiteral("Apri dossier"));
  EXPECT_EQ(QDir::cleanPath(chosen), QDir::cleanPath(dir.filePath("dossier.arv")));
}

TEST(QtAppServices, CancelledChoosersAnswerEmpty) {
  QTemporaryDir dir;
  QtAppServices services;
  // Each chooser needs its handler in place before its call. A rejected save dialog must give an
  // empty string, not the suggested name "nuovo".
  OnModal<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_TRUE(services.ChooseSaveFile({"Salva", dir.path(), "nuovo", "", "arv"}).isEmpty());
  OnModal<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_TRUE(services.ChooseFolder("Cartella", dir.path()).isEmpty());
}

TEST(QtAppServices, SaveChooserAddsTheDefaultSuffix) {
  QTemporaryDir dir;
  QtAppServices services;
  OnModal<QFileDialog>([&](QFileDialog& dialog) {
    // The selected name has no suffix, so "nuovo" with the default suffix "arv" must come back as
    // nuovo.arv.
    dialog.selectFile(dir.filePath("nuovo"));
    static_cast<QDialog&>(dialog).accept();
  });
  EXPECT_EQ(QDir::cleanPath(services.ChooseSaveFile({"Salva", dir.path(), "", "", "arv"})),
            QDir::cleanPath(dir.filePath("nuovo.arv")));
}

TEST(QtAppServices, AMissingFileIsNotOpened) {
  QtAppServices services;
  EXPECT_FALSE(services.OpenFile(QDir::temp().filePath("arv-missing-file-for-test.pdf")));
}

TEST(QtAppServices, BusyCursorNests) {
  QtAppServices services;
  // Override cursors form a stack, and the last check needs it to start empty. With two cursors
  // set, the end of the inner scope removes one and the outer one still shows.
  ASSERT_EQ(QApplication::overrideCursor(), nullptr);
  {
    BusyCursor outer(services);
    {
      BusyCursor inner(services);
      ASSERT_NE(QApplication::overrideCursor(), nullptr);
      EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtAppServices, TheClockIsTheLocalTime) {
  QtAppServices services;
  const QDateTime before = QDateTime::currentDateTime();
  const QDateTime now = services.Now();
  // The reference time is taken before the call, so an equal value is accepted too.
  EXPECT_GE(now, before);
  EXPECT_EQ(now.timeSpec(), Qt::LocalTime);
}

TEST(QtAppServices, TheClipboardAnswersItsPlainText) {
  QtAppServices services;
  QClipboard* clipboard = QGuiApplication::clipboard();
  // The clipboard is shared by the whole process, so it is emptied first and again at the end. The
  // CR LF pair must come through unchanged.
  clipboard->clear();
  EXPECT_EQ(services.ClipboardText(), QString());
  clipboard->setText(QStringLiteral("Rossi;Mario\r\nBianchi;Anna"));
  EXPECT_EQ(services.ClipboardText(), QStringLiteral("Rossi;Mario\r\nBianchi;Anna"));
  clipboard->clear();
}

}  // namespace
}  // namespace arv
