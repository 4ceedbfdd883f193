/*
 * Turns printf-style calls into CReportedEvent values and passes them to the deriving class's
 * Report as a span over a local, so Report must move or copy whatever it keeps before it returns.
 */
#include "events/CEventReporter.h"

#include <cstdio>

namespace {

constexpr std::size_t kMaxTextBytes = 2047;

}  // namespace

std::string CEventReporter::FormatList(const char* format, va_list args) {
    // One byte more than the limit, for the terminator: a 3000-byte text keeps its first 2047
    // bytes.
    char text[kMaxTextBytes + 1];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

std::string CEventReporter::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatList(format, args);
    va_end(args);
    return text;
}

void CEventReporter::ReportOne(EventType type, std::string text, EventNotice notice) {
    CReportedEvent event{type, std::move(text), notice};
    Report({&event, 1});
}

void CEventReporter::ReportInformation(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ReportOne(Information, FormatList(format, args), EventNotice::kNone);
    va_end(args);
}

void CEventReporter::ReportWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ReportOne(Warning, FormatList(format, args), EventNotice::kNew);
    va_end(args);
}

void CEventReporter::ReportProblem(EventNotice notice, const std::string& warning,
                                   const std::string& reason) {
    // Each text is cut by itself and the prefix counts: after the 8 bytes of "Reason: ", at most
    // 2039 bytes of the reason remain.
    CReportedEvent events[] = {
        {Warning, warning.substr(0, kMaxTextBytes), notice},
        {Warning, ("Reason: " + reason).substr(0, kMaxTextBytes), notice, true}};
    Report(events);
}

void CEventReporter::ReportCleared(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ReportOne(Information, FormatList(format, args), EventNotice::kCleared);
    va_end(args);
}
