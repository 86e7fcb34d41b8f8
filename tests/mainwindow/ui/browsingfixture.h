#pragma once
// A main window over a few households, with the browsing display's controls at hand
// and a check that the window shows one record everywhere.

#include "mainwindow/ui/choosermodel.h"
#include "mainwindow/ui/mainwindowfixture.h"
#include "subscribers/detailtext.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeView>

namespace vendrel::test {

// A key press and release as the operator's keyboard sends them to widget.
inline void typeKey(QWidget *widget, int key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// Types text character by character (digits, Latin letters, or any other character).
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        int key = Qt::Key_unknown;
        if (c.isDigit())
            key = Qt::Key_0 + c.digitValue();
        else if (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('Z'))
            key = Qt::Key_A + (c.toUpper().unicode() - 'A');
        typeKey(widget, key, c);
    }
}

// A left click at pos in widget.
inline void click(QWidget *widget, const QPoint &pos)
{
    const QPointF local(pos);
    const QPointF global(widget->mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

class BrowsingFixture : public MainWindowFixture {
protected:
    void open()
    {
        window = openWindow();
        window->show();
        names = child<QComboBox>(*window, "nameChooser");
        numbers = child<QComboBox>(*window, "numberChooser");
        tree = child<QTreeView>(*window, "villageTree");
        detail = child<QTextEdit>(*window, "detailBox");
        previous = child<QPushButton>(*window, "previousButton");
        next = child<QPushButton>(*window, "nextButton");
    }

    // The detail box as the detail text of record, with the database left where it was.
    QString expectedDetail(int record) const
    {
        RecordDb &db = window->office().subscribers();
        const int was = db.recNo();
        db.go(record);
        const QString text = *detailText(db);
        db.go(was);
        return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }

    // The window shows record everywhere: both lists on its item (item k is record
    // k + 2), the detail box, the office and the database.
    void expectShowing(int record)
    {
        SCOPED_TRACE(record);
        EXPECT_EQ(window->office().currentRecord(), record);
        EXPECT_EQ(window->office().subscribers().recNo(), record);
        for (QComboBox *list : {names, numbers}) {
            EXPECT_EQ(list->currentIndex(), record - 2) << list->objectName().toStdString();
            EXPECT_EQ(list->currentData(ChooserModel::RecordRole).toInt(), record);
        }
        EXPECT_EQ(detail->toPlainText(), expectedDetail(record));
    }

    QModelIndex treeIndex(int village, int child = -1) const
    {
        const QModelIndex v = tree->model()->index(village, 0);
        return child < 0 ? v : tree->model()->index(child, 0, v);
    }

    std::unique_ptr<MainWindow> window;
    QComboBox *names = nullptr;
    QComboBox *numbers = nullptr;
    QTreeView *tree = nullptr;
    QTextEdit *detail = nullptr;
    QPushButton *previous = nullptr;
    QPushButton *next = nullptr;
};

} // namespace vendrel::test
