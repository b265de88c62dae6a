/*
 * Copies the settings in memory to the settings dialog's fields and back, holding numbers as text
 * on the dialog's side. StoreEnvFields overwrites every setting it handles, so the fields should
 * start from EnvFieldsOf: one left at its default would clear its setting.
 */
#include "core/envfields.h"
#include "db/session.h"
#include "platform/cp932.h"
#include "settings/settingkeys.h"

EnvFields EnvFieldsOf(const system_data &sys) {
    EnvFields f;
    f.nonPath = sys.non_path;
    f.dataPath = sys.data_path;
    f.delPath = sys.del_path;
    f.csvPath = sys.csv_path;
    f.copyPath = sys.copy_path;
    f.corp = sys.corp;
    f.kolmt = QString::number(sys.kolmt);
    f.ofsx = QString::number(sys.ofsx);
    f.ofsy = QString::number(sys.ofsy);
    f.statNames = sys.stat_name;
    f.userNames = sys.user_name;
    f.fnarule = sys.fnarule;
    f.jita = sys.jita;
    f.seldir = sys.seldir;
    f.backupPath = sys.backup_path;
    f.backupKeep = QString::number(sys.backup_keep);
    f.dbServer = sys.db_server;
    return f;
}

void StoreEnvFields(system_data &sys, const EnvFields &fields) {
    sys.user_name = fields.userNames;
    sys.stat_name = fields.statNames;
    sys.non_path = fields.nonPath;
    sys.data_path = fields.dataPath;
    sys.del_path = fields.delPath;
    sys.csv_path = fields.csvPath;
    sys.copy_path = fields.copyPath;
    sys.corp = fields.corp;
    // Text such as "abc" falls back to kDefaultKolmt here and to 0 for the two offsets.
    sys.kolmt = ReadWholeInt(platform::toCp932(fields.kolmt), kDefaultKolmt);
    sys.ofsx = ReadWholeInt(platform::toCp932(fields.ofsx), 0);
    sys.ofsy = ReadWholeInt(platform::toCp932(fields.ofsy), 0);
    sys.fnarule = fields.fnarule;
    sys.jita = fields.jita;
    sys.seldir = fields.seldir;
    sys.backup_path = fields.backupPath;
    // The lower bound makes a negative count 0 as well: "-3" and "abc" both store 0, "5" stores 5.
    sys.backup_keep = qMax(0, ReadWholeInt(platform::toCp932(fields.backupKeep), 0));
    sys.db_server = fields.dbServer;
}
