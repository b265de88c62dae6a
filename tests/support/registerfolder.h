#pragma once
// A working folder for the commands on the register (audit, backup, migrate): a temporary folder
// with the saved and deleted folders, a register opened as the program opens it, and documents
// registered into it as the registration run registers them.
#include "core/contenthash.h"
#include "core/context.h"
#include "core/filestamp.h"
#include "db/document_table.h"
#include "db/session.h"
#include "fakeinteraction.h"
#include "support/files.h"
#include <QDir>
#include <QTemporaryDir>

namespace support {

class RegisterFolder {
public:
    // The working folder is the folder `under` inside the temporary folder, or the temporary
    // folder itself.
    explicit RegisterFolder(const QString &under = QString())
        : path_(under.isEmpty() ? tmp.path() : tmp.filePath(under)) {}
    RegisterFolder(const RegisterFolder &) = delete;
    RegisterFolder &operator=(const RegisterFolder &) = delete;

    // Makes the folders and creates the register, its settings pointing at them; false when any
    // of it fails.
    bool open() {
        if (!tmp.isValid() || !QDir().mkpath(saved()) || !QDir().mkpath(deleted()))
            return false;
        ctx.sys.db_path = path_ + QLatin1Char('/');
        ctx.sys.data_path = saved();
        ctx.sys.del_path = deleted();
        return OpenDatabase(ctx.sql, ctx.sys, ui);
    }

    QString path() const { return path_; }
    QString saved() const { return path_ + QStringLiteral("/Data/保存/"); }
    QString deleted() const { return path_ + QStringLiteral("/Data/削除/"); }

    bool exec(const QString &sql) {
        ctx.sql.sql = sql;
        return SqlExec(ctx.sql);
    }

    // Registers a document: its file `name` with `content` into the saved folder, its row with the
    // slip date `slip`, and unless `recordHash` is false its size and SHA-256. Its SDID, or -1.
    qint64 addDocument(const QString &name, const QByteArray &content, bool recordHash = true,
                       const QString &slip = QStringLiteral("2024/04/30")) {
        if (!writeFile(saved() + name, content))
            return -1;
        den_data rec;
        rec.FDTE = QStringLiteral("2024/05/01");
        rec.DATE = slip;
        rec.SFNA = name;
        rec.AITE = QStringLiteral("テスト商事");
        rec.PRIC = 5500;
        rec.FTSP = StoredFileStamp(saved(), name);
        if (!InsertDocument(ctx.sql, rec) || (recordHash && !RecordStoredFileHash(ctx.sql, rec.SDID, saved(), name)))
            return -1;
        return rec.SDID;
    }

    QTemporaryDir tmp;
    FakeInteraction ui;
    ZepContext ctx{&ui};

private:
    QString path_;
};

} // namespace support
