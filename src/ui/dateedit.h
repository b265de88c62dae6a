#pragma once

class QLineEdit;

// Makes a one-line field a date entry field: digits only, the two slashes kept, optional year
// and month digits and required day digits. Its displayText() is always ten characters,
// yyyy/mm/dd, with a blank for every position not typed (text() would drop them).
void MakeDateField(QLineEdit *edit);
