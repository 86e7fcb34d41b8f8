// The main window's printing commands: loading peizi.ini into the receipt grid, the
// print settings dialog and what it writes, and printing what the main window shows.
#include "printing/ui/printcommands.h"

#include "platform/filesystem.h"
#include "printing/printgrid.h"
#include "printing/ui/pdftools.h"
#include "printing/ui/printsettingsdialog.h"
#include "printing/ui/qtprinter.h"
#include "printing/ui/receiptgridview.h"
#include "session/services.h"
#include "storage/inifile.h"
#include "support/fakemainview.h"
#include "support/fixedclock.h"
#include "support/scriptedprompts.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// Drives the printing commands against a real printer object that writes PDF files into a
// temporary folder, with a fixed clock, scripted prompts and a fake main view. A test loads a
// layout into the receipt grid or fills its cells, runs one command, and then looks at the grid,
// the ini file or the text of the PDF. The settings dialog is modal, so its answer has to be
// arranged before the command that opens it, and expected messages are registered before the print
// that shows them. The ini file and the printed files share the one temporary folder.
class PrintCommands : public ::testing::Test {
protected:
    // Answers the next modal dialog: first lets change() edit it, then clicks button.
    void answerDialog(const char *button, std::function<void(QDialog &)> change = {})
    {
        // The timer fires only once an event loop runs, and that is the loop the modal dialog
        // starts, so the lambda finds the dialog open. It captures by copy because answerDialog
        // has returned by then.
        QTimer::singleShot(0, [=] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (change)
                change(*dialog);
            auto *b = dialog->findChild<QPushButton *>(QLatin1String(button));
            ASSERT_NE(b, nullptr) << button;
            b->click();
        });
    }
    QString iniPath() const { return dir.file(QStringLiteral("peizi.ini")); }

    TempDir dir;
    // The time gives the PDF its name: 9:30:15 on 5 January 2009 becomes 20090105-093015.pdf, the
    // file PrintStart looks for.
    FixedClock clock{QDateTime(QDate(2009, 1, 5), QTime(9, 30, 15))};
    ScriptedPrompts prompts;
    LocalFileSystem fs;
    // Members are built in the order of declaration, so dir and clock must stand above the
    // printer, and the printer above services.
    QtPrinter printer{Locations(dir.path(), dir.file("drive-a")), clock, nullptr, QtPrinter::Destination::PdfFolder};
    Services services{clock, prompts, fs, printer, Locations(dir.path(), dir.file("drive-a"))};
    PrintGrid receiptGrid{6, 4};
    QWidget mainWindow;
    // The view is a child of mainWindow and a member too. Declared after it, the view is destroyed
    // first and leaves its parent; the other way round the parent would delete a member.
    ReceiptGridView receipt{receiptGrid, &mainWindow};
    FakeMainView view;
};

TEST_F(PrintCommands, LoadingGivesTheReceiptGridThePrintLayout)
{
    IniFile ini(fs, iniPath());
    ASSERT_TRUE(ini.write(QStringLiteral("dyzb"), QStringLiteral("dyzb"), QStringLiteral("12.9")));
    ASSERT_TRUE(ini.write(QStringLiteral("dysb"), QStringLiteral("dysb"), QStringLiteral("-3")));
    ASSERT_TRUE(ini.write(QStringLiteral("dybgx"), QStringLiteral("dybgx"), QStringLiteral("1")));
    loadPrintLayout(services, receipt.grid());
    const PrintSettings &s = receipt.grid().printSettings();
    // "12.9" is cut to 12, not rounded to 13, and a negative margin is kept. The right margin and
    // the scale are not in the file, so they get their defaults, 50 and 100.
    EXPECT_EQ(s.leftMargin, 12);
    EXPECT_EQ(s.topMargin, -3);
    EXPECT_EQ(s.rightMargin, 50);
    EXPECT_TRUE(s.gridLines);
    EXPECT_EQ(s.scalePercent, 100);
}

