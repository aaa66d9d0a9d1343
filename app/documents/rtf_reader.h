// ReadRtf: builds an RtfDocument from RTF bytes. RTF is outside input: the
// group nesting, the number of fonts, colours and cells of a row, control
// word lengths and numeric parameters are bounded, and every length read
// (\bin) is checked against the bytes that are there. Bad input raises
// ERtfError; the reader never allocates more than a small multiple of the
// input's size.
//
// The subset read, the same the writer writes: Windows-1252 text with \'hh,
// \uN with \ucN, the font and colour tables, character formats (\f, \fs,
// \b, \i, \ul, \cf), paragraph formats (\ql \qc \qr \qj, indents, spacing),
// section words (paper, orientation, margins, \sect, \sectd), tables
// (\trowd ... \cellx per row, cell borders, vertical alignment and shading,
// \cell, \row), \page, \line, \tab, PNG and JPEG pictures (\pict; other
// kinds become an empty box and a warning) and \field (its \fldrslt).
// Groups opened by \* or by a control word the reader does not know are
// skipped with all they hold.
//
// Pure function, any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

#include "app/documents/rtf_document.h"

namespace arv {

inline constexpr const char* kRtfInvalid = "File RTF non valido";

// Bad RTF: what() is kRtfInvalid; Offset is the byte at which reading
// stopped, Detail says why (for logs and tests).
class ERtfError : public std::runtime_error {
 public:
  ERtfError(qsizetype Offset, QString Detail)
      : std::runtime_error(kRtfInvalid), offset_(Offset), detail_(std::move(Detail)) {}
  qsizetype Offset() const { return offset_; }
  const QString& Detail() const { return detail_; }

 private:
  qsizetype offset_;
  QString detail_;
};

// Limits of the reader.
inline constexpr int kRtfMaxDepth = 256;
inline constexpr int kRtfMaxFonts = 4096;
inline constexpr int kRtfMaxColors = 4096;
inline constexpr int kRtfMaxCells = 256;
inline constexpr int kRtfMaxTwips = 1000000;

// Throws ERtfError.
RtfDocument ReadRtf(const QByteArray& Data);

}  // namespace arv
