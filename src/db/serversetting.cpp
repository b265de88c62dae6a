/*
 * Has libpq parse a connection string without connecting, and turns the outcome into a message or
 * the empty text.
 */
#include "db/serversetting.h"
#include <libpq-fe.h>

QString ServerSettingRefusal(const QString &text) {
    if (text.isEmpty())
        return QString();
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(text.toUtf8().constData(), &error);
    if (!options) {
        const QString reason = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        return QStringLiteral("データベースサーバーの設定を読めません\n") + reason;
    }
    bool password = false;
    // The array lists every keyword libpq knows and ends at a null one; `val` stays null for those
    // the string does not set.
    for (const PQconninfoOption *o = options; o->keyword; ++o)
        password = password || (qstrcmp(o->keyword, "password") == 0 && o->val);
    PQconninfoFree(options);
    if (!password)
        return QString();
    return QStringLiteral("データベースサーバーの設定にパスワードは書けません\n"
                          "パスワードは ~/.pgpass、サービスファイル、環境変数 PGPASSWORD で指定してください");
}
