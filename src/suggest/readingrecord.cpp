/*
 * Condenses a document's text into one record, keeping only the found registration number's value,
 * not its place.
 */
#include "suggest/readingrecord.h"
#include "suggest/pagetext.h"
#include "suggest/regnumber.h"

TextRecord ReadingRecord(const DocText &text) {
    TextRecord record;
    record.body = BodyOf(text);
    record.source = SourceOf(text);
    record.regno = suggest::findRegistration(suggest::makeLayout(text)).value;
    return record;
}
