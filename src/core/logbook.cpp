/*
 * Collects debug lines and signals each one, emptying a full log before the append so the new line
 * survives.
 */
#include "core/logbook.h"

LogBook::LogBook(int *counter, QObject *parent) : QObject(parent), counter_(counter) {}

void LogBook::LogLine(const QString &text) {
    if (*counter_ > kMaxLines - 1)
        clear();
    ++*counter_;
    lines_.append(text);
    emit lineAppended(text);
}

void LogBook::clear() {
    lines_.clear();
    *counter_ = 0;
    emit cleared();
}
