#include "ui/dateedit.h"
#include <QLineEdit>

void MakeDateField(QLineEdit *edit) {
    // Qt's mask letters are the other way round from the form's "9999/99/00": 0 is an
    // optional digit here, 9 a required one.
    edit->setInputMask(QStringLiteral("0000/00/99; "));
    edit->setMaxLength(10);
}
