#include "support/modeltester.h"
#include "ui/currentrowmodel.h"
#include "ui/editbehaviour.h"
#include "ui/look.h"
#include "ui/panelbutton.h"
#include "ui/qtinteraction.h"
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {

// A grid of `rows` rows and three columns whose colour follows the current row from column 1 on.
class RowsModel : public CurrentRowModel {
public:
    explicit RowsModel(int rows) : CurrentRowModel(nullptr, 1, {Qt::BackgroundRole}), rows_(rows) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || role != Qt::BackgroundRole || index.column() == 0)
            return QVariant();
        return index.row() == currentRow() ? QColor(Qt::green) : QColor(Qt::white);
    }
    // Rows go away from the end while the current row stays where it was.
    void dropRows(int n) {
        beginRemoveRows(QModelIndex(), rows_ - n, rows_ - 1);
        rows_ -= n;
        endRemoveRows();
    }
    void setRows(int rows) {
        resetRows([&] { rows_ = rows; });
    }

private:
    int rows_;
};

} // namespace

// Widget behaviour every window shares.
class UiHelpersTest : public QObject {
    Q_OBJECT
private slots:
    void confirmAnswers_data();
    void confirmAnswers();
    void messageTitles_data();
    void messageTitles();
    void panelButton_data();
    void panelButton();
    void enterCycleAndFocusColours();
    void fontSubstitution();
    void currentRowRepaint_data();
    void currentRowRepaint();
    void currentRowAfterReset();
};

void UiHelpersTest::confirmAnswers_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("answer");
    QTest::newRow("enter chooses OK") << int(Qt::Key_Return) << true;
    QTest::newRow("escape cancels") << int(Qt::Key_Escape) << false;
    QTest::newRow("close box cancels") << 0 << false;
}

void UiHelpersTest::confirmAnswers() {
    QFETCH(int, key);
    QFETCH(bool, answer);
    QString caption;
    QTimer::singleShot(0, [key, &caption] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // What the window system shows, not only the widget's own title.
        caption = box->windowHandle() ? box->windowHandle()->title() : QString();
        if (key)
            QTest::keyClick(box, Qt::Key(key));
        else
            box->close();
    });
    QtInteraction ui;
    QCOMPARE(ui.Confirm(QStringLiteral("電子データDBを新規に作成します")), answer);
    QCOMPARE(caption, QStringLiteral("ミルテア"));
}

void UiHelpersTest::messageTitles_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("icon");
    QTest::newRow("caption as given") << "新規作成"
                                      << "新規作成" << int(QMessageBox::NoIcon);
    QTest::newRow("no caption: the program's title") << ""
                                                     << "ミルテア" << int(QMessageBox::NoIcon);
    QTest::newRow("warning") << "エラー"
                             << "エラー" << int(QMessageBox::Warning);
    QTest::newRow("error") << "ミルテア"
                           << "ミルテア" << int(QMessageBox::Critical);
}

void UiHelpersTest::messageTitles() {
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    QFETCH(int, icon);
    QString title;
    int boxIcon = -1;
    QTimer::singleShot(0, [&title, &boxIcon] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowHandle() ? box->windowHandle()->title() : QString();
        boxIcon = int(box->icon());
        box->close();
    });
    const Interaction::Icon asked = icon == QMessageBox::Warning    ? Interaction::Icon::Warning
                                    : icon == QMessageBox::Critical ? Interaction::Icon::Error
                                                                    : Interaction::Icon::None;
    QtInteraction().ShowMsg(QStringLiteral("データベースを作成しました"), caption, asked);
    QCOMPARE(title, shown);
    QCOMPARE(boxIcon, icon);
}

void UiHelpersTest::panelButton_data() {
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("clicks");
    QTest::newRow("released over the panel") << QPoint(10, 10) << 1;
    QTest::newRow("released outside") << QPoint(200, 10) << 0;
}

void UiHelpersTest::panelButton() {
    QFETCH(QPoint, release);
    QFETCH(int, clicks);
    QWidget window;
    PanelButton button(QStringLiteral("検索"), 81, 57, &window);
    window.show();
    QSignalSpy clicked(&button, &PanelButton::clicked);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(button.colour(), look::kPressed);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, release);
    QCOMPARE(button.colour(), look::kButton);
    QCOMPARE(clicked.count(), clicks);
}

void UiHelpersTest::enterCycleAndFocusColours() {
    QWidget window;
    auto *a = new QLineEdit(&window);
    auto *b = new QLineEdit(&window);
    auto *c = new QLineEdit(&window);
    EditBehaviour edits;
    edits.setCycle({a, b, c});
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    a->setFocus();
    QTRY_COMPARE(a->palette().color(QPalette::Base), look::kFocus);
    QTest::keyClick(a, Qt::Key_Return);
    QTRY_VERIFY(b->hasFocus());
    QCOMPARE(a->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(b->palette().color(QPalette::Base), look::kFocus);
    QTest::keyClick(b, Qt::Key_Enter);
    QTRY_VERIFY(c->hasFocus());
    QTest::keyClick(c, Qt::Key_Return);
    QTRY_VERIFY(a->hasFocus()); // the cycle closes
    QCOMPARE(a->text(), QString());
    QTest::keyClick(a, Qt::Key_X);
    QCOMPARE(a->text(), QStringLiteral("x")); // other keys pass through
}

void UiHelpersTest::fontSubstitution() {
    look::installFontSubstitutions();
    // The Windows font names of the forms resolve to the installed Noto CJK fonts.
    QCOMPARE(QFontInfo(look::meiryo(16)).family(), QStringLiteral("Noto Sans CJK JP"));
    QCOMPARE(QFontInfo(QFont(look::kGothic)).family(), QStringLiteral("Noto Sans Mono CJK JP"));
}

void UiHelpersTest::currentRowRepaint_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("dropped");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<int>>("repainted");
    QTest::newRow("old and new row") << 1 << 0 << 3 << 3 << QList<int>{1, 3};
    QTest::newRow("same row") << 2 << 0 << 2 << 2 << QList<int>{};
    QTest::newRow("old row gone") << 4 << 2 << 1 << 1 << QList<int>{1};
    QTest::newRow("above the grid") << 2 << 0 << -1 << 2 << QList<int>{};
    QTest::newRow("below the grid") << 2 << 0 << 5 << 2 << QList<int>{};
}

void UiHelpersTest::currentRowRepaint() {
    QFETCH(int, from);
    QFETCH(int, dropped);
    QFETCH(int, to);
    QFETCH(int, current);
    QFETCH(QList<int>, repainted);
    RowsModel model(5);
    const auto tester = support::testModel(&model);
    model.setCurrentRow(from);
    if (dropped)
        model.dropRows(dropped);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setCurrentRow(to);
    QCOMPARE(model.currentRow(), current);
    QCOMPARE(changed.count(), repainted.size());
    for (int i = 0; i < repainted.size(); ++i) {
        const QList<QVariant> args = changed.at(i);
        QCOMPARE(args.at(0).toModelIndex(), model.index(repainted[i], 1));
        QCOMPARE(args.at(1).toModelIndex(), model.index(repainted[i], 2));
        QCOMPARE(args.at(2).value<QList<int>>(), QList<int>{Qt::BackgroundRole});
    }
    QCOMPARE(model.index(current, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::green));
}

void UiHelpersTest::currentRowAfterReset() {
    RowsModel model(5);
    const auto tester = support::testModel(&model);
    model.setCurrentRow(3);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setRows(8);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 8);
    QCOMPARE(model.currentRow(), 0);
}

QTEST_MAIN(UiHelpersTest)
#include "tst_uihelpers.moc"
