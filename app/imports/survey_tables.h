// The two memory tables every survey reader fills: IMMOBILIVISURA (one row
// per cadastral unit or merged parcel) and IMMOBILISOGGETTI (one row per
// holder), on the database "MEMORY". Create* closes and deletes the table
// when it exists, defines its fields and indexes, creates and opens it.
//
// Threads: the user-interface thread.
#pragma once

#include <memory>

namespace corvane {
class TCorvaneTable;
}

namespace arv {

inline constexpr const char* kSurveyUnitsTable = "IMMOBILIVISURA";
inline constexpr const char* kSurveyHoldersTable = "IMMOBILISOGGETTI";
inline constexpr const char* kSurveyMergedRemark = "Graffato al precedente progressivo";
inline constexpr const char* kSurveyFullOwnership = "PIENA PROPRIETA'";
inline constexpr const char* kSurveyUnitsIndex = "CatastoIndex";

// A closed table component named Name on "MEMORY".
std::unique_ptr<corvane::TCorvaneTable> SurveyMemoryTable(const char* Name);
// Closes Table, deletes it when it exists and clears its field and index
// definitions, ready for new ones.
void ResetSurveyTable(corvane::TCorvaneTable& Table);
void CreateSurveyUnitsTable(corvane::TCorvaneTable& Table);
void CreateSurveyHoldersTable(corvane::TCorvaneTable& Table);
// Closes Table and deletes it when it exists; errors are swallowed (the
// dialog's end must not fail on a memory table).
void DropSurveyTable(corvane::TCorvaneTable* Table);

}  // namespace arv
