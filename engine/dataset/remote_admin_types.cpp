/*
 * Translates events, configuration and session information between the component layer and the
 * engine. Each conversion builds a new value, copies what both sides store alike and then replaces
 * the texts and, for events, the day numbers. Configurations and events go both ways, session
 * information only comes from the engine.
 */
#include "engine/dataset/remote_admin_types.h"

#include <algorithm>
#include <vector>

#include "engine/storage/win1252.h"

namespace corvane {
namespace {

template <class TConvert>
std::vector<std::string> ConvertAll(const std::vector<std::string>& texts, TConvert convert) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const std::string& t : texts) out.push_back(convert(t));
  return out;
}

template <class TConvert>
TRemoteConfig ConvertConfig(const TRemoteConfig& config, TConvert convert) {
  // The whole configuration is copied first, so members not named below pass through unchanged. A
  // further text member has to be converted here, or it keeps the encoding of the other side.
  TRemoteConfig out = config;
  out.TempDirectory = convert(config.TempDirectory);
  out.AuthorizedAddresses = ConvertAll(config.AuthorizedAddresses, convert);
  out.BlockedAddresses = ConvertAll(config.BlockedAddresses, convert);
  return out;
}

// The members both forms of an event share.
template <class TFrom, class TTo>
void CopyTimes(const TFrom& from, TTo& to) {
  to.RunType = from.RunType;
  to.StartDate = from.StartDate;
  to.EndDate = from.EndDate;
  to.StartTime = from.StartTime;
  to.EndTime = from.EndTime;
  to.Interval = from.Interval;
  to.Days = from.Days;
  to.Months = from.Months;
  to.LastRun = from.LastRun;
}

// Without the test for 0 the subtraction would wrap to 255, and the limits in EventFromEngine
// would turn that into the last day instead of the first.
uint8_t OneDown(uint8_t value) { return value == 0 ? 0 : uint8_t(value - 1); }

}  // namespace

TRemoteEvent EventToEngine(const TEventSchedule& e) {
  TRemoteEvent out;
  CopyTimes(e, out);
  out.Description = Utf8ToWin1252(e.Description);
  out.DayOfMonth = uint8_t(e.DayOfMonth + 1);
  out.DayOfWeek = uint8_t(e.DayOfWeek + 1);
  return out;
}

TEventSchedule EventFromEngine(const TRemoteEvent& e) {
  TEventSchedule out;
  CopyTimes(e, out);
  out.Description = Win1252ToUtf8(e.Description);
  // Numbers beyond the enumeration become its last value: an engine 36 gives 35, mdLastDayOfWeek,
  // and so does 40. For the weekday below, 7 and 9 both give 6, wdSaturday.
  out.DayOfMonth = TEventDayOfMonth(std::min<uint8_t>(OneDown(e.DayOfMonth), mdLastDayOfWeek));
  out.DayOfWeek = TEventDayOfWeek(std::min<uint8_t>(OneDown(e.DayOfWeek), wdSaturday));
  return out;
}

TRemoteConfig ConfigToEngine(const TRemoteConfig& config) {
  return ConvertConfig(config, [](const std::string& t) { return Utf8ToWin1252(t); });
}

TRemoteConfig ConfigFromEngine(const TRemoteConfig& config) {
  return ConvertConfig(config, [](const std::string& t) { return Win1252ToUtf8(t); });
}

TRemoteSessionInfo SessionInfoFromEngine(const TRemoteSessionInfo& info) {
  TRemoteSessionInfo out = info;
  out.UserName = Win1252ToUtf8(info.UserName);
  out.UserAddress = Win1252ToUtf8(info.UserAddress);
  out.LastUserAddress = Win1252ToUtf8(info.LastUserAddress);
  return out;
}

}  // namespace corvane
