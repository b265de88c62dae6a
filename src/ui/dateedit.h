#pragma once

class QLineEdit;

// Makes a one-line field a date entry field: digits only, the two slashes kept, optional year
// and month digits and required day digits. Its displayText() is always ten characters,
// yyyy/mm/dd, with a blank for every position not typed (text() would drop them).
void MakeDateField(QLineEdit *edit);

// Once the user has changed the date field, the focus cannot leave it (Enter, Tab, a click on
// another control) until its two day digits are filled. Leaving the window (another window, a
// message box) or closing it is not held, and loading a new text (setText) ends the change.
void HoldFocusUntilDayFilled(QLineEdit *edit);

// Shows a date field's date in its stored form, yyyy/mm/dd with zeros, when it names a real
// date (CheckDateText); any other text stays as typed.
void ShowCheckedDate(QLineEdit *edit);
