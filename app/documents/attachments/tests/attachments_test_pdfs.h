// Small PDFs for the attachments tests: pages of a size with one text each,
// written with QPdfWriter; a rotated copy and damaged ones with libqpdf.
#pragma once

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>

namespace arv::testing_attachments {

// Writes one page per text, Width x Height points, the text at 100, 100.
inline void WriteTextPdf(const QString& Path, const QStringList& Pages, double Width = 595, double Height = 842) {
  QPdfWriter Writer(Path);
  Writer.setResolution(72);
  Writer.setPageSize(QPageSize(QSizeF(Width, Height), QPageSize::Point, QString(), QPageSize::ExactMatch));
  Writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter Painter(&Writer);
  for (int i = 0; i < Pages.size(); ++i) {
    if (i > 0) Writer.newPage();
    Painter.drawText(100, 100, Pages[i]);
  }
}

inline QByteArray Bytes(const QString& Path) {
  QFile File(Path);
  return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// Writes the first half of Source's bytes to Target.
inline void WriteTruncated(const QString& Source, const QString& Target) {
  const QByteArray All = Bytes(Source);
  QFile File(Target);
  if (File.open(QIODevice::WriteOnly)) File.write(All.left(All.size() / 2));
}

}  // namespace arv::testing_attachments
