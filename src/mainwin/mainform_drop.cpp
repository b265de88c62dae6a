/*
 * Takes files dropped on the window into the unprocessed folder, and sets the buttons' guidance
 * texts. The drag handlers accept only what localFiles finds usable; dropEvent then queues
 * takeDroppedFiles, which does the copying and reports the count from the event loop. Drops reach
 * the window only between the end of deferredShow and FormClose, which switch them on and off.
 */
#include "core/context.h"
#include "core/dropintake.h"
#include "mainwin/mainform.h"
#include "platform/interaction.h"
#include "ui/panelbutton.h"
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

// The local files of a drag; empty when it carries none.
QStringList localFiles(const QMimeData *mime) {
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    // Only file URLs are kept, so a dragged web link yields an empty list and is refused, while a
    // mixed drag goes on with its files alone.
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

} // namespace

void TMainForm::setGuidanceTexts() {
    const QList<QPair<QWidget *, QStringList>> texts = {
        {pbtClose, {QStringLiteral("プログラムを終了させます")}},
        {pbtPdfInput, {QStringLiteral("未処理フォルダからファイルを選択し"), QStringLiteral("内容を編集・登録します")}},
        {pbtPdfList,
         {QStringLiteral("左記の検索項目を設定しデータの一覧を作成します"),
          QStringLiteral("相手先･ﾌｧｲﾙ名･備考は部分一致検索が可能です"),
          QStringLiteral("相手先・備考は(F1)ｷｰで過去の一覧から入力できます")}},
        {pbtCheckTimeStamp,
         {QStringLiteral("現在表示データ内でファイル時刻が登録時と異なるものを検索します"),
          QStringLiteral("発見したデータ行の文字が赤く表示されます"),
          QStringLiteral("行を右クリックして「変更解除」を選択すれば解除されますが"),
          QStringLiteral("変更日に現在日時が記録されます")}},
        {pbtCsv,
         {QStringLiteral("現在表示データをCSV形式で現在のプログラムフォルダに出力します"),
          QStringLiteral("ファイル名は ZEP_現在の日時.CSV です")}},
        {pbtPrint,
         {QStringLiteral("現在表示データの一覧表を印刷します"),
          QStringLiteral("内容は、No,伝票日,種別,金額,ファイル名 です")}},
        {pbtFileOut, {QStringLiteral("選択されたファイルを「提出フォルダ」にコピーします")}},
        {pbtEnv, {QStringLiteral("データの保存先等の基本設定を行います")}},
        {pbtPreview, {QStringLiteral("選択行の文書をプレビューウィンドウに表示します")}},
        {chbIncDel, {QStringLiteral("過去に削除されたデータの一覧を表示します")}},
    };
    for (const auto &[control, lines] : texts)
        control->setToolTip(lines.join(QLatin1Char('\n')));
}

// Qt sends the later move and drop events only to a widget that accepted the enter event, so this
// test has to agree with the one in dropEvent.
void TMainForm::dragEnterEvent(QDragEnterEvent *event) {
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TMainForm::dragMoveEvent(QDragMoveEvent *event) {
    // Anywhere over the window, its fields included (they leave drops to the window).
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent *event) {
    // The paths are copied out now and captured by value below, because the event and its mime
    // data are not valid once this handler has returned.
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // The drop is released first; the copies and the message follow, so the program the files
    // came from is not kept waiting.
    QMetaObject::invokeMethod(
        this, [this, paths] { takeDroppedFiles(paths); }, Qt::QueuedConnection);
}

void TMainForm::takeDroppedFiles(const QStringList &paths) {
    const int copied = TakeDroppedFiles(paths, ctx_->sys.non_path);
    ctx_->ui->ShowMsg(QString::number(copied) + QStringLiteral("件のデータを未処理フォルダに移動しました"),
                      QStringLiteral("ドロップ"));
}
