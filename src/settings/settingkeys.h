#pragma once
#include "settings/system_data.h"
#include <QString>

// Who writes a key of the settings file back.
enum class SettingWriter {
    ByHand, // never the program: DEBUG and DBPATH are edited by hand
    AtExit, // SaveSettings, when the program ends
    Dialog, // the settings dialog, at its every close
    Both,
};

inline bool WrittenAtExit(SettingWriter w) { return w == SettingWriter::AtExit || w == SettingWriter::Both; }
inline bool WrittenByDialog(SettingWriter w) { return w == SettingWriter::Dialog || w == SettingWriter::Both; }

// Defaults that the settings dialog also falls back on.
constexpr int kDefaultKolmt = 100;
constexpr int kDefaultPrintOffset = 100;

// Every key of the settings file that `system_data` holds, declared once: its section, its
// name, the field it fills, its default and who writes it, in the order of the file's
// sections. Calls visit(section, key, field, fallback, writer) for each, where field is a
// QString, int or bool of `sys` (const when `sys` is) and fallback a value of the same kind.
template <class System, class Visit> void ForEachSettingKey(System &sys, Visit &&visit) {
    const QString kSys = QStringLiteral("SYS");
    const QString kPrint = QStringLiteral("PRINT");
    using W = SettingWriter;
    visit(kSys, QStringLiteral("DEBUG"), sys.debug, false, W::ByHand);
    visit(kSys, QStringLiteral("NONPATH"), sys.non_path, QStringLiteral(".\\Data\\未処理\\"), W::AtExit);
    visit(kSys, QStringLiteral("DATAPATH"), sys.data_path, QStringLiteral(".\\Data\\保存\\"), W::AtExit);
    visit(kSys, QStringLiteral("DBPATH"), sys.db_path, QStringLiteral(".\\"), W::ByHand);
    visit(kSys, QStringLiteral("DELPATH"), sys.del_path, QStringLiteral(".\\Data\\削除\\"), W::AtExit);
    visit(kSys, QStringLiteral("CSVPATH"), sys.csv_path, QStringLiteral(".\\Data\\CSV\\"), W::AtExit);
    visit(kSys, QStringLiteral("COPYPATH"), sys.copy_path, QStringLiteral(".\\Data\\提出\\"), W::AtExit);
    visit(kSys, QStringLiteral("JITA"), sys.jita, false, W::Both);
    visit(kSys, QStringLiteral("FNARULE"), sys.fnarule, false, W::Both);
    visit(kSys, QStringLiteral("CORP"), sys.corp, QString(), W::Dialog);
    visit(kSys, QStringLiteral("KOLMT"), sys.kolmt, kDefaultKolmt, W::Dialog);
    visit(kSys, QStringLiteral("SELDIR"), sys.seldir, false, W::Both);
    visit(kSys, QStringLiteral("DBSERVER"), sys.db_server, QString(), W::Dialog);
    visit(kSys, QStringLiteral("BACKUPPATH"), sys.backup_path, QString(), W::Dialog);
    visit(kSys, QStringLiteral("BACKUPKEEP"), sys.backup_keep, 0, W::Dialog);
    visit(kSys, QStringLiteral("NTAPATH"), sys.nta_path, QString(), W::ByHand);
    visit(kSys, QStringLiteral("NTAAPPID"), sys.nta_app_id, QString(), W::ByHand);
    visit(kSys, QStringLiteral("NTAAPIURL"), sys.nta_api_url,
          QStringLiteral("https://web-api.invoice-kohyo.nta.go.jp/1/valid"), W::ByHand);
    visit(kPrint, QStringLiteral("OFSX"), sys.ofsx, kDefaultPrintOffset, W::Dialog);
    visit(kPrint, QStringLiteral("OFSY"), sys.ofsy, kDefaultPrintOffset, W::Dialog);
    for (size_t i = 0; i < sys.stat_name.size(); ++i)
        visit(QStringLiteral("STAT"), QString::number(i), sys.stat_name[i], QString(), W::AtExit);
    for (size_t i = 0; i < sys.user_name.size(); ++i)
        visit(QStringLiteral("USER"), QString::number(i), sys.user_name[i], QString(), W::AtExit);
}
