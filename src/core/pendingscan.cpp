/*
 * Lists the waiting files as fresh records and carries what the user entered over to the next
 * scan. note stores a file's size and write time; rescan compares them with the file as it is now
 * to decide whether the old record still applies.
 */
#include "core/pendingscan.h"
#include "core/datetext.h"
#include "core/storedfile.h"
#include "platform/fileops.h"
#include "platform/filetime.h"
#include "platform/folderentries.h"
#include "platform/paths.h"

den_data PendingRecord(const QString &name, const QString &today) {
    den_data rec;
    rec.FDTE = today;
    rec.SFNA = name;
    return rec;
}

void ScanUnprocessed(QList<den_data> &list, const QString &nonPathSetting, const std::function<void()> &each) {
    list.clear();
    // Taken once, so a scan running past midnight gives one date throughout.
    const QString today = datetext::today().left(10);
    const QString dot = QStringLiteral(".");
    const QString dotDot = QStringLiteral("..");
    const QString thumbs = QStringLiteral("Thumbs.db");
    platform::forEachFolderEntry(platform::osPath(nonPathSetting), [&](const QString &name) {
        // A file still being copied in (drop intake, moves across file systems) is not waiting yet.
        if (name == dot || name == dotDot || name == thumbs || platform::isPartialCopyName(name))
            return;
        list.append(PendingRecord(name, today));
        if (each)
            each();
    });
}

TypedPending::FileSeen TypedPending::seen(const QString &nonPathSetting, const QString &name) {
    const QString path = StoredFilePath(nonPathSetting, name);
    // The default size of -1 marks a file that cannot be recognised, which note does not store.
    if (path.isEmpty())
        return {};
    const platform::FileState state = platform::fileState(path);
    return {state.written, state.size};
}

void TypedPending::note(const den_data &rec, const QString &nonPathSetting) {
    const FileSeen file = seen(nonPathSetting, rec.SFNA);
    if (file.size >= 0)
        files_.insert(rec.SFNA, file);
    else
        files_.remove(rec.SFNA); // nothing to recognise it by: what was entered goes with the scan
}

void TypedPending::rescan(QList<den_data> &list, const QString &nonPathSetting, const std::function<void()> &each) {
    // Saved before the scan, which clears `list`; only records with a note are worth keeping.
    QHash<QString, den_data> entered;
    for (const den_data &rec : std::as_const(list))
        if (files_.contains(rec.SFNA))
            entered.insert(rec.SFNA, rec);
    ScanUnprocessed(list, nonPathSetting, each);

    QHash<QString, FileSeen> kept;
    for (den_data &rec : list) {
        const auto was = entered.constFind(rec.SFNA);
        if (was == entered.cend())
            continue;
        const FileSeen file = files_.value(rec.SFNA);
        if (!(seen(nonPathSetting, rec.SFNA) == file))
            continue;
        // The old record replaces the new one whole, so the scan's date is put aside and written
        // back.
        const QString today = rec.FDTE;
        rec = *was;
        rec.FDTE = today;
        kept.insert(rec.SFNA, file);
    }
    // Only files matched in this scan remain noted, so an entry lost once does not return later.
    files_ = kept;
}
