/*
 * Exercises the reader of XML data packets at two levels: whole packets through ParseDataPacket,
 * and single texts through DataPacketValue, which turns a field type and a text into a typed
 * variant. Packets are assembled in memory by one helper, so a test states only its fields and
 * rows. Bad values, unknown fields and malformed packets are all expected to raise EDatabaseError.
 */
#include "app/store/data_packet.h"

#include <gtest/gtest.h>

#include "engine/storage/engine_error.h"

namespace arv {
namespace {

using corvane::TVariant;

// Puts the whole packet on one line, which the position test relies on. Decl goes in front of the
// root element and is empty by default, leaving the encoding undeclared.
std::string Packet(const std::string& Fields, const std::string& Rows, const std::string& Decl = "") {
  return Decl + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + Fields +
         "</FIELDS><PARAMS/></METADATA><ROWDATA>" + Rows + "</ROWDATA></DATAPACKET>";
}

// An attribute absent from a row gives a null value, not an empty string: the second row has no
// COGNOME. Field names match without regard to case, and entities such as &amp; are resolved.
TEST(DataPacketTest, ReadsFieldsRowsAndNulls) {
  const DataPacket p = ParseDataPacket(Packet(
      R"(<FIELD attrname="COGNOME" fieldtype="string" WIDTH="40"/><FIELD attrname="N" fieldtype="i4"/>)",
      R"(<ROW COGNOME="Rossi &amp; C." N="7"/><ROW N="-3"/>)"));
  ASSERT_EQ(p.Fields.size(), 2u);
  ASSERT_EQ(p.Rows.size(), 2u);
  EXPECT_EQ(p.Value(0, "cognome").AsString(), "Rossi & C.");
  EXPECT_EQ(p.Value(0, "N").AsInteger(), 7);
  EXPECT_TRUE(p.Value(1, "COGNOME").IsNull());
  EXPECT_EQ(p.Value(1, "N").AsInteger(), -3);
  // The two lookups differ on an unknown name: FieldIndex answers -1, Value throws.
  EXPECT_EQ(p.FieldIndex("MISSING"), -1);
  EXPECT_THROW(p.Value(0, "MISSING"), corvane::EDatabaseError);
}

struct ValueCase {
  const char* Type;
  const char* Text;
  TVariant Expected;
};

class DataPacketValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(DataPacketValueTest, TypesByFieldType) {
  const ValueCase& c = GetParam();
  const TVariant v = DataPacketValue(c.Type, c.Text);
  // The type is compared as well as the text, since 12 as an integer and "12" as a string would
  // read the same.
  EXPECT_EQ(v.VarType(), c.Expected.VarType()) << c.Type << " " << c.Text;
  EXPECT_EQ(v.AsString(), c.Expected.AsString()) << c.Type << " " << c.Text;
}

// 04/03/2021 is day 44259 after 30/12/1899.
INSTANTIATE_TEST_SUITE_P(Types, DataPacketValueTest,
                         testing::Values(ValueCase{"string", " a b ", TVariant(" a b ")},
                                         ValueCase{"i2", "12", TVariant(int32_t(12))},
                                         ValueCase{"i8", "9000000000", TVariant(int64_t(9000000000))},
                                         ValueCase{"r8", "1234.5", TVariant(1234.5)},
                                         ValueCase{"boolean", "TRUE", TVariant(true)},
                                         ValueCase{"boolean", "FALSE", TVariant(false)},
                                         ValueCase{"date", "20210304", TVariant::FromDateTime(44259)},
                                         ValueCase{"dateTime", "20210304T12:00:00000",
                                                   TVariant::FromDateTime(44259.5)}));

// Each text fails for its own reason: not a number, beyond 32 bits, two commas, month 13, an
// unknown word, hour 25. The value is refused and not clipped or nulled.
TEST(DataPacketTest, RefusesValuesTheTypeCannotHold) {
  for (const auto& [type, text] : std::vector<std::pair<const char*, const char*>>{
           {"i4", "x"}, {"i4", "99999999999"}, {"r8", "1,5,6"}, {"date", "20211345"}, {"boolean", "maybe"},
           {"dateTime", "20210304T25:00:00"}})
    EXPECT_THROW(DataPacketValue(type, text), corvane::EDatabaseError) << type << " " << text;
}

// Byte 80 tells Windows-1252 from Latin-1, as only the former has the euro sign there. The second
// packet holds valid UTF-8 and must come through unchanged, so the fallback applies to bytes that
// are not UTF-8.
TEST(DataPacketTest, UndeclaredLatinBytesAreWindows1252) {
  const DataPacket p = ParseDataPacket(
      Packet(R"(<FIELD attrname="L" fieldtype="string"/>)", "<ROW L=\"Forl\xEC \x80\"/>"));
  EXPECT_EQ(p.Value(0, "L").AsString(), "Forl\xC3\xAC \xE2\x82\xAC");
  const DataPacket u = ParseDataPacket(
      Packet(R"(<FIELD attrname="L" fieldtype="string"/>)", "<ROW L=\"Forl\xC3\xAC\"/>"));
  EXPECT_EQ(u.Value(0, "L").AsString(), "Forl\xC3\xAC");
}

TEST(DataPacketTest, MalformedFileNamesThePosition) {
  const std::string whole = Packet(R"(<FIELD attrname="L" fieldtype="string"/>)", R"(<ROW L="a"/>)");
  // A packet cut in half, a wrong root element, and a field without its attrname.
  for (const std::string& bad : {whole.substr(0, whole.size() / 2), std::string("<OTHER/>"),
                                 Packet(R"(<FIELD fieldtype="string"/>)", "")}) {
    try {
      ParseDataPacket(bad);
      // Reached only if nothing was thrown; without it a packet accepted by mistake would pass the
      // test.
      ADD_FAILURE() << bad;
    } catch (const corvane::EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find("line 1, column"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace arv
