/*
 * Keeps problem reports in one list per link plus a general list, and updates them until each has
 * run its course. The operations that take a link find its list through GetReports, a linear scan
 * that treats a null link as the general list. Dismissing only stops reports; they leave their
 * lists in Check, or all at once in Clear. Lists are shared by reference, so what is added to a
 * list that was handed out lands in the entry itself. Check therefore walks copies, because
 * updating a report can cause others to be filed.
 */
#include "Game/Network/Links/LinkValidator.h"

#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkReport.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using quarn::Ref;

namespace
{

// Copies the references, not the reports: both lists point to the same objects, but later
// additions and removals in the original do not touch the copy.
Ref<LinkReportList> Snapshot(const Ref<LinkReportList>& reports)
{
    auto copy = quarn::New<LinkReportList>(reports->Count());
    for (Ref<LinkReport> report : *reports)
        copy->Add(report);
    return copy;
}

}  // namespace

LinkValidator::LinkValidator(Ref<WorldController> owner)
    : world(owner), entries(quarn::New<EntryList>()), general(quarn::New<LinkReportList>())
{
}

Ref<LinkReportList> LinkValidator::GetReports(Ref<Link> link, bool create)
{
    if (!link)
        return general;
    for (const InvalidLink& entry : *entries)
        if (entry.link == link)
            return entry.reports;
    if (!create)
        return nullptr;
    // The list stores a copy of the entry, but both copies refer to the same report list, so the
    // one returned here is the one being kept.
    InvalidLink entry{link, quarn::New<LinkReportList>()};
    entries->Add(entry);
    return entry.reports;
}

bool LinkValidator::OtherDraggedLinkShowsReport(const Ref<Link>& link)
{
    for (const InvalidLink& entry : *entries)
    {
        // The link itself is skipped, so its own earlier reports never hold back a new one.
        // Entries have a link to ask, since reports filed with a null link go to the general list.
        if (entry.link == link || entry.link->GetKind() != LinkKind::Dangling)
            continue;
        for (Ref<LinkReport> report : *entry.reports)
            if (report->IsActive())
                return true;
    }
    return false;
}

void LinkValidator::Report(Ref<Link> link, Ref<LinkReport> report)
{
    report->SetActive(true);
    // Only a Dangling link can be held back; reports for other kinds of link, or for none, start
    // at once.
    const bool startNow = !(link && link->GetKind() == LinkKind::Dangling && OtherDraggedLinkShowsReport(link));
    report->SetLink(link);
    Ref<LinkReportList> reports = GetReports(link, true);
    for (Ref<LinkReport> held : *reports)
    {
        // Type and subject together identify a report, and stopped ones still in the list match
        // too. Filing the same problem on the same station twice leaves one report in the list and
        // tells the game once.
        if (held->GetType() == report->GetType() && held->GetSubject() == report->GetSubject())
        {
            held->CopyFrom(report);
            if (startNow)
                held->Start();
            return;
        }
    }
    reports->Add(report);
    if (startNow)
        report->Start();
    // The game is told of a new report even when it was held back from starting.
    if (world && world->GetGame())
        g_GameControllerHooks.LinkReported(world->GetGame(), report);
}

bool LinkValidator::HasReports(Ref<Link> link)
{
    Ref<LinkReportList> reports = GetReports(link, false);
    return reports && reports->Count() > 0;
}

Ref<LinkReport> LinkValidator::FindReport(Ref<Link> link, Ref<quarn::SystemType> type)
{
    Ref<LinkReportList> reports = GetReports(link, false);
    if (!reports)
        return nullptr;
    // Goes in order of arrival and passes over stopped reports, which stay listed until the next
    // check.
    for (Ref<LinkReport> report : *reports)
        if (report->IsActive() && report->GetType() == type)
            return report;
    return nullptr;
}

Ref<LinkReport> LinkValidator::FindOtherReport(Ref<Link> link)
{
    Ref<LinkReportList> reports = GetReports(link, false);
    if (!reports)
        return nullptr;
    // Needs a real link, because its ends are read here; the general list cannot be searched this
    // way.
    Ref<Station> first = link->GetEnd0()->GetStation();
    Ref<Station> second = link->GetEnd1()->GetStation();
    for (Ref<LinkReport> report : *reports)
    {
        Ref<quarn::Object> subject = report->GetSubject();
        // For a link between stations A and B, a report about A is passed over and one about
        // station C is returned. Reports without a subject are passed over as well.
        if (report->IsActive() && report->GetType() != quarn::TypeOf<RepeatedStationReport>() && subject &&
            subject != first && subject != second)
            return report;
    }
    return nullptr;
}

