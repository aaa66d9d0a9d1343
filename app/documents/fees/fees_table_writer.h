// The cell settings the two fees documents share: rows 350 twips high,
// borders 10 on every side, headings centred (vertical code 1), labels left
// and amounts right (vertical code 2), amounts in the currency form with 2
// decimals and empty for 0, captions bold at the font size + 1 in a first
// cell 14900 twips wide, and one line break after each table.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>

#include "app/documents/ter_control.h"

namespace arv {

class FeesTableWriter {
 public:
  // REQUIRES: Ter outlives the writer.
  FeesTableWriter(TerControl& Ter, QString Font, int Size) : ter_(Ter), font_(std::move(Font)), size_(Size) {}

  static constexpr int kFullWidth = 14900;

  // A table of Rows x Cols at the caret; Counter + 1 becomes its id.
  int Table(int& Counter, int Rows, int Cols);
  void Heading(int Table, int Row, int Column, int Width, const QString& Text);
  void Label(int Table, int Row, int Column, int Width, const QString& Text, int VAlign = 2);
  void RightLabel(int Table, int Row, int Column, int Width, const QString& Text);
  void Amount(int Table, int Row, int Column, int Width, double Value);
  void Number(int Table, int Row, int Column, int Width, const QString& Text);
  void Caption(int Table, const QString& Text);
  void Bold(bool On);
  void AfterTable();

  // The currency text of Value with 2 decimals; empty for 0.
  static QString AmountText(double Value);

 private:
  void Write(int Table, int Row, int Column, int Width, const QString& Text, int Align, int VAlign);

  TerControl& ter_;
  QString font_;
  int size_;
};

}  // namespace arv
