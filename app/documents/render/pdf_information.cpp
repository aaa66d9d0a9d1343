/*
 * Reopens finished PDF bytes with libqpdf, sets the information entries and writes the whole file
 * again into a new byte array. An exception from qpdf, such as for bytes it cannot parse, is
 * caught by the function's try block and becomes an empty result.
 */
#include "app/documents/render/pdf_information.h"

#include <exception>
#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

namespace arv {

// The PDF with author, producer, subject and keywords in its /Info.
QByteArray WithPdfInformation(const QByteArray& Pdf, const PdfInfo& Info) try {
  QPDF pdf;
  pdf.processMemoryFile("document", Pdf.constData(), static_cast<size_t>(Pdf.size()));
  QPDFObjectHandle trailer = pdf.getTrailer();
  QPDFObjectHandle info = trailer.getKey("/Info");
  // Without an /Info dictionary a new one is hung on the trailer; an existing one is changed in
  // place.
  if (!info.isDictionary()) {
    info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    trailer.replaceKey("/Info", info);
  }
  const auto set = [&info](const char* Key, const QString& Value) {
    // An empty value leaves an entry the PDF already has as it was.
    if (!Value.isEmpty()) info.replaceKey(Key, QPDFObjectHandle::newUnicodeString(Value.toStdString()));
  };
  set("/Title", Info.Title);
  set("/Author", Info.Author);
  set("/Producer", Info.Producer);
  set("/Creator", Info.Creator);
  set("/Subject", Info.Subject);
  set("/Keywords", Info.Keywords);
  QPDFWriter out(pdf);
  out.setOutputMemory();
  out.write();
  const std::shared_ptr<Buffer> result = out.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(result->getBuffer()), static_cast<qsizetype>(result->getSize()));
}
catch (const std::exception&) {
  return {};
}

}  // namespace arv
