/*
 * Builds the list of locales from the locale table, keeping the installed ones, and answers name,
 * id and character-map questions by walking it in order. PopulateLocales has to run first; it puts
 * the byte-order entry in front, and GetLocaleCharMap falls back on that position. The format
 * settings belong to the whole process, so TLocaleSettingsSwitch holds the list's section for as
 * long as it has them changed.
 */
#include "engine/storage/locales.h"

#include <algorithm>
#include <cstdint>

#include "engine/storage/literal_parts.h"
#include "engine/storage/locale_collation.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/locale_table.h"
#include "engine/storage/string_list.h"

namespace corvane {
namespace {

const TLocaleCharMap& IdentityCharMap() {
  static const TLocaleCharMap map = [] {
    TLocaleCharMap m{};
    for (int c = 0; c < 256; ++c) m[size_t(c)] = uint8_t(c);
    return m;
  }();
  return map;
}

}  // namespace

TDataLocale::TDataLocale(TDataEngine* DataEngine, int32_t ID, std::string Name, std::string ShortName)
    : FDataEngine(DataEngine), FID(ID), FName(std::move(Name)), FShortName(std::move(ShortName)) {}

const TLocaleCharMap& TDataLocale::GetCharMap() const {
  std::call_once(FCharMapOnce, [this] {
    // Id 0 never asks for a collation, and an id without one gets byte order as well.
    const TLocaleCollation* c = FID == 0 ? nullptr : LocaleCollation(FID);
    FCharMap = c ? c->CharMap() : IdentityCharMap();
  });
  return FCharMap;
}

void TLocaleList::PopulateLocales() {
  FLocales.clear();
  for (const TLocaleTableEntry& e : EnumerableLocales()) {
    if (!IsLocaleInstalled(e.ID)) continue;
    FLocales.push_back(std::make_unique<TDataLocale>(FDataEngine, e.ID, e.Name, e.ShortName));
    // The phone-book variant is not among the enumerable locales, so it is added here, and only
    // when 0x0407 itself is installed. The stable sort below keeps this order should the two names
    // compare equal.
    if (e.ID == 0x0407) {
      const TLocaleTableEntry& p = GermanPhoneBookLocale();
      if (IsLocaleInstalled(p.ID))
        FLocales.push_back(std::make_unique<TDataLocale>(FDataEngine, p.ID, p.Name, p.ShortName));
    }
  }
  std::stable_sort(FLocales.begin(), FLocales.end(), [](const auto& a, const auto& b) {
    return CompareStrAnsi(a->FName, b->FName) < 0;
  });
  // Inserted after the sort, so it stays at index 0 whatever the other names are.
  FLocales.insert(FLocales.begin(), std::make_unique<TDataLocale>(FDataEngine, ANSI_STANDARD_LOCALE_ID,
                                                                  ANSI_STANDARD_LOCALE_NAME,
                                                                  ANSI_STANDARD_LOCALE_SHORT_NAME));
}

bool TLocaleList::IsValidLocale(int32_t LocaleID) { return LocaleID == 0 || IsLocaleInstalled(LocaleID); }

bool TLocaleList::IsValidLocaleConstant(const std::string& LocaleConstant) const {
  for (const auto& l : FLocales)
    if (EqualsNoCase(l->FName, LocaleConstant)) return true;
  return false;
}

int32_t TLocaleList::ConvertLocaleConstantToID(const std::string& LocaleConstant) const {
  // A result of 0 is ambiguous: it is also the id of "ANSI Standard". IsValidLocaleConstant tells
  // the two cases apart.
  for (const auto& l : FLocales)
    if (EqualsNoCase(l->FName, LocaleConstant)) return l->FID;
  return 0;
}

std::string TLocaleList::ConvertIDToLocaleConstant(int32_t LocaleID) const {
  const TDataLocale* l = FindByID(LocaleID);
  return l ? l->FName : "";
}

void TLocaleList::GetLocaleNames(TStringList& List) const {
  List.Clear();
  // The object slot carries the id itself cast to a pointer, so it must never be dereferenced or
  // freed.
  for (const auto& l : FLocales) List.AddObject(l->FName, reinterpret_cast<void*>(intptr_t(l->FID)));
}

const TLocaleCharMap& TLocaleList::GetLocaleCharMap(int32_t LocaleID) const {
  const TDataLocale* l = FindByID(LocaleID);
  if (!l) {
    if (FLocales.empty()) return IdentityCharMap();
    l = FLocales.front().get();
  }
  return l->GetCharMap();
}

void TLocaleList::GetLocaleSettings(TLocaleSettings& LocaleSettings) { LocaleSettings = CurrentLocaleSettings(); }

void TLocaleList::SetLocaleSettings(const TLocaleSettings& NewLocaleSettings) {
  SetCurrentLocaleSettings(NewLocaleSettings);
}

const TDataLocale* TLocaleList::FindByID(int32_t LocaleID) const {
  for (const auto& l : FLocales)
    if (l->FID == LocaleID) return l.get();
  return nullptr;
}

TLocaleSettingsSwitch::TLocaleSettingsSwitch(TLocaleList& List, int32_t LocaleID) : FList(List) {
  FList.LockLocaleSettings();
  try {
    TLocaleList::GetLocaleSettings(FSaved);
    TLocaleSettings defaults;
    TLocaleList::GetDefaultLocaleSettings(LocaleID, defaults);
    TLocaleList::SetLocaleSettings(defaults);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the section has to be left here.
    FList.UnlockLocaleSettings();
    throw;
  }
}

TLocaleSettingsSwitch::~TLocaleSettingsSwitch() {
  // Restored before unlocking; otherwise another switch could save this locale's settings as the
  // ones to return to.
  TLocaleList::SetLocaleSettings(FSaved);
  FList.UnlockLocaleSettings();
}

}  // namespace corvane
