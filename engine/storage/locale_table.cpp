/*
 * Holds the fixed list of locales and finds an entry, or its slot number, by id. The 36 listed
 * locales take slots 0 to 35 in table order and the German phone book takes the last, 36. It is
 * kept out of the array so that EnumerableLocales does not offer it, though lookups by id still
 * find it.
 */
#include "engine/storage/locale_table.h"

#include <iterator>

namespace corvane {
namespace {

// Languages written with the Windows-1252 code page.
constexpr TLocaleTableEntry kLocales[] = {
    {0x0436, "Afrikaans (South Africa)", "AFK", "af_ZA"},
    {0x042D, "Basque (Spain)", "EUQ", "eu_ES"},
    {0x0403, "Catalan (Spain)", "CAT", "ca_ES"},
    {0x0406, "Danish (Denmark)", "DAN", "da_DK"},
    {0x0813, "Dutch (Belgium)", "NLB", "nl_BE"},
    {0x0413, "Dutch (Netherlands)", "NLD", "nl_NL"},
    {0x0C09, "English (Australia)", "ENA", "en_AU"},
    {0x1009, "English (Canada)", "ENC", "en_CA"},
    {0x1809, "English (Ireland)", "ENI", "en_IE"},
    {0x1409, "English (New Zealand)", "ENZ", "en_NZ"},
    {0x0809, "English (United Kingdom)", "ENG", "en_GB"},
    {0x0409, "English (United States)", "ENU", "en_US"},
    {0x0438, "Faroese (Faroe Islands)", "FOS", "fo_FO"},
    {0x040B, "Finnish (Finland)", "FIN", "fi_FI"},
    {0x080C, "French (Belgium)", "FRB", "fr_BE"},
    {0x0C0C, "French (Canada)", "FRC", "fr_CA"},
    {0x040C, "French (France)", "FRA", "fr_FR"},
    {0x100C, "French (Switzerland)", "FRS", "fr_CH"},
    {0x0456, "Galician (Spain)", "GLC", "gl_ES"},
    {0x0C07, "German (Austria)", "DEA", "de_AT"},
    {0x0407, "German (Germany)", "DEU", "de_DE"},
    {0x0807, "German (Switzerland)", "DES", "de_CH"},
    {0x040F, "Icelandic (Iceland)", "ISL", "is_IS"},
    {0x0421, "Indonesian (Indonesia)", "IND", "id_ID"},
    {0x0410, "Italian (Italy)", "ITA", "it_IT"},
    {0x0810, "Italian (Switzerland)", "ITS", "it_CH"},
    {0x043E, "Malay (Malaysia)", "MSL", "ms_MY"},
    {0x0414, "Norwegian, Bokmal (Norway)", "NOR", "nb_NO"},
    {0x0416, "Portuguese (Brazil)", "PTB", "pt_BR"},
    {0x0816, "Portuguese (Portugal)", "PTG", "pt_PT"},
    {0x080A, "Spanish (Mexico)", "ESM", "es_MX"},
    {0x0C0A, "Spanish (Spain, International Sort)", "ESN", "es_ES"},
    {0x040A, "Spanish (Spain, Traditional Sort)", "ESP", "es_ES@collation=traditional"},
    {0x0441, "Swahili (Kenya)", "SWK", "sw_KE"},
    {0x081D, "Swedish (Finland)", "SVF", "sv_FI"},
    {0x041D, "Swedish (Sweden)", "SVE", "sv_SE"},
};

constexpr TLocaleTableEntry kGermanPhoneBook = {
    GERMAN_PHONE_BOOK_LOCALE_ID, "German (German Phone Book)", "DEP", "de_DE@collation=phonebook"};

}  // namespace

// The span views static data, so it stays valid for the life of the process.
std::span<const TLocaleTableEntry> EnumerableLocales() { return kLocales; }

const TLocaleTableEntry& GermanPhoneBookLocale() { return kGermanPhoneBook; }

// Adding a row without raising kLocaleTableSize stops the build. LocaleCollation sizes its slot
// array by the same constant, so each index returned here fits it.
static_assert(std::size(kLocales) + 1 == kLocaleTableSize);

// 0x0409 is found at index 11 and the phone book id gives 36. Id 0 has no row and gives -1, which
// callers take as unknown.
int LocaleTableIndex(int32_t id) {
  if (id == kGermanPhoneBook.ID) return kLocaleTableSize - 1;
  for (size_t i = 0; i < std::size(kLocales); ++i)
    if (kLocales[i].ID == id) return int(i);
  return -1;
}

const TLocaleTableEntry* FindLocaleTableEntry(int32_t id) {
  int i = LocaleTableIndex(id);
  if (i < 0) return nullptr;
  // The last slot is tested first because kLocales ends at index 35; reading element 36 would run
  // past it.
  return i == kLocaleTableSize - 1 ? &kGermanPhoneBook : &kLocales[i];
}

}  // namespace corvane
