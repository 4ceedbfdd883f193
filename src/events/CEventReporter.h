#pragma once

#include <cstdarg>

#include "events/EventType.h"

// The two reporting operations. Only the format is interpreted: a "%" inside an argument stays
// as it is. What becomes of a report is the deriving class's business.
class CEventReporter {
public:
    virtual ~CEventReporter() = default;

    void ReportInformation(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ReportWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));

protected:
    virtual void Report(EventType type, const char* format, va_list args) = 0;
};
