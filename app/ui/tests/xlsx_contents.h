// Reading back what an XLSX written by the tests holds: the first sheet's
// cells with their format records, shared strings, rows and merged areas.
#pragma once

#include <zip.h>

#include <QFile>
#include <QMap>
#include <QStringList>
#include <QXmlStreamReader>

namespace arv {

// Returns an empty array when the archive cannot be opened or has no such entry, so callers see a
// missing part as empty XML.
inline QByteArray ZipEntry(const QString& Archive, const char* Name) {
  int Code = 0;
  zip_t* Zip = zip_open(QFile::encodeName(Archive).constData(), ZIP_RDONLY, &Code);
  if (Zip == nullptr) return {};
  QByteArray Bytes;
  zip_stat_t Stat;
  if (zip_stat(Zip, Name, 0, &Stat) == 0) {
    if (zip_file_t* File = zip_fopen(Zip, Name, 0)) {
      Bytes.resize(static_cast<qsizetype>(Stat.size));
      // The buffer was sized from the directory entry; this cuts it to the number of bytes
      // actually read.
      Bytes.resize(static_cast<qsizetype>(zip_fread(File, Bytes.data(), Stat.size)));
      zip_fclose(File);
    }
  }
  zip_close(Zip);
  return Bytes;
}

// What the written workbook says about its first sheet's cells.
struct Workbook {
  struct Cell {
    // Type is the cell's t attribute: empty for a plain number, "s" when Value is an index into
    // SharedStrings.
    QString Type, Value;
    QMap<QString, QString> Xf;  // attributes of the cell's format record
    QString NumberFormat;       // the custom format string, if any
    QString FontColor, Fill;    // rgb values
    bool Bold = false, Wrap = false, Bordered = false;
  };
  // Keyed by sheet reference, such as "B2".
  QMap<QString, Cell> Cells;
  QStringList Merges;
  QStringList SharedStrings;
  int Rows = 0;
  // The text of a cell, shared strings resolved.
  QString Text(const QString& Ref) const {
    // An unknown reference gives an empty Cell, and an index outside SharedStrings gives an empty
    // text.
    const Cell C = Cells.value(Ref);
    return C.Type == QLatin1String("s") ? SharedStrings.value(C.Value.toInt()) : C.Value;
  }

  // Reads the styles first, because a cell holds just the index of a format record, which in turn
  // holds indexes of a font, fill and border. A cell with s="2" takes Xfs[2], and if that has
  // fontId 1, its colour is FontColors[1].
  explicit Workbook(const QString& Path) {
    struct Xf {
      QMap<QString, QString> Attributes;
      bool Wrap = false;
    };
    QMap<QString, QString> NumFmts;
    // List positions are the ids used in the file. FontColors and FontBold grow together and share
    // the font's index.
    QStringList FontColors, Fills;
    QList<bool> FontBold, BorderUsed;
    QList<Xf> Xfs;
    QXmlStreamReader Styles(ZipEntry(Path, "xl/styles.xml"));
    QString Section;
    while (!Styles.atEnd()) {
      Styles.readNext();
      if (!Styles.isStartElement()) continue;
      const QString Name = Styles.name().toString();
      const auto A = Styles.attributes();
      if (Name == "numFmt") NumFmts[A.value("numFmtId").toString()] = A.value("formatCode").toString();
      // Remembers the enclosing list, since xf occurs in both cellStyleXfs and cellXfs. Counting
      // the former too would shift the indexes that cells refer to.
      if (Name == "fonts" || Name == "fills" || Name == "borders" || Name == "cellXfs" || Name == "cellStyleXfs")
        Section = Name;
      if (Section == "fonts" && Name == "font") {
        // An entry is added even if no colour follows, or later fonts would get the wrong index.
        // Fills and borders are handled the same way.
        FontColors << QString();
        FontBold << false;
      }
      if (Section == "fonts" && Name == "color" && !FontColors.isEmpty()) FontColors.last() = A.value("rgb").toString();
      if (Section == "fonts" && Name == "b" && !FontBold.isEmpty()) FontBold.last() = true;
      if (Section == "fills" && Name == "fill") Fills << QString();
      if (Section == "fills" && Name == "fgColor" && !Fills.isEmpty()) Fills.last() = A.value("rgb").toString();
      if (Section == "borders" && Name == "border") BorderUsed << false;
      // An edge element without a style draws nothing and is not counted. Just the left and top
      // edges are looked at.
      if (Section == "borders" && (Name == "left" || Name == "top") && A.hasAttribute("style") && !BorderUsed.isEmpty())
        BorderUsed.last() = true;
      if (Section == "cellXfs" && Name == "xf") {
        Xf Record;
        for (const auto& Attribute : A) Record.Attributes[Attribute.name().toString()] = Attribute.value().toString();
        Xfs << Record;
      }
      // The alignment is a child of its xf, so it belongs to the record added last.
      if (Section == "cellXfs" && Name == "alignment" && !Xfs.isEmpty())
        Xfs.last().Wrap = A.value("wrapText") == QLatin1String("1");
    }
    QXmlStreamReader Strings(ZipEntry(Path, "xl/sharedStrings.xml"));
    // Positions match the file's indexes as long as each shared string consists of a single t
    // element.
    while (!Strings.atEnd())
      if (Strings.readNext() == QXmlStreamReader::StartElement && Strings.name() == QLatin1String("t"))
        SharedStrings << Strings.readElementText();
    QXmlStreamReader Sheet(ZipEntry(Path, "xl/worksheets/sheet1.xml"));
    // The value element comes inside its cell, so the cell's reference is kept until the value is
    // reached.
    QString Current;
    while (!Sheet.atEnd()) {
      Sheet.readNext();
      if (!Sheet.isStartElement()) continue;
      const auto A = Sheet.attributes();
      if (Sheet.name() == QLatin1String("c")) {
        Current = A.value("r").toString();
        Cell& C = Cells[Current];
        C.Type = A.value("t").toString();
        // A cell without this attribute gives 0 and so takes the first format record.
        const int Index = A.value("s").toInt();
        if (Index < Xfs.size()) {
          C.Xf = Xfs[Index].Attributes;
          C.Wrap = Xfs[Index].Wrap;
          // Built-in formats have no numFmt entry, so NumberFormat stays empty and the id in Xf is
          // what identifies them.
          C.NumberFormat = NumFmts.value(C.Xf.value("numFmtId"));
          const int Font = C.Xf.value("fontId").toInt(), Fill = C.Xf.value("fillId").toInt();
          const int Border = C.Xf.value("borderId").toInt();
          if (Font < FontColors.size()) C.FontColor = FontColors[Font];
          if (Font < FontBold.size()) C.Bold = FontBold[Font];
          if (Fill < Fills.size()) C.Fill = Fills[Fill];
          if (Border < BorderUsed.size()) C.Bordered = BorderUsed[Border];
        }
      } else if (Sheet.name() == QLatin1String("v")) {
        Cells[Current].Value = Sheet.readElementText();
      } else if (Sheet.name() == QLatin1String("row")) {
        ++Rows;
      } else if (Sheet.name() == QLatin1String("mergeCell")) {
        Merges << A.value("ref").toString();
      }
    }
  }
};

}  // namespace arv
