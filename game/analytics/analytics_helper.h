#pragma once
// Builds the level start and finish events and hands them to the analytics
// services. Holds no state: the counters it reports live in the saved record.

#include <string>

#include "game/analytics/analytics_services.h"

namespace game {

class AnalyticsHelper {
  public:
    // Activates the app event service, initialising it first when needed.
    static void Init();
    static void StartLevel(int lvl, const std::string& level_type);
    static void CompleteLevel(int time, int level, const std::string& level_type);
    static void FailLevel(int time, float progress, int level, const std::string& level_type);
    static void LevelEventsStart(int _level, int _level_count, const std::string& level_type);
    static void LevelEventsFinish(int _level, int _level_count, const std::string& _result,
                                  int _time, int _progress, const std::string& level_type);
    static void SendReportEvent(const std::string& _event_name, const AnalyticsParams& _parameters);
};

}  // namespace game
