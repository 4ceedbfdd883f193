/*
 * Joins label, optional stamps and text with single spaces; the label alone goes in unescaped.
 */
#include "app/EventLine.h"

#include "app/Escaped.h"
#include "events/EventType.h"

std::string FormatEventLine(const CEventRow& row, bool withTime) {
    std::string line = GetEventLabel(row.type);
    if (withTime)
        for (const std::string* stamp : {&row.date, &row.time}) {
            line += ' ';
            AppendEscaped(line, *stamp);
        }
    line += ' ';
    AppendEscaped(line, row.text);
    line += '\n';
    return line;
}
