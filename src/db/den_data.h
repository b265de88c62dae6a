#pragma once
#include <QString>
#include <QTypeInfo>

// One document: the fifteen columns of table SD plus three flags of the in-memory lists.
struct den_data {
    int SDID = 0;
    int STAT = 0;
    QString FDTE;
    QString SFNA;
    QString DATE;
    QString AITE;
    QString TITL;
    QString USER;
    int PRIC = 0;
    int JITA = 0;
    QString CDTE;
    QString FTSP;
    int INVO = 0;
    QString CHMM;
    bool FDEL = false;
    bool mark = false;     // pending list: selected for registration; result list: marked for output
    bool changed = false;  // result list: the change check found a different stamp
    bool to_print = false; // result list: still to be printed
};

// Its members are all relocatable, so lists of records grow by moving memory.
Q_DECLARE_TYPEINFO(den_data, Q_RELOCATABLE_TYPE);
