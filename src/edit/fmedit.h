#pragma once
#include "core/editrules.h"
#include "core/textrecord.h"
#include "suggest/learning.h"
#include "ui/zepwindow.h"
#include <optional>

struct DocSuggestion;
struct DocText;
struct ZepContext;
class ContentNote;
class DocumentJob;
class EditBehaviour;
class FieldSuggestions;
class IssuerApi;
class IssuerLine;
class PreviewPane;
class PanelButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The edit dialog (データ編集) on ctx.work_data, opened modally by the main window (a stored
// document, SDID not 0) and the registration window (a pending file, SDID 0). 設定 checks and
// writes back (see SaveEdit) and sets sys.edit_ok; 閉じる, Esc and the title-bar close leave
// everything as it was with edit_ok clear. A stored document in the deleted list opens in the
// deletion-reason layout, where only the reason can be changed. Its place lives in [EDIT].
//
// Beside the fields, the dialog shows the document's page in a preview pane (the dialog grows
// to the right; the fields stay as they are). For a pending file whose fields are still empty
// it reads the document's text off the UI thread and fills the suggested values into the
// fields the user has not touched (FieldSuggestions); closing cancels the reading. The pane's
// size and whether it is shown live in [EDIT] too (PREVIEW; WIDTH and HEIGHT, the dialog's size
// with the pane).
class TfmEdit : public ZepWindow {
    Q_OBJECT
public:
    explicit TfmEdit(ZepContext &ctx, QWidget *parent = nullptr);

    // The window that offers candidates for 相手先 and 備考 (F1 and the label clicks).
    void setCandidateList(QDialog *list) { list_ = list; }

    // Refills the type list from sys.stat_name (empty names keep their place), keeping the
    // chosen index; called after the type names change.
    void fillTypeList();

    // Fills the suggestions `text` gives into the fields the user has not touched and marks
    // where they were read (what the dialog does when it has read the document).
    void suggestFrom(const DocText &text);
    // The register's counterparties, read once per opening (the first suggestion needs them).
    const QStringList &pastCounterparties();
    // The document's registration number, read or typed: the issuer registry's name and state
    // on 伝票日 show under the page, and 設定 of a qualified invoice asks when it is not valid.
    void setRegistration(const QString &number);

    // The controls' contents as the rules take them.
    EditFields fields() const;

    // Controls, named as the form names them.
    QWidget *pnlTop;
    PanelButton *pbtSet, *pbtCancel;
    QCheckBox *chbSetFtsp;
    QLabel *lbSfna;
    QLabel *Label7, *Label4, *Label1, *Label3, *lbAite, *Label2, *lbTitl, *Label6, *Label5, *lbChmm;
    QLineEdit *edFdte, *edDate, *edAite, *edPric, *edTitl, *edChmm;
    QComboBox *cmbJita, *cmbStat, *edUser, *cmbInvo;
    // The registration number read from the document (or stored with it), beside インボイス;
    // what the user types there is stored with the document as typed.
    QLineEdit *edRegno;
    EditBehaviour *edits;
    PreviewPane *pane;
    // Reads the text of a pending document for the suggestions.
    DocumentJob *reader;
    FieldSuggestions *suggestions;
    IssuerLine *issuerLine;

    void setVisible(bool visible) override;

public slots:
    void pbtSetClick();
    void pbtCancelClick();
    void lbAiteClick();
    void lbTitlClick();

protected:
    void deferredShow(bool first) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The panel of 設定, 閉じる and the file's name.
    void buildTop();
    // The rows of labels and fields.
    void buildFields();
    // The preview pane beside the fields, the reading of the document's text for the
    // suggestions, and the note on registered documents of the same content.
    void buildPane();
    void load(const den_data &rec);
    bool EditKeyUp(QWidget *control, int key);
    // The OS path of the document the dialog opened for; empty when it has none.
    QString documentPath() const;
    // Sizes the dialog with or without the pane, before it shows.
    void fitPane();
    void loadPaneSize();
    void savePaneSize();
    // Shows the document in the pane, when shown, and starts reading a pending one whose fields
    // are still empty.
    void showDocument();
    void textRead(const QString &path, const DocText &text);

    ZepContext &ctx_;
    ContentNote *contentNote_; // names registered documents of the same content in the pane's info line
    QDialog *list_ = nullptr;
    bool paneWanted_ = true;
    QSize paneSize_;
    bool paneSizeRead_ = false;
    QStringList past_;
    QVector<PastDocument> pastDocuments_; // what the register's documents teach (read with past_)
    bool pastRead_ = false;
    // What was read of the pending file shown: 設定 hands it to the registration.
    std::optional<TextRecord> reading_;
    QString regnoShown_; // the number edRegno showed before the user typed
    void loadRegistrationNumber();
    // False (and the message shown) when edRegno holds no registration number.
    bool readRegistrationNumber(QString &regno);
    void storeRegistrationNumber(const QString &regno);
    // The issuer registry's part (fmedit_issuer.cpp).
    QString registration_; // the registration number read or typed in this opening
    IssuerApi *issuerApi_ = nullptr;
    QStringList asked_; // numbers the Web-API was asked for in this opening
    QString asking_;    // the number whose answer is awaited
    void buildIssuerLine();
    // A published number names the counterparty, in the register's own spelling when it has one.
    void takeRegisteredCounterparty(DocSuggestion &found);
    // Shows the registry's word on registration_ for the 伝票日 in the field.
    void showIssuer();
    void forgetIssuer();
    // At 設定: a qualified invoice whose number the registry does not show valid on 伝票日 is
    // asked about (never refused); false when the user answers no.
    bool issuerAllowsSet();
    QDate slipDate() const;
};
