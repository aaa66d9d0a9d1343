// The maker's contacts of this deployment, from system.ini (group
// SOFTWARE/Zelcor/arvSuperbonus): MakerName, MakerAddress, MakerPhone,
// SupportMail, and the web host of WebHost(); each missing value takes the
// default below.
//
// Threads: any (reads the file on each call).
#pragma once

#include <QString>

namespace arv {

struct MakerContacts {
  QString Name, Address, Phone, SupportMail, WebHost;
};

inline constexpr const char* kDefaultMakerName = "Zelcor S.r.l.";
inline constexpr const char* kDefaultMakerAddress = "Via dell'Esempio 1 - 00100 Roma";
inline constexpr const char* kDefaultMakerPhone = "Tel. 06 0000000";
inline constexpr const char* kDefaultSupportMail = "assistenza@arvenia.example";

MakerContacts ReadMakerContacts();
// The value Key of the program's group in system.ini, else Default.
QString ProgramSetting(const QString& Key, const QString& Default = {});

}  // namespace arv
