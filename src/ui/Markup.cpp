#include "ui/Markup.h"

// Qt escapes all but the apostrophe, which markup may quote attributes with.
QString EscapedMarkup(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}
