#pragma once
#include <QString>
#include <array>

// The one settings-and-state record of the run. Folder texts keep their Windows form
// (".\Data\保存\") and end with a backslash; platform::osPath forms paths from them.
// Keys of ZEP_SET.ini in brackets.
struct system_data {
    bool debug = false;   // デバッグ [SYS] DEBUG: the debug log window and SQL logging are on
    bool jita = false;    // 自他表示 [SYS] JITA: the list shows an own/other mark before the number
    bool fnarule = false; // ファイル名ルール [SYS] FNARULE: informative stored names, stricter entry checks
    bool cand_ok = false; // 候補選択済: the candidate list returned a choice
    bool edit_ok = false; // 編集確定: the edit dialog was closed by a successful 設定
    bool seldir = false;  // フォルダ選択 [SYS] SELDIR: submission asks for its target folder
    QString exe_dir;      // プログラムのフォルダ (OS path, ending in "/"): where ZEP_SET.ini lives
    QString non_path;     // 未処理フォルダ [SYS] NONPATH: files waiting for registration
    QString data_path;    // 保存フォルダ [SYS] DATAPATH: stored files of live documents
    QString db_path;      // DBフォルダ [SYS] DBPATH: folder of the register ZEP_DB.SDB
    QString db_server;    // [SYS] DBSERVER: libpq connection string of a register on PostgreSQL; empty: SQLite
    QString del_path;     // 削除フォルダ [SYS] DELPATH: stored files of deleted documents
    QString csv_path;     // CSVフォルダ [SYS] CSVPATH: where CSV output goes
    QString copy_path;    // 提出フォルダ [SYS] COPYPATH: where submitted copies go
    QString version;      // バージョン: the status bar's version text
    int log_count = 0;    // ログ行数: debug log lines since it was last emptied
    int del_list = 0;     // 削除一覧: 1 when the last search listed deleted documents
    QString cand_value;   // 候補値: the value chosen in the candidate list
    std::array<QString, 10> stat_name; // 種別名 [STAT] 0-9: names of the document types
    std::array<QString, 10> user_name; // 担当者名 [USER] 0-9: names of the operators
    QString corp;                      // 会社名 [SYS] CORP: our company's name, shown in the title
    int kolmt = 0;                     // 候補数 [SYS] KOLMT: the highest number of candidates offered
    int ofsx = 0;                      // 印刷横位置 [PRINT] OFSX: horizontal print offset
    int ofsy = 0;                      // 印刷縦位置 [PRINT] OFSY: vertical print offset
    int print_count = 0;               // 印刷件数: marked rows counted by the list printing
    QString backup_path; // バックアップ先 [SYS] BACKUPPATH: where 終了 makes a backup generation; empty for none
    int backup_keep = 0; // バックアップ世代数 [SYS] BACKUPKEEP: generations kept there; 0 keeps every one
    QString nta_path; // [SYS] NTAPATH: folder of the issuer registry ZEP_NTA.SDB; empty: the register's folder (DBPATH)
    QString nta_app_id;            // [SYS] NTAAPPID: application ID of the tax agency's Web-API; empty: it is not asked
    QString nta_api_url;           // [SYS] NTAAPIURL: the Web-API's address for a number's state on a day ("valid")
    bool nta_notice_shown = false; // the notice the Web-API's terms require has been shown in this run
};
