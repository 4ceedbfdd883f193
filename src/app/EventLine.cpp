#include "app/EventLine.h"

#include "app/Escaped.h"
#include "events/EventType.h"

std::string FormatEventLine(const CEventRow& row) {
    std::string line = GetEventLabel(row.type);
    for (const std::string* text : {&row.date, &row.time, &row.text}) {
        line += ' ';
        AppendEscaped(line, *text);
    }
    line += '\n';
    return line;
}
