// The succession-document import over the built seed (SurveyTest): ".VUDA"
// files written from lines and, for the readers, the two memory tables made
// fresh.
#pragma once

#include <QFile>
#include <QStringList>

#include "app/imports/survey_tables.h"
#include "app/imports/vuda_tables.h"
#include "survey_fixture.h"
#include "tests/fixtures/vuda/vuda_line_writer.h"

namespace arv {

class VudaTest : public SurveyTest {
 protected:
  // Bytes written to a file Name in a fresh folder; answers its path.
  QString WriteVudaFile(const QString& Name, const QByteArray& Bytes) {
    const QString path = QString::fromStdString(Root / "in") + u'/' + Name;
    std::filesystem::create_directories(Root / "in");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
    return path;
  }
};

// The readers' tests fill the memory tables themselves.
class VudaTablesTest : public VudaTest {
 protected:
  void SetUp() override {
    VudaTest::SetUp();
    subjects = SurveyMemoryTable(kVudaSubjectsTable);
    properties = SurveyMemoryTable(kVudaPropertiesTable);
    CreateVudaSubjectsTable(*subjects);
    CreateVudaPropertiesTable(*properties);
  }
  void TearDown() override {
    DropSurveyTable(subjects.get());
    DropSurveyTable(properties.get());
    VudaTest::TearDown();
  }

  std::unique_ptr<corvane::TCorvaneTable> subjects, properties;
};

}  // namespace arv
