#include "app/application.h"
#include "core/context.h"
#include "edit/fmedit.h"
#include "edit/fmlist.h"
#include "envdlg/fmenv.h"
#include "mainwin/mainform.h"
#include "platform/instancelock.h"
#include "print/fmprint.h"
#include "register/fmaddfile.h"
#include "ui/fmlog.h"
#include "ui/look.h"
#include "ui/qtinteraction.h"
#include <QStyleFactory>

int main(int argc, char *argv[]) {
    ZepApplication app(argc, argv);
    QtInteraction ui;

    platform::InstanceLock lock(QStringLiteral("_ZEP_PROGRAM_"));
    if (!lock.tryLock()) {
        ui.ShowMsg(QStringLiteral("ZEPは既に起動しています"), QString());
        return 1;
    }

    QApplication::setApplicationDisplayName(QStringLiteral("ミルテア"));
    QApplication::setApplicationName(QStringLiteral("ミルテア"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    look::installFontSubstitutions();
    QApplication::setFont(look::meiryo(13));

    TMainForm::StartOptions options;
    options.exeDir = QCoreApplication::applicationDirPath();
    options.files = QCoreApplication::arguments().mid(1);

    TMainForm mainForm(ui, options);
    ZepContext &ctx = mainForm.context();
    TfmAddFile fmAddFile(ctx);
    TfmLog fmLog(ctx.log);
    TfmEdit fmEdit(ctx);
    TfmEnv fmEnv(ctx);
    TfmList fmList(ctx);
    TfmPrint fmPrint(ctx);
    mainForm.setWindows({&fmAddFile, &fmLog, &fmEdit, &fmEnv, &fmList, &fmPrint});

    mainForm.show();
    return app.exec();
}
