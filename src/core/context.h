#pragma once
#include "core/logbook.h"
#include "core/printout_data.h"
#include "core/textrecord.h"
#include "db/den_data.h"
#include "db/result_list.h"
#include "db/session.h"
#include "settings/system_data.h"
#include <QHash>
#include <QList>
#include <QStringList>

class Interaction;

// The process-wide records and lists. The main window creates one and frees it; every
// test makes its own, so no state passes between tests.
struct ZepContext {
    explicit ZepContext(Interaction *interaction) : ui(interaction) {
        sql.log = [this](const QString &line) { log.LogLine(line); };
    }
    // The session lives as long as the context: freeing the context closes the register.
    ~ZepContext() { SqlClose(sql); }
    ZepContext(const ZepContext &) = delete;
    ZepContext &operator=(const ZepContext &) = delete;

    system_data sys;
    printout_data printout;
    sql_data sql;
    den_data work_data;
    ResultList result_list;
    QList<den_data> pending_list;
    QStringList cand_list;
    // Record index of the registration grid's current row: the pending record that the edit
    // dialog writes back to when it edits a pending file (work_data.SDID 0); -1 for none.
    int pending_index = -1;
    // What the edit dialog read of pending files, by their name in the unprocessed folder:
    // registration writes it into the register with the file's row.
    QHash<QString, TextRecord> pending_text;
    LogBook log{&sys.log_count};
    Interaction *ui;
};
