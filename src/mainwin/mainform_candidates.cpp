#include "core/candidates.h"
#include "edit/candidatepick.h"
#include "mainwin/mainform.h"
#include <QCheckBox>
#include <QLineEdit>

bool TMainForm::EditKeyUp(QWidget *control, int key) {
    if (key != Qt::Key_F1)
        return false;
    // A choice fills the field and ticks its condition; the search waits for 検索.
    if (control == edAite) {
        if (PickCandidate(*ctx_, windows_.list, kCandidateAite, edAite))
            chbAite->setChecked(true);
        return true;
    }
    if (control == edTitl) {
        if (PickCandidate(*ctx_, windows_.list, kCandidateTitl, edTitl))
            chbTitl->setChecked(true);
        return true;
    }
    return false;
}
