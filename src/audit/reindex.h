#pragma once
#include "audit/audit.h"
#include "core/textrecord.h"
#include <atomic>

namespace audit {

// How reindex reads.
struct ReindexOptions {
    bool ocr = false; // pages without a text layer go to OCR (and scans read before without it are read again)
    int threads = 0;  // readers at once; 0: one per processor
    // Set from another thread to stop the run; what was read and written so far stays.
    const std::atomic<bool> *cancel = nullptr;
};

// reindex [--ocr]: reads the text of every document that has none in SD_TEXT, or one of an older
// reader (with --ocr also the scans read without OCR), several files at once, and writes each
// row as it comes in small transactions, so a run that is stopped or killed keeps what it wrote
// and the next run goes on from there. The audit tables and the text table are made first when
// missing; rows written by hand are folded first. A file that cannot
// be read is a problem line and is tried again by the next run.
int Reindex(sql_data &s, const system_data &sys, const ReindexOptions &options, const Output &out);

} // namespace audit
