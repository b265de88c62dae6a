#pragma once

struct ZepContext;
class QDialog;
class QLineEdit;

// The candidate pick shared by the edit dialog and the main window's search fields: queries
// the stored values of `column` (CandidateColumn) that contain the field's whole text; when
// there are any, opens the candidate list `list` modally, and a choice replaces the field's
// whole text. True when a choice was made. Nothing found, or no list window, does nothing.
bool PickCandidate(ZepContext &ctx, QDialog *list, int column, QLineEdit *field);
