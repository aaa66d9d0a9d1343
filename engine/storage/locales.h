// The engine's locale list: TDataLocale entries ("ANSI Standard" first, then
// the installed locales of the locale table sorted by name), the name/id
// conversions used by table definitions and SQL, each locale's character
// order map, and the default formats of a locale.
//
// The engine object owns one TLocaleList (its FLocaleList) and forwards its
// locale operations to it; nothing here needs more of the engine than the
// back pointer it is given. PopulateLocales and Clear run while no other
// thread uses the list; lookups afterwards need no lock; a char map is
// built once even when two threads ask at once. The locale section guards
// switching the process's format settings.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/storage/locale_settings.h"

namespace corvane {

class TDataEngine;
class TStringList;

using TLocaleCharMap = std::array<uint8_t, 256>;

class TDataLocale {
 public:
  TDataLocale(TDataEngine* DataEngine, int32_t ID, std::string Name, std::string ShortName);

  TDataEngine* FDataEngine;
  int32_t FID;
  std::string FName;
  std::string FShortName;

  // Bytes 0-31 as themselves, then 32-255 in the locale's collating order
  // (code order for id 0).
  const TLocaleCharMap& GetCharMap() const;

 private:
  mutable std::once_flag FCharMapOnce;
  mutable TLocaleCharMap FCharMap{};
};

class TLocaleList {
 public:
  explicit TLocaleList(TDataEngine* DataEngine = nullptr) : FDataEngine(DataEngine) {}
  TLocaleList(const TLocaleList&) = delete;
  TLocaleList& operator=(const TLocaleList&) = delete;

  // Fills the list (Initialize) and empties it (Reset).
  void PopulateLocales();
  void Clear() { FLocales.clear(); }

  int Count() const { return int(FLocales.size()); }
  // REQUIRES: 0 <= Index < Count().
  const TDataLocale& Locale(int Index) const { return *FLocales.at(size_t(Index)); }

  // True for 0, otherwise when the locale is installed.
  static bool IsValidLocale(int32_t LocaleID);
  bool IsValidLocaleConstant(const std::string& LocaleConstant) const;
  // 0 when no entry has the name (ignoring case).
  int32_t ConvertLocaleConstantToID(const std::string& LocaleConstant) const;
  // "" when no entry has the id.
  std::string ConvertIDToLocaleConstant(int32_t LocaleID) const;
  // Clears List and adds every name in list order, its id as the object
  // (reinterpret_cast<intptr_t>(List.Objects(i))).
  void GetLocaleNames(TStringList& List) const;
  // The map of the entry with that id, or of "ANSI Standard" when none has it.
  const TLocaleCharMap& GetLocaleCharMap(int32_t LocaleID) const;

  static void GetDefaultLocaleSettings(int32_t LocaleID, TLocaleSettings& LocaleSettings);
  static void GetLocaleSettings(TLocaleSettings& LocaleSettings);
  static void SetLocaleSettings(const TLocaleSettings& NewLocaleSettings);

  void LockLocaleSettings() { FLocaleSection.lock(); }
  void UnlockLocaleSettings() { FLocaleSection.unlock(); }

 private:
  const TDataLocale* FindByID(int32_t LocaleID) const;

  TDataEngine* FDataEngine;
  std::vector<std::unique_ptr<TDataLocale>> FLocales;
  std::recursive_mutex FLocaleSection;
};

// Switches the process's format settings to a locale's defaults under the
// locale section, and restores them and leaves the section on every path.
class TLocaleSettingsSwitch {
 public:
  TLocaleSettingsSwitch(TLocaleList& List, int32_t LocaleID);
  ~TLocaleSettingsSwitch();
  TLocaleSettingsSwitch(const TLocaleSettingsSwitch&) = delete;
  TLocaleSettingsSwitch& operator=(const TLocaleSettingsSwitch&) = delete;

 private:
  TLocaleList& FList;
  TLocaleSettings FSaved;
};

}  // namespace corvane
