// The register of professionals over the built seed: a context whose
// SystemPath and TempPath lie in a fresh folder, scripted services, the
// companion's export packets, and the stand-in tray helper run under the
// helper's name.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/store/app_context.h"
#include "app/store/tray_helper.h"
#include "app/store/tray_helper_import.h"
#include "app/testing/fake_app_services.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/tests/test_folder.h"
#include "engine_fixture.h"
#include "tray_tables_fixture.h"

namespace arv {

// A packet of the companion's professionals export: every field the
// register reads, all text, one row per attribute list.
inline std::string ProfessionalsPacket(const std::vector<std::string>& Rows) {
  std::string fields, rows;
  for (const std::string& f : kProfessionalFileFields) fields += "<FIELD attrname=\"" + f + "\" fieldtype=\"string\"/>";
  for (const std::string& r : Rows) rows += "<ROW " + r + "/>";
  return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields +
         "</FIELDS></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

// Three professionals, the first two of them the ones RegisterTest::Fill
// puts in the register.
inline std::string ThreeProfessionalsPacket() {
  return ProfessionalsPacket({"COGNOME=\"Bianchi\" NOME=\"Carlo\" PROFESSIO=\"Ingegnere\"",
                              "COGNOME=\"Rossi\" NOME=\"Anna\" PROFESSIO=\"Architetto\"",
                              "COGNOME=\"Verdi\" NOME=\"Luca\" SITO=\"www.verdi.it\" NCIVICO=\"12/B\" "
                              "PROFESSIO=\"Geometra\" ASSICURAZIONEMASSIMALE=\"500000\""});
}

class RegisterTest : public corvane::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    namespace fs = std::filesystem;
    fs::create_directories(System());
    fs::create_directories(Temp());
    fs::copy(ARV_SEED_DIR, System(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    Context.SystemPath = QString::fromStdString(System());
    Context.TempPath = QString::fromStdString(Temp());
  }

  std::string System() const { return Root / "system"; }
  std::string Temp() const { return Root / "temp"; }
  QString ExchangeFile() const { return TrayExchangeFilePath(Context.TempPath); }

  // The register table, opened in the default session.
  std::unique_ptr<corvane::TCorvaneTable> OpenRegister() const {
    auto table = std::make_unique<corvane::TCorvaneTable>(nullptr);
    table->SetDatabaseName(System());
    table->SetTableName("PROFESSIONISTI");
    table->Open();
    return table;
  }
  // Puts "Bianchi Carlo" and "Rossi Anna" in the register.
  void Fill() const {
    auto table = OpenRegister();
    for (const auto& [surname, name] : {std::pair{"Bianchi", "Carlo"}, std::pair{"Rossi", "Anna"}}) {
      table->Append();
      table->FieldByName("COGNOME-RAGSOC")->SetAsString(surname);
      table->FieldByName("NOME")->SetAsString(name);
      table->FieldByName("EMAIL")->SetAsString(std::string(surname) + "@studio.it");
      table->Post();
    }
  }
  static void WriteFile(const QString& Path, const std::string& Bytes) {
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes.data(), qint64(Bytes.size()));
  }
  // The message boxes shown, in order.
  QStringList Messages() const { return Services.DialogTexts(); }

  corvane::TTestFolder Root;
  AppContext Context;
  FakeAppServices Services;
};

// The stand-in tray helper copied into TempPath as the helper's executable
// with the given version, running and listening; the scripted process list
// shows it. Its requests write Packet as the export file.
class RunningHelper {
 public:
  RunningHelper(FakeAppServices& Services, const QString& TempPath, const char* Version, const QString& Packet) {
    const QString exe = TempPath + QLatin1Char('/') + QLatin1String(TrayHelperExeName);
    if (!QFile::exists(exe) && !QFile::copy(QStringLiteral(ARV_FAKE_TRAY_HELPER), exe)) return;
    QFile version(exe + QStringLiteral(".version"));
    if (!version.open(QIODevice::WriteOnly)) return;
    version.write(Version);
    version.close();
    process_.start(exe, {TempPath, Packet});
    if (!process_.waitForStarted(5000) || !process_.waitForReadyRead(5000)) return;
    if (process_.readLine().trimmed() != "listening") return;
    Services.SetProcesses({ProcessInfo{process_.processId(), QLatin1String(TrayHelperExeName),
                                       QFileInfo(exe).canonicalFilePath()}});
    listening_ = true;
  }
  ~RunningHelper() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) process_.kill();
  }
  bool Listening() const { return listening_; }
  // The helper's next printed line ("answer <n>"), waiting while serving
  // this thread's events; empty when none came.
  QByteArray NextLine() {
    QElapsedTimer timer;
    timer.start();
    while (!process_.canReadLine() && timer.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      process_.waitForReadyRead(10);
    }
    return process_.canReadLine() ? process_.readLine().trimmed() : QByteArray();
  }

 private:
  QProcess process_;
  bool listening_ = false;
};

}  // namespace arv
