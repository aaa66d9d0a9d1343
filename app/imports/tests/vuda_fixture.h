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

// The heir of the examples: D'ANDREA NICOLÒ, born in FORLÌ on 7 November
// 1948, living in CESENA; status blank.
inline testing_vuda::VudaLine HeirLine() {
  namespace s = testing_vuda::subject;
  testing_vuda::VudaLine line("04");
  line.Put(s::Type, "1")
      .Put(s::Surname, "D'ANDREA")
      .Put(s::Name, QString::fromUtf8("NICOLÒ"))
      .Put(s::BirthPlace, QString::fromUtf8("FORLÌ"))
      .Put(s::BirthProvince, "FC")
      .Put(s::BirthDate, "07111948")
      .Put(s::Sex, "1")
      .Put(s::CalcCode, "1")
      .Put(s::FiscalCode, "DNDNCL48S07D704X")
      .Put(s::Town, "CESENA")
      .Put(s::Province, "FC")
      .Put(s::Address, "VIA EMILIA")
      .Put(s::StreetNumber, "12/B")
      .Put(s::Postcode, "47521");
  return line;
}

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
