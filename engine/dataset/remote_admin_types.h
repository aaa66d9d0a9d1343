// The component layer's types of the server administration: scheduled
// events with day numbers counted from 0 (the engine counts them from 1),
// and their conversions to and from the engine's forms. Texts are UTF-8 on
// this side and Windows-1252 on the engine's.
//
// Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/storage/remote_administration.h"

namespace corvane {

enum TEventDayOfMonth : uint8_t {
  md1st, md2nd, md3rd, md4th, md5th, md6th, md7th, md8th, md9th, md10th, md11th, md12th, md13th,
  md14th, md15th, md16th, md17th, md18th, md19th, md20th, md21st, md22nd, md23rd, md24th, md25th,
  md26th, md27th, md28th, md29th, md30th, md31st, mdFirstDayOfWeek, mdSecondDayOfWeek,
  mdThirdDayOfWeek, mdFourthDayOfWeek, mdLastDayOfWeek
};
enum TEventDayOfWeek : uint8_t { wdSunday, wdMonday, wdTuesday, wdWednesday, wdThursday, wdFriday, wdSaturday };

// A scheduled event as the components carry it.
struct TEventSchedule {
  std::string Description;
  TEventRunType RunType = rtOnce;
  double StartDate = 0, EndDate = 0, StartTime = 0, EndTime = 0;
  uint16_t Interval = 0;
  TEventDays Days{};
  TEventDayOfMonth DayOfMonth = md1st;
  TEventDayOfWeek DayOfWeek = wdSunday;
  TEventMonths Months{};
  double LastRun = 0;
};

// Day numbers one up, texts to Windows-1252.
TRemoteEvent EventToEngine(const TEventSchedule& event);
// Day numbers one down (an engine 0 stays the first value), texts to UTF-8.
TEventSchedule EventFromEngine(const TRemoteEvent& event);

// The engine's configuration and session information with UTF-8 texts.
TRemoteConfig ConfigToEngine(const TRemoteConfig& config);
TRemoteConfig ConfigFromEngine(const TRemoteConfig& config);
TRemoteSessionInfo SessionInfoFromEngine(const TRemoteSessionInfo& info);

}  // namespace corvane
