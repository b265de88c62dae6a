/*
 * Starts the program: it makes the application object, takes the instance lock, builds and
 * connects the windows, and runs the event loop. The dialogs work on the context of the main form,
 * or on its log, so the main form is made first and, as locals are destroyed in reverse order,
 * goes last. The exit code is 1 when the lock is not obtained or the main form signals a failed
 * start.
 */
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
#include "ui/qtinteraction.h"

int main(int argc, char *argv[]) {
    ZepApplication app(argc, argv);
    QtInteraction ui;
    app.setInteraction(&ui);

    // Taken before any window is built, so a second start ends with a message and nothing else set
    // up.
    platform::InstanceLock lock(QStringLiteral("_ZEP_PROGRAM_"));
    switch (lock.lock()) {
    case platform::InstanceLock::Result::Locked:
        break;
    case platform::InstanceLock::Result::Held:
        ui.ShowMsg(QStringLiteral("ZEPは既に起動しています"), QString());
        return 1;
    case platform::InstanceLock::Result::Unusable:
        ui.ShowMsg(QStringLiteral("起動の確認に使うファイルを使用できません\n") + lock.lockFilePath(),
                   QStringLiteral("エラー"), Interaction::Icon::Error);
        return 1;
    }

    ZepApplication::SetUpLook();
    if (!app.LoadQtTranslations())
        qWarning("Qt's Japanese texts (qtbase_ja.qm, package qt6-translations-l10n) were not found");

    TMainForm::StartOptions options;
    options.exeDir = QCoreApplication::applicationDirPath();
    options.files = app.files();

    TMainForm mainForm(ui, options);
    ZepContext &ctx = mainForm.context();
    TfmAddFile fmAddFile(ctx);
    TfmLog fmLog(ctx.log);
    TfmEdit fmEdit(ctx);
    TfmEnv fmEnv(ctx);
    TfmList fmList(ctx);
    fmEdit.setCandidateList(&fmList);
    TfmPrint fmPrint(ctx);
    fmAddFile.setEditDialog(&fmEdit);
    mainForm.setWindows({&fmAddFile, &fmLog, &fmEdit, &fmEnv, &fmList, &fmPrint});
    // Closing the main window ends the program, whatever other window is still open. exit(),
    // not quit(): quit() first asks every window to close, and the log window refuses.
    QObject::connect(
        &mainForm, &TMainForm::ended, &app, [&app] { app.exit(0); }, Qt::QueuedConnection);
    // Queued, because exit() has no effect before exec() runs; a signal sent during show() is thus
    // handled once the loop has started.
    QObject::connect(
        &mainForm, &TMainForm::startFailed, &app, [&app] { app.exit(1); }, Qt::QueuedConnection);
    QObject::connect(&fmEnv, &TfmEnv::typeNamesChanged, &mainForm, &TMainForm::fillTypeList);
    QObject::connect(&fmEnv, &TfmEnv::typeNamesChanged, &fmEdit, &TfmEdit::fillTypeList);

    mainForm.show();
    return app.exec();
}
