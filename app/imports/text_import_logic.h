// TextImportLogic: the text and clipboard import wizard (TImportaTXTForm)
// without its widgets. The source text (a file, or the clipboard for the
// source "#CLIPBOARD") is read into the memory table MEMORY_TABLE1, split
// into MEMORY_TABLE2 by the settings of pages 1 and 2 (delimited) or the
// column widths of page 3 (fixed width, the field map CAMPI with
// DIMENSIONE), mapped to the destination's fields in CAMPI on page 4, and
// appended to the destination (a dossier's UNITA or SOGGETTI) on Finish.
// The settings are kept per destination in SystemPath's definition file.
// The memory tables are deleted when the logic ends.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/imports/text_import_rules.h"
#include "app/store/app_context.h"
#include "app/store/app_services.h"
#include "app/ui/dossier_importers.h"

namespace corvane {
class TCorvaneTable;
class TDataSet;
}  // namespace corvane

namespace arv {

class TextImportLogic {
 public:
  // Destination: the dossier's table, named DestinationTable ("UNITA" or
  // "SOGGETTI"). REQUIRES: the arguments outlive the logic.
  TextImportLogic(AppContext& Context, IAppServices& Services, QString Source, corvane::TDataSet& Destination,
                  QString DestinationTable);
  ~TextImportLogic();
  TextImportLogic(const TextImportLogic&) = delete;
  TextImportLogic& operator=(const TextImportLogic&) = delete;

  // The clipboard's text, for the source "#CLIPBOARD" (by default the
  // services' clipboard).
  std::function<QString()> ClipboardText;

  // Reads the source into MEMORY_TABLE1 and the definition file into the
  // settings. An unreadable source raises and nothing opens.
  void FormShow();

  // ---- settings (pages 1 and 2)
  TextImportDefinition Settings;
  QString OtherDelimiter;  // the "Altro" text

  // Page 1's Next: rebuilds the split (and, for fixed width, the column
  // list) only when type, first row or column count changed since the last
  // one; answers the next page, 2 (delimited) or 3 (fixed width).
  int NextFromPage1();
  // Page 2: a change of delimiter or qualifier, or of the "Altro" text,
  // rebuilds the split at once ("Altro" only while its text is not empty).
  void DelimiterChanged();
  // Page 2's Next: the field map of the split's columns; page 4.
  int NextFromPage2();
  // Page 3: sets the width of column Row (0-based) of CAMPI from Text (a
  // width of 0 or less becomes 1) and rebuilds the split. A text that is no
  // number raises the field's conversion error; nothing changes.
  void SetColumnWidth(int Row, const QString& Text);
  // Page 3's Next: the samples of CAMPI from the split's first row; page 4.
  int NextFromPage3();
  // Back from Page: 1 from pages 2 and 3; from 4, 2 or 3 by type.
  int BackFrom(int Page) const;
  // Page 4's destination choices: an empty entry, then every field of the
  // destination but auto-increment ones.
  QStringList DestinationChoices() const;
  // Maps source column Row of CAMPI to Field (empty: none).
  void SetDestination(int Row, const QString& Field);
  // Finish: saves the definition file, then appends one destination record
  // per split row with the mapped values and the destination's defaults.
  // Answers the records appended.
  int Finish();

  // ---- the memory tables
  corvane::TCorvaneTable& Lines() { return *lines_; }
  corvane::TCorvaneTable& Split() { return *split_; }
  corvane::TCorvaneTable& FieldMap() { return *campi_; }
  // The split's rows as texts, for tests and the previews.
  std::vector<QStringList> SplitRows();

 private:
  void DelimitedSplit();
  void BuildColumnList();
  void FixedWidthSplit();
  void BuildDelimitedFieldMap();
  void RefreshSamples();
  void RecreateFieldMap(bool FixedWidth);
  std::vector<int> Widths();
  void ApplyDefaults();

  AppContext& context_;
  IAppServices& services_;
  QString source_;
  corvane::TDataSet& destination_;
  QString destinationTable_;
  std::unique_ptr<corvane::TCorvaneTable> lines_, split_, campi_;
  int nTipo_ = -1, nRiga_ = 0, nColonna_ = 0;
  QStringList widthsFromFile_, fieldsFromFile_;
};

}  // namespace arv
