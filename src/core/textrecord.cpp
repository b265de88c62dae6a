/*
 * Turns a document's reading into its row in the text table and completes rows that lack derived
 * columns. TextRowOf derives the folded text and issuer block from the body, and
 * RecordDocumentText writes that row once it has looked for a typed number. FoldUnfoldedTexts
 * derives the same two columns for stored rows.
 */
#include "core/textrecord.h"
#include "core/issuerblock.h"
#include "core/textfold.h"
#include "db/session.h"
#include "db/transaction.h"
#include <QList>
#include <QRegularExpression>
#include <utility>

QString BodyOf(const DocText &text) {
    QString body;
    for (const DocPage &page : text.pages) {
        // The separator goes in only once there is text, so leading empty pages leave no form
        // feed: pages "", "a", "" give "a\f".
        if (!body.isEmpty())
            body += QLatin1Char('\f');
        QStringList lines;
        for (const DocLine &line : page.lines)
            lines << line.text;
        body += lines.join(QLatin1Char('\n'));
    }
    return body;
}

QString SourceOf(const DocText &text) {
    return text.source == DocSource::Ocr ? QStringLiteral("ocr") : QStringLiteral("text");
}

TextRow TextRowOf(const TextRecord &record) {
    TextRow row;
    row.regno = record.regno;
    row.source = record.source;
    row.body = record.body;
    row.fold = FoldedForIndex(record.body);
    row.issuer = IssuerBlock(record.body);
    row.version = kTextReaderVersion;
    return row;
}

bool RecordDocumentText(sql_data &s, qint64 sdid, const TextRecord &record) {
    TextRow row = TextRowOf(record);
    if (record.source != QLatin1String("typed")) {
        bool found = false;
        const TextRow stored = ReadTextRow(s, sdid, &found);
        // A failed read must not pass for a missing row, or a typed number would be overwritten.
        if (!s.ok)
            return false;
        // Only the number and its source are carried over; body, fold, issuer block and version
        // come from the new reading.
        if (found && stored.source == QLatin1String("typed")) {
            row.regno = stored.regno;
            row.source = stored.source;
        }
    }
    return WriteTextRow(s, sdid, row);
}

int FoldUnfoldedTexts(sql_data &s) {
    // Rows are collected first, so no UPDATE runs inside the SELECT's row callback.
    QList<std::pair<qint64, QString>> rows;
    s.sql = QStringLiteral("SELECT SDID,BODY FROM SD_TEXT WHERE FOLD IS NULL ORDER BY SDID;");
    const bool read = SqlSelect(s, [&rows](const SqlRow &row) {
        qint64 sdid = 0;
        if (row.wholeNumber(0, sdid))
            rows.append({sdid, QString::fromUtf8(row.bytes(1))});
    });
    if (!read)
        return -1;
    int folded = 0;
    for (const auto &[sdid, body] : std::as_const(rows)) {
        SqlTransaction transaction(s);
        s.sql = QStringLiteral("UPDATE SD_TEXT SET FOLD=") + SqlQuote(FoldedForIndex(body)) + QStringLiteral(",ISSU=") +
                SqlQuote(IssuerBlock(body)) + QStringLiteral(" WHERE SDID=") + QString::number(sdid) +
                QStringLiteral(" AND FOLD IS NULL;");
        // A row that fails is passed over and the others still go on, so the count can be below
        // the rows read.
        if (transaction.active() && SqlExec(s) && transaction.commit())
            ++folded;
    }
    return folded;
}

bool ReadRegistrationNumber(const QString &typed, QString &regno) {
    // FoldText lower-cases, while the pattern below wants a capital T.
    QString text = FoldText(typed).toUpper();
    // Dashes, the minus sign and the long vowel mark count as hyphens: "t1234-5678-90123" becomes
    // "T1234567890123".
    text.remove(QRegularExpression(QStringLiteral("[\\s\\-\u2010-\u2015\u2212\u30fc]")));
    static const QRegularExpression number(QStringLiteral("^T[0-9]{13}$"));
    // On refusal `regno` keeps its former value.
    if (!text.isEmpty() && !number.match(text).hasMatch())
        return false;
    regno = text;
    return true;
}
