#pragma once
#include <QColor>
#include <QLabel>

// A panel used as a button: lowered inner bevel, white text on #005775. With the pressed
// look it turns red while a mouse button is held on it and takes back its colour on release.
// The click fires only on a left-button release over the panel.
class PanelButton : public QLabel {
    Q_OBJECT
public:
    PanelButton(const QString &caption, int width, int height, QWidget *parent, bool pressedLook = true,
                int fontPixels = 16);

    QColor colour() const;
    void setColour(const QColor &colour);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool pressedLook_;
    bool held_ = false;
    QColor remembered_;
};
