#pragma once
#include <QColor>
#include <QFont>
#include <QString>
#include <QVariant>

class QLineEdit;
class QTableView;
class QWidget;

// Colours and fonts the windows share.
namespace look {

inline const QColor kWindow{0x2B, 0x2B, 0x2B};
inline const QColor kButton{0x00, 0x57, 0x75};
inline const QColor kPressed{0xFF, 0x00, 0x00};
inline const QColor kFocus{0xC0, 0xFF, 0xC0};
inline const QColor kLabel{0x00, 0x00, 0x80}; // the navy boxes of the dialogs' labels
// The grids: header row and fixed column, the blank row of an empty list, a marked row's
// first cell, the current row and the other data cells.
inline const QColor kGridHeader{0x3A, 0x57, 0x75};
inline const QColor kGridEmpty{0x80, 0x80, 0x80};
inline const QColor kGridMarked{0x80, 0x00, 0x00};
inline const QColor kGridCurrent = kFocus;
inline const QColor kGridCell{0xFF, 0xFB, 0xF0};
inline const QString kMeiryo = QStringLiteral("メイリオ");
inline const QString kGothic = QStringLiteral("ＭＳ ゴシック");

// The forms name Windows fonts; map them to the installed Noto CJK fonts.
void installFontSubstitutions();

// Meiryo at a pixel size.
QFont meiryo(int pixelSize);

// What a grid's header cell gives for `role`: the title, centred, white on kGridHeader.
QVariant headerCell(int role, const QString &title);

// The style of a grid's header sections: white on kGridHeader with grey lines right and below.
QString gridHeaderStyle();
// The look every grid shares: rows of a fixed 22 px without a row header, header sections in
// gridHeaderStyle() that never light up, texts on one line clipped at the cell edge.
void setUpGrid(QTableView &view);

// Background colour of a widget through its palette.
void setBackground(QWidget *widget, const QColor &colour);
// Text colour of a widget through its palette.
void setForeground(QWidget *widget, const QColor &colour);

} // namespace look

// Right-aligns the text of a one-line edit field (amounts and numbers); it still takes any text.
void AlignRight(QLineEdit *edit);
