#pragma once
// LinkValidator: the world's record of what is wrong with its links. Each
// link with reports has an entry (InvalidLink, in order of first report);
// reports that belong to no link are kept in a general list.
//
// Contract:
// - Report makes the report active, files it under its link (creating the
//   entry) and starts it, unless the link is Dangling while another Dangling
//   link shows an active report: one dragged link at a time shows its
//   problems. A report of a class and subject the link already has updates
//   that one (its subject and point) and is dropped.
// - A new report (not one folded into a held one) is told to the game,
//   when the world has one (GameControllerHooks::LinkReported).
// - The dismiss operations stop reports; stopped reports stay in their list
//   until the per-frame check drops them.
// - Check updates every report once per frame: a link's report whose update
//   is false leaves its list, and an entry left empty leaves the entries; a
//   general report whose update is false is stopped and leaves. A report or
//   entry filed during the walk (by a listener of an event the walk posted)
//   is first updated in the next frame.
// - Clear takes every marker off the map and forgets every report without
//   stopping them (nothing is told to the HUD).
// Main thread only.

#include <cstdint>

#include "Game/Network/Links/LinkReport.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Link;
class MapTheme;
class Station;
class TimeStep;
class WorldController;

using LinkReportList = quarn::List<quarn::Ref<LinkReport>>;

// One link's reports, in order of arrival; copied by value into and out of
// the validator's list.
struct InvalidLink
{
    quarn::Ref<Link> link;
    quarn::Ref<LinkReportList> reports;

    bool operator==(const InvalidLink& other) const
    {
        return link.Get() == other.link.Get() && reports.Get() == other.reports.Get();
    }

    // Described in LinkValidator.cpp.
    QUARN_STRUCT("Game", InvalidLink);
};

class LinkValidator final : public quarn::Object
{
public:
    using EntryList = quarn::List<InvalidLink>;

    quarn::Ref<WorldController> world;
    quarn::Ref<EntryList> entries;
    quarn::Ref<LinkReportList> general;

    explicit LinkValidator(quarn::Ref<WorldController> owner);

    // The general list for a null link; else the link's reports, null when
    // it has none unless `create` makes its entry.
    quarn::Ref<LinkReportList> GetReports(quarn::Ref<Link> link, bool create);
    void Report(quarn::Ref<Link> link, quarn::Ref<LinkReport> report);
    // The link has an entry with at least one report.
    bool HasReports(quarn::Ref<Link> link);
    // The link's first active report of the class.
    quarn::Ref<LinkReport> FindReport(quarn::Ref<Link> link, quarn::Ref<quarn::SystemType> type);
    // The link's first active report about something other than its end
    // stations.
    quarn::Ref<LinkReport> FindOtherReport(quarn::Ref<Link> link);
    // Stops the link's reports of the class (of that subject only, when one
    // is given).
    void DismissReportsOfType(quarn::Ref<Link> link, quarn::Ref<quarn::SystemType> type,
                              quarn::Ref<quarn::Object> subject);
    void DismissAll(quarn::Ref<Link> link);
    // Stops the link's reports whose subject is the station.
    void DismissAt(quarn::Ref<Link> link, quarn::Ref<Station> station);
    // The per-frame check, in game time.
    void Check(quarn::Ref<WorldController> owner, quarn::Ref<TimeStep> step);
    // Nothing happens to the reports at the end of a frame.
    void FrameEnd() {}
    // Every shown marker takes the theme.
    void ApplyTheme(quarn::Ref<MapTheme> theme);
    void Clear();
    std::int32_t GetEntryCount() { return entries->Count(); }

    // Described in LinkValidator.cpp.
    QUARN_CLASS("Game", LinkValidator, quarn::Object);

private:
    bool OtherDraggedLinkShowsReport(const quarn::Ref<Link>& link);
    // Updates the reports of `walk` (a snapshot of `reports`), dropping from
    // `reports` those whose update is false (stopped first with
    // `stopDropped`).
    void CheckReports(const quarn::Ref<WorldController>& owner, const quarn::Ref<TimeStep>& step,
                      const quarn::Ref<LinkReportList>& walk, const quarn::Ref<LinkReportList>& reports,
                      bool stopDropped);
};

}  // namespace Game
