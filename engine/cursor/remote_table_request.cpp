/*
 * Turns a table create or alter request into one run of PackString calls, each number, flag and
 * definition converted to its own byte string first. No packed string says which value it is, so
 * the order of the calls is the format, and moving, adding or dropping one shifts what the
 * receiver reads after it. The function keeps no state beyond two image buffers that it refills
 * for each definition.
 */
#include "engine/cursor/remote_table_request.h"

#include "engine/storage/data_header.h"
#include "engine/storage/remote_client.h"
#include "engine/storage/remote_values.h"

namespace corvane {

void PackRemoteTableRequest(TRemoteClient& Client, const TRemoteTableSettings& Settings,
                            const std::vector<TFieldDefinition>& Fields, uint8_t NumberOfIndexes,
                            const std::array<TIndexDefinition, kIndexPositions>& Indexes) {
  Client.PackString(Settings.TableName);
  // When unset nothing stands in for it, so the request is one string shorter and the locale
  // follows the name directly.
  if (Settings.Temporary) Client.PackString(FlagValue(*Settings.Temporary));
  Client.PackString(Int32Value(uint32_t(Settings.LocaleID)));
  Client.PackString(Int16Value(Settings.UserMajorVersion));
  Client.PackString(Int16Value(Settings.UserMinorVersion));
  Client.PackString(FlagValue(Settings.Encrypted));
  Client.PackString(Settings.Password);
  Client.PackString(Settings.Description);
  Client.PackString(Int32Value(uint32_t(Settings.IndexPageSize)));
  Client.PackString(Int32Value(uint32_t(Settings.BlobBlockSize)));
  Client.PackString(Int32Value(uint32_t(Settings.LastAutoIncID)));
  // An absent list and an empty one stay distinct: the count is -1 for the first and 0 for the
  // second, and no word follows either.
  if (!Settings.StopWords) {
    Client.PackString(Int32Value(uint32_t(-1)));
  } else {
    Client.PackString(Int32Value(uint32_t(Settings.StopWords->size())));
    for (const std::string& word : *Settings.StopWords) Client.PackString(word);
  }
  Client.PackString(CharSetToText(Settings.SpaceChars));
  Client.PackString(CharSetToText(Settings.IncludeChars));
  for (bool flag : Settings.Flags) Client.PackString(FlagValue(flag));
  Client.PackString(Int16Value(uint16_t(Fields.size())));
  std::string image(kFieldDefinitionSize, '\0');
  for (const TFieldDefinition& d : Fields) {
    WriteFieldDefinition(d, reinterpret_cast<uint8_t*>(image.data()), TFieldImageKind::fiRemote);
    Client.PackString(image);
  }
  Client.PackString(ByteValue(NumberOfIndexes));
  std::string index_image(kIndexDefinitionSize, '\0');
  const auto pack_index = [&](const TIndexDefinition& d) {
    WriteIndexDefinition(d, reinterpret_cast<uint8_t*>(index_image.data()));
    Client.PackString(index_image);
  };
  // The upper bound is inclusive: with NumberOfIndexes 2, positions 0, 1 and 2 are packed, then
  // the text index, four images in all. With 0 there are still two.
  for (uint8_t pos = 0; pos <= NumberOfIndexes && pos <= kMaxSecondaryIndexes; ++pos) pack_index(Indexes[pos]);
  pack_index(Indexes[kTextIndexPos]);
}

}  // namespace corvane