TEST_F(PrintCommands, ConfirmingWithoutChangesWritesAllTwelveKeys)
{
    loadPrintLayout(services, receipt.grid());
    // Loading alone creates no file, so everything found below was written by the confirmation.
    ASSERT_FALSE(QFile::exists(iniPath()));
    answerDialog("ok", [](QDialog &d) { saveForALook(d, QStringLiteral("printsettings.png")); });
    printSettingsCommand(services, receipt.grid(), &mainWindow);
    IniFile ini(fs, iniPath());
    // Each key sits in a section of its own name. The list comparison also fixes the order in
    // which the sections are written.
    EXPECT_EQ(*ini.sections(), (QStringList{"dyzb", "dyyb", "dysb", "dyxb", "dysf", "dyzx", "dyfx", "dyfw",
                                           "dyqs", "dyjs", "dyhs", "dybgx"}));
    EXPECT_EQ(ini.read(QStringLiteral("dyzb"), QStringLiteral("dyzb")), QStringLiteral("50"));
    EXPECT_EQ(ini.read(QStringLiteral("dysf"), QStringLiteral("dysf")), QStringLiteral("100"));
    EXPECT_EQ(ini.read(QStringLiteral("dyqs"), QStringLiteral("dyqs")), QStringLiteral("1"));
    // Switches are written as 假 or 真, though loading also accepts "1" for true.
    EXPECT_EQ(ini.read(QStringLiteral("dybgx"), QStringLiteral("dybgx")), QStringLiteral("假"));
}

TEST_F(PrintCommands, ConfirmedChangesReachTheGridAndTheFile)
{
    loadPrintLayout(services, receipt.grid());
    answerDialog("ok", [](QDialog &d) {
        d.findChild<QSpinBox *>(QStringLiteral("leftMargin"))->setValue(120);
        d.findChild<QCheckBox *>(QStringLiteral("gridLines"))->setChecked(true);
    });
    printSettingsCommand(services, receipt.grid(), &mainWindow);
    EXPECT_EQ(receipt.grid().printSettings().leftMargin, 120);
    EXPECT_TRUE(receipt.grid().printSettings().gridLines);
    IniFile ini(fs, iniPath());
    EXPECT_EQ(ini.read(QStringLiteral("dyzb"), QStringLiteral("dyzb")), QStringLiteral("120"));
    EXPECT_EQ(ini.read(QStringLiteral("dybgx"), QStringLiteral("dybgx")), QStringLiteral("真"));
    // Reading the file back must give the very settings the grid holds, so writing and reading
    // have to stay inverse to each other.
    EXPECT_EQ(readPrintLayout(ini), receipt.grid().printSettings());
}

TEST_F(PrintCommands, CancelChangesNothingAndWritesNothing)
{
    loadPrintLayout(services, receipt.grid());
    const PrintSettings before = receipt.grid().printSettings();
    // The margin is changed before the click, so the test shows that an edit already made is
    // dropped.
    answerDialog("cancel", [](QDialog &d) { d.findChild<QSpinBox *>(QStringLiteral("leftMargin"))->setValue(120); });
    printSettingsCommand(services, receipt.grid(), &mainWindow);
    EXPECT_EQ(receipt.grid().printSettings(), before);
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(PrintCommands, DialogKeepsValuesItHasNoItemFor)
{
    PrintSettings odd;
    odd.paperType = 9;
    odd.leftMargin = -3;
    odd.firstPage = 0;
    odd.carried11 = QStringLiteral("x");
    // The dialog is never run: settings() right after construction must return what went in, or
    // confirming without an edit would alter the stored layout.
    PrintSettingsDialog dialog(odd, nullptr);
    EXPECT_EQ(dialog.settings(), odd);
}

class PrintStart : public PrintCommands {
protected:
    // The base class has built dir by now, and told needs pdf, so these two members must keep
    // their order.
    QString pdf = dir.file(QStringLiteral("打印输出/20090105-093015.pdf"));
    QString told = QStringLiteral("没有找到打印机，打印内容已保存为文件：\n") + QDir::toNativeSeparators(pdf);
};

TEST_F(PrintStart, PrintsTheReceiptGridWhileItIsShown)
{
    receipt.grid().setCellText(3, 2, QStringLiteral("张三"));
    receipt.showOver(QRect(10, 10, 400, 200));
    prompts.expectMessage(told, PromptIcon::Information);
    // Both sources hold text, and the first value says that the receipt grid is the one shown.
    // Only the grid's text may reach the PDF.
    view.shown = {true, QStringLiteral("催收通知")};
    printMainWindowCommand(services, receiptGrid, view);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("张三")));
    EXPECT_FALSE(text.contains(QStringLiteral("催收通知")));
}

