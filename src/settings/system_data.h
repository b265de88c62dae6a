#pragma once
#include <QString>
#include <array>

// The one settings-and-state record of the run. Folder texts keep their Windows form
// (".\Data\保存\") and end with a backslash; platform::osPath forms paths from them.
struct system_data {
    bool debug = false;
    bool jita = false;
    bool fnarule = false;
    bool cand_ok = false;
    bool edit_ok = false;
    bool seldir = false;
    QString exe_dir;
    QString non_path;
    QString data_path;
    QString db_path;
    QString del_path;
    QString csv_path;
    QString copy_path;
    QString version;
    int log_count = 0;
    int del_list = 0;
    QString cand_value;
    std::array<QString, 10> stat_name;
    std::array<QString, 10> user_name;
    QString corp;
    int kolmt = 0;
    int ofsx = 0;
    int ofsy = 0;
    int print_count = 0;
};
