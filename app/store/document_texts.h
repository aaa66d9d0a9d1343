// Sentences of the dossier documents built from the current rows of the
// dossier window's tables: subjects, the professional, the land-registry
// data of the units, beneficiary lists, merged parcels and organisation-chart
// members, plus the case tags of base texts and placeholder replacement.
// A piece whose field is empty is left out with its connecting words. With
// Bold the result is rich text: the name in "\b ...\b0" and every other
// character escaped for RTF, so that data cannot break the document.
//
// The builders read the tables and change no data. Threads: the thread of
// the datasets.
#pragma once

#include <QString>

namespace corvane {
class TDataSet;
}

namespace arv {

class IRichText;

// Text as RTF: "\", "{" and "}" escaped with "\", characters above 127 as
// \'hh of their Windows-1252 byte ("?" when they have none).
QString RtfEscape(const QString& Text);

// The current subject of Subjects (a SOGGETTI table).
// REQUIRES: Subjects is open on a row.
QString DescribeSubject(corvane::TDataSet& Subjects, bool Bold, bool ProvinceAlways, bool MaritalStatus,
                        bool CopyClause, bool IdentityDocument);
// All subjects, one item each (" - " text ";" CR LF, or "\pard - " text
// ";\par" with Bold); Subjects is left on its last row.
QString DescribeSubjectsList(corvane::TDataSet& Subjects, bool Bold, bool ProvinceAlways, bool IdentityDocument,
                             bool AndBeforeLast);
// The current row of Professional (a PROFESSIONISTA table).
QString DescribeProfessional(corvane::TDataSet& Professional, bool Bold, bool SkipPersonalData, bool NameOnly);

// Land-registry texts of the units of Units (a UNITA table). The current
// row stays; an empty table gives "".
QString DescribeCadastralUnits(corvane::TDataSet& Units, bool AsList);
// The same forms with each unit's thousandths and the tax codes of its
// beneficiaries, looked up in Subjects by IDUNICO.
QString DescribeUnitsWithBeneficiaries(corvane::TDataSet& Units, corvane::TDataSet& Subjects, bool AsList);
// The units whose beneficiary list holds SubjectId.
QString DescribeBeneficiaryUnits(corvane::TDataSet& Units, const QString& SubjectId, bool AsList);
// The distinct sheets, parcels and subs of Units; subs as a range "3-9"
// when they are more than five consecutive numbers. The current row stays.
void DescribeCadastralKeys(corvane::TDataSet& Units, QString& Fogli, QString& Mappali, QString& Subs);

// The trimmed CODFIS of each subject of the list Ids ("12<50>;15"), joined
// by " - ".
QString BeneficiaryTaxCodes(corvane::TDataSet& Subjects, const QString& Ids);
// Name, "(" tax code ")" and with WithQuota ": " quota "%" of each subject
// of Ids, joined by " - " or, with OnePerLine, by CR LF.
QString DescribeBeneficiariesWithQuotas(corvane::TDataSet& Subjects, const QString& Ids, bool WithQuota,
                                        bool OnePerLine);

// The sentence of the merged parcels of Text: one parcel per line (CR LF),
// sheet, parcel and sub separated by tabs; missing columns read as empty.
QString DescribeGraffati(const QString& Text);

// The member of Table (an ORGANIGRAMMA table) whose QUALIFICA is Qualifica
// (case-insensitive; the current row when it matches). Not found: "" and
// IsRedactor false. Padded writes each value to its width, blanks for empty.
QString DescribeOrgChartMember(corvane::TDataSet& Table, const QString& Qualifica, bool& IsRedactor, bool Padded);

// Rewrites the case tags "PrimaLetteraMaiuscola[...]", "TuttoMaiuscolo[...]",
// "TuttoMinuscolo[...]" and "TuttoMaiuscoloSpaziato[...]" of Document,
// keeping the format of each tag's first character. A tag with no "]"
// after it ends the work on that tag.
void ApplyTextCaseTags(IRichText& Document);

// Text with every Placeholder replaced by Prefix + Value when Value is not
// empty; otherwise Text unchanged.
QString ReplacePlaceholderIfSet(const QString& Text, const QString& Placeholder, const QString& Value,
                                const QString& Prefix);

}  // namespace arv
