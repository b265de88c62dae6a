#include "db/search_indexes.h"
#include "db/dialect.h"
#include "db/session.h"

bool EnsureSearchIndexes(sql_data &s) {
    // The live list in its usual order (slip date, newest first) is read straight from a partial
    // index in that order, without sorting the hits. A search in another order also finds its
    // rows through it and then sorts them, a little slower than reading the table through. The
    // deleted list has indexes of its own: its few rows are found at once, in date order.
    if (DialectOf(s).isPostgres()) {
        // Only the table's owner may make an index; a role that reads and writes rows finds them made.
        s.sql = QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE schemaname=current_schema() AND indexname IN "
                               "('sd_deleted_date','sd_deleted_fdte','sd_live_date');");
        if (SqlExec(s) && SqlInt(s, 0, 0) == 3) {
            SqlClear(s);
            return true;
        }
    }
    s.sql = QStringLiteral("CREATE INDEX IF NOT EXISTS SD_DELETED_DATE ON SD(DATE) WHERE FDEL=1;"
                           "CREATE INDEX IF NOT EXISTS SD_DELETED_FDTE ON SD(FDTE) WHERE FDEL=1;"
                           "CREATE INDEX IF NOT EXISTS SD_LIVE_DATE ON SD(DATE DESC,SDID DESC) WHERE FDEL=0;");
    const bool ok = SqlExec(s);
    SqlClear(s);
    return ok;
}
