// Feeds arbitrary text to the survey PDF reader as run lines (one page,
// lines split at CR LF or LF), so that every look at a neighbouring line or
// inside a line meets short, empty and odd lines. An odd first byte puts
// the practice-number line first, so that the second layout's parsers read
// the rest. Any answer is valid; a
// crash, an overread or an exception out of the reader is not.
#include <cstdint>
#include <cstdlib>

#include <QCoreApplication>

#include "app/imports/survey_import_logic.h"
#include "app/store/app_context.h"

namespace {

// Services that answer every box with its default and do nothing else.
class QuietServices : public arv::IAppServices {
 public:
  arv::ModalResult MessageDialog(const QString&, arv::MsgDlgType, arv::MsgDlgButtons,
                                 arv::MsgDlgBtn Default) override {
    return arv::ResultOfButton(Default);
  }
  void Beep() override {}
  QString ChooseOpenFile(const arv::FileDialogRequest&) override { return {}; }
  QStringList ChooseOpenFiles(const arv::FileDialogRequest&) override { return {}; }
  QString ChooseSaveFile(const arv::FileDialogRequest&) override { return {}; }
  QString ChooseFolder(const QString&, const QString&) override { return {}; }
  bool OpenFile(const QString&) override { return false; }
  bool OpenUrl(const QString&) override { return false; }
  QDateTime Now() override { return QDateTime(QDate(2026, 1, 1), QTime(12, 0)); }
  QList<arv::ProcessInfo> Processes() override { return {}; }
  void BeginBusyCursor() override {}
  void EndBusyCursor() override {}
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication App(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static arv::AppContext context;
  static QuietServices services;
  if (size < 1) return 0;
  QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  if (data[0] & 1) text.prepend(QStringLiteral("40.00,40.00,0,0,\"Helvetica\",\"NUMERO PRATICA: T1\"\n"));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
  try {
    arv::SurveyImportLogic logic(context, services, QStringLiteral("fuzz.pdf"), nullptr, nullptr, false, 1, false);
    logic.ReadLines({text});
  } catch (...) {
    std::abort();
  }
  return 0;
}
