// The FAQ browser without widgets (TFAQForm): the list of the maker's FAQ
// service (plain http, saved to TempPath + "/FAQ.xml" and deleted once
// read), its entries, and the links, of which only web addresses open.
//
// Threads: the user-interface thread.
#pragma once

#include <QList>
#include <QString>

#include "app/store/app_context.h"
#include "app/store/app_services.h"

namespace arv {

inline constexpr const char* kFaqNoData = "Nessuna scheda tecnica corrisponde ai criteri di ricerca";

struct FaqEntry {
  QString Icon;     // "V" for a video, else empty
  QString Title;
  QString Link;
  QString Preview;  // "Visualizza video" or "Visualizza scheda tecnica (PDF)"
};

// "http://" + host + "/zelbinSSL/faq.aspx?id=33".
QString FaqUrl(const QString& Host);
// The entries of the FAQ document Bytes (Windows-1252 text): the "Row"
// elements of the first "ROOT" (any case). False when there is no ROOT or
// the document is not well formed before its end.
bool ParseFaq(const QByteArray& Bytes, const QString& Host, QList<FaqEntry>& Entries);
// Downloads and reads the list; false (no window, no message) when the
// service, the file or ROOT is missing. The file is deleted in every case.
bool LoadFaq(const AppContext& Context, IAppServices& Services, QList<FaqEntry>& Entries);
// Opens Link when it is a web address; false (nothing opened) otherwise.
bool OpenFaqLink(IAppServices& Services, const QString& Link);

}  // namespace arv
