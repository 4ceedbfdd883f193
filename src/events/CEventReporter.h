#pragma once

#include <cstdarg>
#include <span>
#include <string>

#include "events/EventNotice.h"
#include "events/EventType.h"

// The reporting operations. Only the format is interpreted: a "%" inside an argument stays as it
// is; a text is cut to 2047 bytes. What becomes of a report is the deriving class's business.
class CEventReporter {
public:
    virtual ~CEventReporter() = default;

    void ReportInformation(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ReportWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // A Warning followed at once by the event "Reason: <reason>", both told as notice says; the
    // two reach every output together.
    void ReportProblem(EventNotice notice, const std::string& warning, const std::string& reason);
    // An Information event that tells that a problem told before is gone.
    void ReportCleared(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The text of a format and its arguments as a report has it.
    static std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

protected:
    // The events of one report, to be taken together; they may be moved from.
    virtual void Report(std::span<CReportedEvent> events) = 0;

private:
    static std::string FormatList(const char* format, va_list args);
    void ReportOne(EventType type, std::string text, EventNotice notice);
};
