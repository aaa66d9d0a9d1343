// A temporary folder and a one-row table with a graphic field, for the
// picture import tests.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "app/testing/fake_app_services.h"
#include "engine/dataset/field.h"
#include "engine/dataset/stream.h"
#include "engine/dataset/tests/memory_dataset.h"
#include "scripted_picture_dialogs.h"

namespace arv::testing {

class PictureImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_.AddColumn("IMMAGINE", corvane::ftGraphic);
    table_.Open();
    table_.Append();
    table_.Post();
    // The cast holds because the column was added as ftGraphic. The field belongs to table_, so
    // the pointer is valid only as long as the table and is never deleted here.
    field_ = static_cast<corvane::TBlobField*>(table_.FieldByName("IMMAGINE"));
  }
  QString Path(const QString& Name) const { return dir_.filePath(Name); }
  // Reads the content back through the field's own stream, so tests compare the stored bytes.
  QByteArray FieldContent() {
    corvane::TMemoryStream Stream;
    field_->SaveToStream(Stream);
    return QByteArray::fromStdString(Stream.Data());
  }
  QStringList Files() const {
    QStringList Names = QDir(dir_.path()).entryList(QDir::Files);
    // Sorting gives a fixed, case-sensitive order to compare with; subfolders are not listed.
    Names.sort();
    return Names;
  }
  QStringList MessageTexts() const {
    QStringList Texts;
    // Texts keep the order in which the services recorded the dialogs.
    for (const FakeCall& Call : services_.Dialogs()) Texts << Call.Text;
    return Texts;
  }

  QTemporaryDir dir_;
  corvane::TMemoryDataSet table_;
  corvane::TBlobField* field_ = nullptr;
  FakeAppServices services_;
  ScriptedPictureDialogs dialogs_;
};

}  // namespace arv::testing
