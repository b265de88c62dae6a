#pragma once
#include <QString>
#include <QTypeInfo>
#include <QtGlobal>
#include <limits>

// One document (電子データ): the fifteen columns of table SD plus three flags of the in-memory
// lists. Dates are texts "yyyy/MM/dd"; stamps "yyyy/MM/dd H:mm:ss".
struct den_data {
    qint64 SDID = 0;       // 管理No: management number, 1, 2, 3 ... in order of registration, never reused;
                           // 0 in the pending list (a file not yet registered)
    int STAT = 0;          // 種別: document type number 0-9; its name is system_data::stat_name
    QString FDTE;          // 登録日 (処理日): registration date
    QString SFNA;          // データ名: name of the stored file in the saved (or deleted) folder
    QString DATE;          // 伝票日: the date on the document (slip date)
    QString AITE;          // 相手先名: counterparty name
    QString TITL;          // 備考: remark
    QString USER;          // 処理者名: operator name
    qint64 PRIC = 0;       // 金額: amount in yen
    int JITA = 0;          // 発行: issuer, 0 another company (他社), 1 the own company (自社)
    QString CDTE;          // 変更日: day of the deletion or of the last change release; empty until then
    QString FTSP;          // タイムスタンプ: stored file's last-write stamp, taken at registration or release
    int INVO = 0;          // ｲﾝﾎﾞｲｽ: qualified invoice, 0 none (無し), 1 present (有り)
    QString CHMM;          // 削除理由: deletion reason
    bool FDEL = false;     // 削除: logically deleted (its file is in the deleted folder)
    bool mark = false;     // pending list: selected for registration; result list: marked for output
    bool changed = false;  // result list: the change check found a different stamp
    bool to_print = false; // result list: still to be printed
};

// SDID of a row whose stored number cannot be read as a whole number: no statement may be
// written for it, so it never stands for another row's number.
constexpr qint64 kNoSdid = std::numeric_limits<qint64>::min();

// Its members are all relocatable, so lists of records grow by moving memory.
Q_DECLARE_TYPEINFO(den_data, Q_RELOCATABLE_TYPE);