void LinkValidator::DismissReportsOfType(Ref<Link> link, Ref<quarn::SystemType> type, Ref<quarn::Object> subject)
{
    Ref<LinkReportList> reports = GetReports(link, false);
    if (!reports)
        return;
    for (Ref<LinkReport> report : *reports)
        if (report->GetType() == type && (!subject || report->GetSubject() == subject))
            report->Stop(world);
}

// With a null link this stops the general reports instead.
void LinkValidator::DismissAll(Ref<Link> link)
{
    Ref<LinkReportList> reports = GetReports(link, false);
    if (!reports)
        return;
    for (Ref<LinkReport> report : *reports)
        report->Stop(world);
}

void LinkValidator::DismissAt(Ref<Link> link, Ref<Station> station)
{
    Ref<LinkReportList> reports = GetReports(link, false);
    if (!reports)
        return;
    // A null station would match the reports that have no subject.
    for (Ref<LinkReport> report : *reports)
        if (report->GetSubject() == station)
            report->Stop(world);
}

// The two lists must be different objects, since entries are removed from `reports` while `walk`
// is being iterated.
void LinkValidator::CheckReports(const Ref<WorldController>& owner, const Ref<TimeStep>& step,
                                 const Ref<LinkReportList>& walk, const Ref<LinkReportList>& reports, bool stopDropped)
{
    for (Ref<LinkReport> report : *walk)
    {
        if (report->Update(owner, step))
            continue;
        if (stopDropped)
            report->Stop(owner);
        reports->Remove(report);
    }
}

void LinkValidator::Check(Ref<WorldController> owner, Ref<TimeStep> step)
{
    // Snapshots of the entries, their lists and the general list, all taken
    // before any report is updated: a shown report posts its event, and what
    // a listener files then (into any list) waits for the next frame; no
    // report is skipped or updated twice.
    auto walk = quarn::New<EntryList>();
    auto lists = quarn::New<quarn::List<Ref<LinkReportList>>>();
    for (const InvalidLink& entry : *entries)
    {
        walk->Add(entry);
        // Kept in step with `walk`: the snapshot at an index belongs to the entry at the same
        // index.
        lists->Add(Snapshot(entry.reports));
    }
    Ref<LinkReportList> generalWalk = Snapshot(general);
    for (std::int32_t i = 0; i < walk->Count(); ++i)
    {
        const InvalidLink& entry = (*walk)[i];
        CheckReports(owner, step, (*lists)[i], entry.reports, false);
        // The count is taken from the live list, so a report filed for this link during the walk
        // keeps its entry alive. Removing is possible here because the loop runs over the copy,
        // and the copied entry still equals the original by link and list.
        if (entry.reports->Count() == 0)
            entries->Remove(entry);
    }
    // Unlike the links' reports, general ones are stopped before they are dropped.
    CheckReports(owner, step, generalWalk, general, true);
}

void LinkValidator::ApplyTheme(Ref<MapTheme> theme)
{
    for (const InvalidLink& entry : *entries)
        for (Ref<LinkReport> report : *entry.reports)
            if (report->GetMarker())
                report->ApplyTheme(theme);
    for (Ref<LinkReport> report : *general)
        if (report->GetMarker())
            report->ApplyTheme(theme);
}

void LinkValidator::Clear()
{
    // Markers go first: once the lists are emptied, the reports could no longer be reached through
    // them.
    for (const InvalidLink& entry : *entries)
        for (Ref<LinkReport> report : *entry.reports)
            report->RemoveMarker();
    for (Ref<LinkReport> report : *general)
        report->RemoveMarker();
    entries->Clear();
    general->Clear();
}

void InvalidLink::QuarnDescribe(quarn::ClassBuilder<InvalidLink>& quarnBuilder)
{
    QUARN_FIELD(link);
    QUARN_FIELD(reports);
}

void LinkValidator::QuarnDescribe(quarn::ClassBuilder<LinkValidator>& quarnBuilder)
{
    QUARN_FIELD(world);
    QUARN_FIELD(entries);
    QUARN_FIELD(general);
    QUARN_METHOD(GetReports);
    QUARN_METHOD(Report);
    QUARN_METHOD(HasReports);
    QUARN_METHOD(FindReport);
    QUARN_METHOD(FindOtherReport);
    QUARN_METHOD(DismissReportsOfType);
    QUARN_METHOD(DismissAll);
    QUARN_METHOD(DismissAt);
    QUARN_METHOD(Check);
    QUARN_METHOD(FrameEnd);
    QUARN_METHOD(ApplyTheme);
    QUARN_METHOD(Clear);
    QUARN_METHOD(GetEntryCount);
    QUARN_METHOD(OtherDraggedLinkShowsReport, quarn::MethodFlags::Private);
    QUARN_METHOD(CheckReports, quarn::MethodFlags::Private);
}

}  // namespace Game

QUARN_DEFINE(Game::InvalidLink);
QUARN_DEFINE(Game::LinkValidator);
