// Feeds arbitrary bytes to the ".VUDA" reader as a file: short, long, empty
// and odd lines, bytes of every value inside the fields, records of every
// kind. A field that does not convert raises EConvertError, which the
// reader is defined to raise; a crash, an overread or any other exception
// out of the reader is not valid.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <QByteArray>
#include <QCoreApplication>

#include "app/imports/survey_tables.h"
#include "app/imports/vuda_tables.h"
#include "app/imports/vuda_text_reader.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/dataset_errors.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication App(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<corvane::TCorvaneTable> subjects = arv::SurveyMemoryTable(arv::kVudaSubjectsTable);
  static std::unique_ptr<corvane::TCorvaneTable> properties = arv::SurveyMemoryTable(arv::kVudaPropertiesTable);
  try {
    arv::CreateVudaSubjectsTable(*subjects);
    arv::CreateVudaPropertiesTable(*properties);
    arv::ReadVudaText(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), *subjects,
                      *properties);
  } catch (const corvane::EConvertError&) {
  } catch (...) {
    std::abort();
  }
  return 0;
}
