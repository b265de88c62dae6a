#pragma once
#include "db/den_data.h"
#include <QString>

struct system_data;

// Text of one cell of the result grid for a record (columns 0 to 9): the number with
// "(自)"/"(他)" when the own/other mark is on, the type name, dates, names, the amount as
// "#,##0" and one blank, and the deletion reason in column 4 of the deleted list.
QString ResultCellText(const den_data &rec, int column, const system_data &sys);

// "1,234件": the count of listed documents for status panel 0.
QString ResultCountText(qsizetype count);
