#include "app/application.h"
#include <QMessageBox>
#include <exception>

ZepApplication::ZepApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool ZepApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        QMessageBox::critical(nullptr, applicationDisplayName(), QString::fromLocal8Bit(error.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, applicationDisplayName(), QStringLiteral("予期しないエラーが発生しました"));
    }
    return false;
}
