#pragma once

class QWidget;

// Gives a data control outside its window's Enter cycle the colours of those in it: light green
// (look::kFocus) while it holds the focus, white otherwise, with black text.
void KeepFocusColour(QWidget *control);
