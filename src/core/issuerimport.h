#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Takes the National Tax Agency's published issuer data into the registry file
// (core/issuers.h). The data comes as CSV files (UTF-8, no heading line, 24 columns by
// position: 一連番号, 登録番号, 事業者処理区分, 訂正区分, 人格区分, 国内外区分, 最新履歴, 登録年月日,
// 更新年月日, 取消年月日, 失効年月日, the addresses with their codes, フリガナ, 氏名又は名称, the
// domestic office with its codes, 主たる屋号, 通称・旧姓), or zip files holding them; a whole
// file (全件) and a difference file (差分) have the same layout.
//
// Rows apply in order: files by the date in their names (yyyymmdd) when every name has one,
// else as given; rows of a file by sequence number. A row replaces the number's row unless that
// one was updated later (更新年月日), or on the same day by a later row of the same file; 99
// removes the number. So importing a file twice, or an older difference after a newer whole
// file, changes no answer.
//
// The registry is never written in place: the import works on a copy beside it
// ("ZEP_NTA.SDB.part", locked while in use, so two imports never run at once), forced to disk
// and renamed over the registry when whole. A killed or failed import leaves the registry as it
// was, and readers that have it open keep reading it.
namespace issuers {

struct ImportOptions {
    // Bytes of CSV read so far of all files together, and their total.
    std::function<void(qint64 done, qint64 total)> progress;
    // The rows are answers of the tax agency's Web-API for single numbers: they leave the
    // registry's data date as it was.
    bool answers = false;
    // For tests: stop after so many rows, as if killed, leaving the working copy behind.
    qint64 stopAfterRows = -1;
};

struct ImportedFile {
    QString name; // the file name as given
    qint64 rows = 0;
    QDate dataDate; // the date in its name, else its newest 更新年月日
};

struct ImportResult {
    bool ok = false;
    QString error;             // why it failed (the file and line when a row is wrong)
    QList<ImportedFile> files; // in the order they were applied
    qint64 rows = 0;
    qint64 badCheckDigits = 0; // numbers whose check digit does not fit (taken all the same)
    QDate dataDate;            // the registry's data date afterwards
};

// Imports `files` (OS paths of .zip or .csv files) into the registry at `registryPath`, creating
// it when missing.
ImportResult ImportIssuers(const QString &registryPath, const QStringList &files, const ImportOptions &options = {});

} // namespace issuers
