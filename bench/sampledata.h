#pragma once
#include "db/den_data.h"
#include "platform/interaction.h"
#include <QString>
#include <array>

struct sql_data;

// Realistic sample registers for the benchmarks: Japanese counterparties, remarks and
// operator names, stored names in the registration rule's form, slip and registration dates
// over ten years, amounts, a mix of issuers and invoice flags, and a few deleted rows.
// Every document is made from its number alone, so registers and files are reproducible and
// never need to be held in memory as a whole.
namespace bench {

// The search range that covers every sample document.
inline const QString kFirstDay = QStringLiteral("2015/01/01");
inline const QString kLastDay = QStringLiteral("2024/12/31");

// Document `sdid` (1 to total) of a register of `total` documents, numbered in order of
// registration.
den_data SampleDocument(int sdid, int total);

// The ten type names, as the settings dialog would hold them.
std::array<QString, 10> SampleTypeNames();

// Writes ZEP_DB.SDB with `total` documents into the existing folder `folder` (an OS path):
// the program's own OpenDatabase creates the file and table, and the rows go in through one
// prepared statement inside one transaction. No index is made: the program makes its own
// when it opens the register, so a copy of this file serves whatever indexes it makes.
// False, with `error` set, on failure.
bool WriteSampleRegister(const QString &folder, int total, QString *error);

// Fills the empty table SD of the register that `s` holds open on a PostgreSQL server with
// `total` documents, in one COPY (the history triggers record each row, as registration
// would), and lets the server take the new table's statistics. False, with `error` set, on
// failure.
bool WriteSamplePgRows(sql_data &s, int total, QString *error);

// Writes the stored files of documents 1 to `count` into the existing folder `folder`, each
// with the last-write time that its FTSP records, except every hundredth, which looks saved
// again later. False, with `error` set, on failure.
bool WriteSampleFiles(const QString &folder, int count, QString *error);

// The folder setting for an OS folder path: the path with its trailing separator.
QString FolderSetting(const QString &folder);

// Answers every question with OK and shows nothing, as a user who creates the register.
class AnswerOk : public Interaction {
public:
    bool Confirm(const QString &) override { return true; }
    void ShowMsg(const QString &, const QString &, Icon) override {}
    QString BrowseFolder(const QString &, const QString &) override { return QString(); }
    void OpenDocument(const QString &) override {}
    void ShowPreview(QDialog &) override {}
};

} // namespace bench
