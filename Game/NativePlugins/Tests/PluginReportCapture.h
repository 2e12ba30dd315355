#pragma once
// Test helper: collects the plug-ins' reports while it lives, and puts the
// handler it replaced back afterwards.

#include <string>
#include <vector>

#include "Game/NativePlugins/PluginReport.h"

namespace plugin_report_capture
{

class Reports
{
public:
    Reports() { s_Messages.clear(), m_Previous = NativePlugins::SetPluginReportHandler(&Collect); }
    ~Reports() { NativePlugins::SetPluginReportHandler(m_Previous); }
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;
    const std::vector<std::string>& Messages() const { return s_Messages; }

private:
    static void Collect(const char* message) { s_Messages.emplace_back(message); }
    static inline std::vector<std::string> s_Messages;
    NativePlugins::PluginReportHandler m_Previous;
};

}  // namespace plugin_report_capture