TEST_F(PrintStart, PrintsTheDetailTextOtherwise)
{
    receipt.grid().setCellText(3, 2, QStringLiteral("张三"));
    prompts.expectMessage(told, PromptIcon::Information);
    // The grid still holds a name, but the flag is false, so the detail text is printed instead.
    view.shown = {false, QStringLiteral("\r\n\r\n                  催收通知\r\n         李四同志：")};
    printMainWindowCommand(services, receiptGrid, view);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("催收通知")));
    EXPECT_TRUE(text.contains(QStringLiteral("李四同志：")));
    EXPECT_FALSE(text.contains(QStringLiteral("张三")));
}

TEST_F(PrintStart, NothingToPrintIsSaid)
{
    PrintSettings s;
    // The range starts at page 3, which this small grid does not reach, so no page is left and a
    // warning replaces the usual message.
    s.printRange = 1;
    s.firstPage = 3;
    receipt.grid().applyPrintSettings(s);
    receipt.showOver(QRect(10, 10, 400, 200));
    prompts.expectMessage(QStringLiteral("打印失败：没有要打印的页。"), PromptIcon::Warning);
    view.shown = {true, {}};
    printMainWindowCommand(services, receiptGrid, view);
}

TEST_F(PrintStart, ReceiptGridCoversTheGivenRectExactly)
{
    EXPECT_FALSE(receipt.isShown());
    const QRect detailBox(120, 40, 600, 300);
    receipt.showOver(detailBox);
    EXPECT_TRUE(receipt.isShown());
    EXPECT_EQ(receipt.geometry(), detailBox);
    // The four columns share the width inside the frame by integer division: with a frame of 1
    // pixel, 598 / 4 gives 149 each.
    for (int c = 1; c <= 4; ++c)
        EXPECT_EQ(receipt.grid().columnWidth(c), (600 - 2 * receipt.frameWidth()) / 4);

    PrintGrid &grid = receipt.grid();
    // The arguments are row, column, number of rows and number of columns. The grid counts from 1
    // and the view from 0, so the block at 5, 1 is checked at 4, 0. The grid is changed after
    // showOver, so the view has to follow later edits.
    grid.mergeBlock(1, 2, 1, 2);
    grid.mergeBlock(5, 1, 1, 4);
    grid.setBlockAttribute(1, 1, 6, 4, 5);
    grid.setRowHeights(2, 6, int(grid.rowHeight(1) * 1.2));
    grid.setCellText(1, 2, QStringLiteral(" 收         据"));
    grid.setCellText(3, 2, QStringLiteral("张三"));
    grid.setCellText(5, 1, QStringLiteral(" 收视费缴至2009年5月10日"));
    EXPECT_EQ(receipt.rowSpan(4, 0), 1);
    EXPECT_EQ(receipt.columnSpan(4, 0), 4);
    EXPECT_EQ(receipt.columnSpan(0, 1), 2);
    // View row 1 is grid row 2. Its height was worked out from grid row 1, which still had the
    // default height.
    EXPECT_EQ(receipt.rowHeight(1), int(PrintGrid::kDefaultRowHeight * 1.2));
    EXPECT_EQ(receipt.model()->index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    mainWindow.resize(800, 400);
    saveForALook(mainWindow, QStringLiteral("receiptgrid.png"));
}

} // namespace
