#pragma once
#include "db/den_data.h"
#include <QString>

struct ZepContext;
class Interaction;

// The edit dialog's data as its controls hold it: texts, and list indexes for the issuer,
// the type and the invoice flag (-1 when a list shows no item).
struct EditFields {
    QString fdte; // registration date, yyyy/mm/dd with blanks for unfilled positions
    int jita = 0;
    int stat = 0;
    QString date; // slip date, same form
    QString aite;
    QString pric;
    QString titl;
    QString user;
    int invo = 0;
    QString chmm;
};

// The controls' contents for a record; the amount in decimal.
EditFields EditFieldsOf(const den_data &rec);

// Writes the controls' contents into the record. A date that names a real date is stored as
// yyyy/mm/dd with zeros (CheckedDateText), any other as it stands; the amount is read by
// AmountValue (0 when it is none); a list index of -1 leaves its field as it was. SDID, SFNA, CDTE, FTSP,
// FDEL and the list flags are not touched.
void StoreEditFields(const EditFields &fields, den_data &rec);

// True when the dialog shows the deletion-reason layout (only the reason can be changed): a
// stored document while the main window lists deleted documents. A pending file always gets
// the data layout, so its slip date can be typed.
bool UsesReasonLayout(const den_data &rec, int delList);

enum class EditCheck { Passed, Refused, AmountRefused };

// The checks of 設定, in order: registration date, slip date, the amount (ReadAmount: an
// amount as users type it, "12,000" or "¥12,000" included, or an empty field; anything else is
// refused with "金額が有効ではありません", never taken as 0), and with the file-name rule on a
// question for a zero or empty amount and a message for an empty counterparty. Messages carry
// the caption "データ編集". Passed when the data may be stored; AmountRefused when the amount
// was refused, so the dialog can put the focus on it.
EditCheck CheckEditFields(const EditFields &fields, bool fnarule, Interaction &ui);

enum class EditSave { Rejected, AmountRefused, Saved, UpdateFailed, ChangedElsewhere };

// 設定 of the edit dialog on ctx.work_data: the checks, then the fields stored into the record
// and the record written back. A stored document (SDID not 0) gets the columns the dialog
// changed written to its row, so the others keep their stored values exactly; a failed
// update is reported ("データを更新できませんでした"; "データが更新されたか確かめられませんでした" when
// its answer was lost and the row could not be read again) and leaves work_data as it was, and so
// does a row that another PC changed since it was read (ChangedElsewhereText). A
// pending file (SDID 0) is copied into ctx.pending_list at ctx.pending_index and marked for
// registration; an index outside the list is ignored. Saved when the dialog may close;
// Rejected or AmountRefused when a check refused the data (see CheckEditFields).
EditSave SaveEdit(ZepContext &ctx, const EditFields &fields);
