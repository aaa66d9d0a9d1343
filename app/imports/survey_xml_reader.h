// ReadSurveyXml: the XML survey per holder into IMMOBILIVISURA (units only;
// no holders). The file is read with QXmlStreamReader into a small element
// tree, elements matched by local name (a namespace prefix does not hide
// them). A DTD or an entity reference is refused before anything is read
// from it, so no external entity is ever resolved or fetched; a file that
// is not well-formed (cut mid-element) reads nothing.
//
// Threads: the user-interface thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace corvane {
class TCorvaneTable;
class TDataSet;
}  // namespace corvane

namespace arv {

// One element: its local name, its text (the concatenated character data
// directly inside it) and its child elements in order.
struct XmlElement {
  QString Name, Text;
  std::vector<std::unique_ptr<XmlElement>> Children;
  const XmlElement* Child(const QString& Name) const;
  std::vector<const XmlElement*> ChildrenNamed(const QString& Name) const;
  // The text of the child Name; empty when it is missing.
  QString ChildText(const QString& Name) const;
};

// The document element of Bytes; null when the document is not well-formed,
// holds a DTD or an entity reference, or has no element.
std::unique_ptr<XmlElement> ParseXmlTree(const QByteArray& Bytes);

// Reads the survey's groups into Units (recreated first); Comuni: the
// municipalities (CODICE, COMUNE; may be null). True when a row was read.
bool ReadSurveyXml(const QByteArray& Bytes, corvane::TCorvaneTable& Units, corvane::TDataSet* Comuni);

}  // namespace arv
