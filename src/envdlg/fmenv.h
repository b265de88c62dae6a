#pragma once
#include "ui/zepwindow.h"

struct ZepContext;
struct EnvFields;
class EditBehaviour;
class NameGridModel;
class PanelButton;
class QCheckBox;
class QLineEdit;
class QTableView;

// The settings dialog (環境設定): folders, company name, candidate limit, print offsets, the
// type and operator names, three switches, the backup folder with the generations to keep
// there (a row of their own at the bottom), and the register's database server (a row below it,
// taking effect at the next start) of the settings in memory. 設定 (or F9) stores the fields and
// grids, unless the server text is refused (ServerSettingRefusal): then nothing is stored and
// the dialog stays open; 閉じる (or Esc, or any other close) leaves them; the switches are
// stored when clicked. Every close writes the dialog's part of the settings file.
class TfmEnv : public ZepWindow {
    Q_OBJECT
public:
    explicit TfmEnv(ZepContext &ctx, QWidget *parent = nullptr);

signals:
    // 設定 changed the type names: the type drop-downs fill themselves again.
    void typeNamesChanged();

public slots:
    void pbtSetClick();
    void pbtCancelClick();
    void chbJitaClick();
    void chbFnaRuleClick();
    void chbSelDirClick();

protected:
    void deferredShow(bool first) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildTop();
    void buildEntries();
    void buildBottom(int top);
    void buildBackup(int top);
    void buildServer(int top);
    QTableView *makeGrid(NameGridModel *model, int x, int y);
    EnvFields fields() const;
    void showFields(const EnvFields &fields);
    void FormClose();

    ZepContext &ctx_;

public:
    // Controls, named as the form names them.
    QWidget *pnlTop;
    PanelButton *pbtSet, *pbtCancel;
    QLineEdit *edNonPath, *edDataPath, *edDelPath, *edCsvPath, *edCopyPath, *edCorp, *edKolmt, *edOfsx, *edOfsy;
    QTableView *sgS, *sgU;
    NameGridModel *statNames, *userNames;
    QCheckBox *chbFnaRule, *chbSelDir, *chbJita;
    QLineEdit *edBackupPath, *edBackupKeep;
    QLineEdit *edDbServer;
    // The fields of the form's Enter cycle, and the fields of the rows below, a cycle of their own.
    EditBehaviour *edits, *backupEdits;
};
