#pragma once
#include <QString>
#include <QTypeInfo>
#include <QtGlobal>
#include <limits>

// One document (電子データ): the fifteen columns of table SD plus three flags of the in-memory
// lists. Dates are texts "yyyy/MM/dd"; stamps "yyyy/MM/dd H:mm:ss".
struct den_data {
    qint64 SDID = 0;  // 管理番号: the document's number, unique in SD, given at registration
    int STAT = 0;     // 種別: document type number 0-9; its name is system_data::stat_name
    QString FDTE;     // 登録日: the day the document was registered
    QString SFNA;     // ファイル名: name of the stored file in the saved (or deleted) folder
    QString DATE;     // 伝票日: the date on the document (slip date)
    QString AITE;     // 相手先: the counterparty
    QString TITL;     // 備考: free remark; in the deleted list the column shows 削除理由
    QString USER;     // 担当者: the operator who registered it
    qint64 PRIC = 0;  // 金額: the amount in yen
    int JITA = 0;     // 発行 (自他): 0 issued by another company (他社), 1 by us (自社)
    QString CDTE;     // 変更日: the day a change of the file was last released
    QString FTSP;     // タイムスタンプ: the stored file's last-write stamp as recorded
    int INVO = 0;     // ｲﾝﾎﾞｲｽ: 1 when the document is a qualified invoice
    QString CHMM;     // 削除理由: the reason given when the document was deleted
    bool FDEL = false; // 削除: the document is deleted (its file is in the deleted folder)
    bool mark = false;     // pending list: selected for registration; result list: marked for output
    bool changed = false;  // result list: the change check found a different stamp
    bool to_print = false; // result list: still to be printed
};

// SDID of a row whose stored number cannot be read as a whole number: no statement may be
// written for it, so it never stands for another row's number.
constexpr qint64 kNoSdid = std::numeric_limits<qint64>::min();

// Its members are all relocatable, so lists of records grow by moving memory.
Q_DECLARE_TYPEINFO(den_data, Q_RELOCATABLE_TYPE);
