// Feeds arbitrary bytes to the XML survey reader. Any answer is valid; a
// crash, an overread, an exception out of the reader or a fetch is not.
#include <cstdint>
#include <cstdlib>

#include <QCoreApplication>

#include "app/imports/survey_tables.h"
#include "app/imports/survey_xml_reader.h"
#include "engine/dataset/corvane_table.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication App(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<corvane::TCorvaneTable> units = arv::SurveyMemoryTable(arv::kSurveyUnitsTable);
  try {
    arv::ReadSurveyXml(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), *units, nullptr);
  } catch (...) {
    std::abort();
  }
  return 0;
}
