#include "events/CEventReporter.h"

void CEventReporter::ReportInformation(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Report(Information, format, args);
    va_end(args);
}

void CEventReporter::ReportWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Report(Warning, format, args);
    va_end(args);
}
