#pragma once
#include "core/listprint.h"
#include "core/searchquery.h"
#include "ui/zepwindow.h"
#include <QStringList>
#include <memory>

struct ZepContext;
class Interaction;
class EditBehaviour;
class PanelButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QStatusBar;
class QTableView;
class TClockTHD;
class ResultModel;
class TfmHistory;
class TfmPreview;
class BackgroundTextReader;
class EndBackup;

// The main window: search conditions, the result list and the program's life.
class TMainForm : public ZepWindow {
    Q_OBJECT
public:
    struct StartOptions {
        QString exeDir;    // the program's folder (OS path); the settings file lives there
        QStringList files; // command-line files to take into the unprocessed folder
    };
    // The other windows, created after the main window; shown by its handlers.
    struct Windows {
        ZepWindow *addFile = nullptr;
        ZepWindow *log = nullptr;
        ZepWindow *edit = nullptr;
        ZepWindow *env = nullptr;
        ZepWindow *list = nullptr;
        ZepWindow *print = nullptr;
    };

    static constexpr int kMinimumWidth = 320;
    static constexpr int kMinimumHeight = 240;

    TMainForm(Interaction &ui, StartOptions options, QWidget *parent = nullptr);
    ~TMainForm() override;

    ZepContext &context() { return *ctx_; }
    // The change-history window of the row menu; made on its first use.
    TfmHistory *historyWindow();
    // The other windows; those without a saved position open centred over this one.
    void setWindows(const Windows &windows);

    // Sets one of the four panels of the status bar and repaints the bar at once.
    void SetStatusText(int panel, const QString &text);
    QString statusText(int panel) const;

    // Writes the header of column 4, the cells and colours of every row, and the count.
    void FillResultGrid();

    // A new search started by a row-menu command (edit, delete): like 検索, but the current
    // row stays on the same document when it is still listed, else on the same index, and is
    // scrolled into view.
    void searchAgain();

    // The header texts of a printed list: now, and the search panel as it stands.
    ListHeader listHeader() const;
    // Function keys released in a search field: F1 in 相手先 or 備考 offers the candidate list.
    // True when the key was handled.
    bool EditKeyUp(QWidget *control, int key);

    // The backup that 終了 makes when the settings name a backup folder; null before 終了 or
    // without one.
    EndBackup *endBackup() const { return endBackup_; }

signals:
    // The window has closed by 終了: the settings are saved, the register is closed and the
    // backup, when one is made, has ended. The program ends on it, whatever other window is
    // still open.
    void ended();
    // The register on the database server could not be reached at start: the reason has been
    // shown, the window is hidden and nothing was written (no settings, no folders). The
    // program ends on it with exit code 1.
    void startFailed();

public slots:
    void pbtCloseClick();
    void pbtPdfInputClick();
    void pbtPdfListClick();
    void pbtCheckTimeStampClick();
    void pbtPrintClick();
    void pbtCsvClick();
    void pbtFileOutClick();
    void pbtEnvClick();
    void pbtPreviewClick();
    // Fills the type drop-down with the ten type names of the settings and selects the first.
    void fillTypeList();
    void sgLClick();
    void sgLDblClick();
    void N1Click();
    void N2Click();
    void N3Click();
    void N4Click();
    void imgZEPDblClick();
    void FormClose();

protected:
    void deferredShow(bool first) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Runs the search with the conditions as they stand; see searchAgain for keepRow.
    void runSearch(bool keepRow);
    SearchConditions searchConditions() const;
    // The top panel: the logo, 登録 and 検索, then the parts below, and the Enter cycle.
    void buildTop();
    // The search conditions.
    void buildConditions();
    // The command buttons at the panel's right, and the preview window that プレビュー shows.
    void buildCommands();
    // 終了 and the clock.
    void buildTopRight();
    // A panel button named `name` at `place` in `parent`, whose click runs `click`.
    PanelButton *addButton(const char *name, const QString &caption, QWidget *parent, const QRect &place,
                           void (TMainForm::*click)());
    void buildGrid();
    void buildStatusBar();
    void takeCommandLineFiles();
    // Ends the start when the register on the server cannot be reached (startFailed).
    void endUnopened();
    // The buttons' guidance texts, set once at start-up.
    void setGuidanceTexts();
    // Copies dropped files into the unprocessed folder and tells how many.
    void takeDroppedFiles(const QStringList &paths);
    void wireGrid();
    // The output marks of column 0 and the row menu; true when the press was handled.
    bool sgLMouseDown(Qt::MouseButton button, const QPoint &pos);
    bool headerMouseDown(Qt::MouseButton button, const QPoint &pos);
    // The result-list index of the grid's current row; -1 while the list is empty.
    int currentRecord() const;
    // The current row's stored file, or none; what the preview window follows.
    QString currentFilePath() const;
    void followCurrentRow();
    // Makes a backup generation as the program ends, then emits ended(); a failure is shown.
    void backUpAtEnd();

    std::unique_ptr<ZepContext> ctx_;
    StartOptions options_;
    Windows windows_;
    TClockTHD *clock_ = nullptr;
    TfmHistory *history_ = nullptr;
    EndBackup *endBackup_ = nullptr;
    bool closed_ = false;

public:
    // Controls, named as the form names them.
    QWidget *pnlTop;
    QWidget *pnlTopRight;
    QLabel *imgZEP;
    PanelButton *pbtPdfInput, *pbtPdfList;
    PanelButton *pbtCheckTimeStamp, *pbtCsv, *pbtFileOut, *pbtPrint, *pbtEnv, *pbtClose;
    PanelButton *pbtPreview;
    // The preview window that follows the current row's document.
    TfmPreview *preview;
    // Reads the text of documents the register keeps none of, while the program runs.
    BackgroundTextReader *textReader = nullptr;
    QCheckBox *chbIncDel, *chbSfna, *chbStat, *chbAite, *chbTitl, *chbPric, *chbJita, *chbInvo;
    QComboBox *cmbDate, *cmbStat, *cmbJita, *cmbSortKou, *cmbSortType;
    QLineEdit *edStdt, *edEndt, *edSfna, *edAite, *edTitl, *edPricSt, *edPricEn;
    // 本文: a word of the documents' text (bodysearchrow.h).
    QCheckBox *chbBody;
    QLineEdit *edBody;
    QLabel *lbSort, *lbDate, *lbTime;
    QTableView *sgL;
    ResultModel *model;
    QMenu *PopupMenu;
    QAction *N1, *N2, *N3, *N4;
    QStatusBar *SBar;
    QList<QLabel *> panels;
    EditBehaviour *edits;
};
