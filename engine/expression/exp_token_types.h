// Enumerations shared by everything that builds, types, rates, evaluates or
// packs expression trees: node kinds, operators, optimiser levels and the
// options that say what a parsed expression may contain.
//
// The numeric values of TExpTokenType and TExpOperator are stored in packed
// trees exchanged with peers: they must never move. Plain values; no state.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace corvane {

enum TExpTokenType : uint8_t {
  etNULL = 0,
  etUNARY = 1,
  etBINARY = 2,
  etCOMPARE = 3,
  etEXTBINARY = 4,
  etFIELD = 5,
  etCONST = 6,
  etTUPLE = 7,
  etFUNC = 8,
};

// A set of node kinds.
class TExpTokenTypeSet {
 public:
  constexpr TExpTokenTypeSet() = default;
  constexpr TExpTokenTypeSet(std::initializer_list<TExpTokenType> kinds) {
    for (TExpTokenType k : kinds) FBits |= uint16_t(1u << k);
  }
  constexpr bool Contains(TExpTokenType k) const { return (FBits >> k) & 1u; }

 private:
  uint16_t FBits = 0;
};

enum TExpOperator : uint8_t {
  eoNOTDEFINED, eoISBLANK, eoNOTBLANK, eoEQ, eoNE, eoGT, eoLT, eoGE, eoLE, eoNOT,
  eoAND, eoOR, eoTUPLE, eoFIELD, eoCONST, eoMINUS, eoPLUS, eoADD, eoSUB, eoMUL,
  eoDIV, eoSUM, eoRUNSUM, eoCOUNT, eoMIN, eoMAX, eoAVG, eoSTDDEV, eoLIKE, eoIN,
  eoSUBIN, eoUPPER, eoLOWER, eoBETWEEN, eoNOTBETWEEN, eoNOTLIKE, eoNOTIN, eoNOTSUBIN,
  eoSUBSTRING, eoREPLACE, eoPOS, eoOCCURS, eoTRIMLEADING, eoTRIMTRAILING, eoTRIMBOTH,
  eoLENGTH, eoLEFT, eoRIGHT, eoREPEAT, eoCONCAT, eoCAST, eoEXTRACTYEAR, eoEXTRACTMONTH,
  eoEXTRACTWEEK, eoEXTRACTDAY, eoEXTRACTDAYOFWEEK, eoEXTRACTDAYOFYEAR, eoEXTRACTHOUR,
  eoEXTRACTMINUTE, eoEXTRACTSECOND, eoEXTRACTMSECOND, eoMSECSYEARS, eoMSECSDAYS,
  eoMSECSHOURS, eoMSECSMINS, eoMSECSSECS, eoMSECSMSECS, eoIF, eoCOALESCE, eoIFNULL,
  eoABS, eoROUND, eoMOD, eoACOS, eoASIN, eoATAN, eoATAN2, eoCEILING, eoCOS, eoCOT,
  eoDEGREES, eoEXP, eoFLOOR, eoLOG, eoLOG10, eoPI, eoPOWER, eoRADIANS, eoRAND, eoSIGN,
  eoSIN, eoSQRT, eoTAN, eoTRUNCATE, eoTEXTSEARCH, eoTEXTOCCURS, eoLASTAUTOINC,
  eoIDENTCURRENT, eoCUSTOMFUNC, eoCURDATE, eoCURTIME, eoCURTIMESTAMP, eoCURGUID,
  eoSUBEXISTS, eoNOTSUBEXISTS, eoNULLIF, eoCASE, eoCASEOPTION, eoCASERESULT, eoLIST,
};
static_assert(eoLIST == 109, "operator numbers are stored in packed trees");

// Data type of a node whose type is not known yet (an untyped NULL or "?").
inline constexpr uint8_t kUnknownDataType = 0;

enum TOptimizeLevel : uint8_t { olNone = 0, olPartial = 1, olFull = 2 };

// What an expression may contain; bit numbers of TParseOptions.
enum TParseModifiers : uint8_t {
  pmAllowAggregates = 0,      // aggregate functions
  pmAllowAllFields = 1,       // "*" for all columns, also after a correlation name
  pmAllowExtPredicates = 2,   // BETWEEN, LIKE, IN, IS [NOT] NULL and negations
  pmAllowParameters = 3,      // "?" place-holders
  pmAllowSubSelects = 4,      // IN (SELECT ...)
  pmAllowTableQualifier = 5,  // a column qualified by a correlation name
};

class TParseOptions {
 public:
  constexpr TParseOptions() = default;
  constexpr TParseOptions(std::initializer_list<TParseModifiers> modifiers) {
    for (TParseModifiers m : modifiers) FBits |= uint8_t(1u << m);
  }
  constexpr bool Contains(TParseModifiers m) const { return (FBits >> m) & 1u; }
  constexpr TParseOptions With(TParseModifiers m) const { return FromBits(FBits | uint8_t(1u << m)); }
  constexpr TParseOptions Without(TParseModifiers m) const {
    return FromBits(FBits & uint8_t(~(1u << m)));
  }
  constexpr bool operator==(const TParseOptions&) const = default;

 private:
  static constexpr TParseOptions FromBits(uint8_t bits) {
    TParseOptions o;
    o.FBits = bits;
    return o;
  }
  uint8_t FBits = 0;
};

}  // namespace corvane
