#pragma once
#include "core/doctext.h"
#include "core/textrecord.h"

// What the register keeps of a document's reading: its text with lines kept, where it came
// from, and the registration number the suggestion rules find on it ("" when none).
TextRecord ReadingRecord(const DocText &text);
