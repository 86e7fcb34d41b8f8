// The ledger table window: the list it shows with its total row, placement, the
// selection hint, saving as a spreadsheet, print preview and closing.
#include "printing/ui/ledgertablewindow.h"

#include "common/gbk.h"
#include "platform/filesystem.h"
#include "printing/listfixture.h"
#include "printing/ui/pdftools.h"
#include "printing/ui/printgridview.h"
#include "printing/ledgertable.h"
#include "platform/ui/qtprompts.h"
#include "session/services.h"
#include "storage/datafiles.h"
#include "subscribers/sheetfile.h"
#include "support/unusedprinter.h"
#include "support/fixedclock.h"
#include "support/tempdir.h"
#include "support/ui/nextmodal.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// Prompts that record what the window asks and answer the input box from a queue.
class RecordingPrompts final : public Prompts {
public:
    // Checks each message as it arrives. A test that expects another icon must set messageIcon
    // before the step that shows the message.
    void message(const QString &text, PromptIcon icon, const QString &title) override
    {
        EXPECT_EQ(icon, messageIcon);
        EXPECT_TRUE(title.isEmpty());
        messages << text;
    }
    // No test here leads to a yes/no question, so one that comes up fails the test and is answered
    // with no.
    bool question(const QString &text, const QString &) override
    {
        ADD_FAILURE() << "unexpected question " << text.toStdString();
        return false;
    }
    // Takes the answers in the order the test queued them, one for each box. A box with no answer
    // left fails the test and returns a default answer, so the window can still carry on.
    InputAnswer input(const QString &prompt, const QString &title, const QString &initialText) override
    {
        // The three texts are joined with bars, so one comparison checks the prompt, the title and
        // the proposed name together.
        inputs << (prompt + QLatin1Char('|') + title + QLatin1Char('|') + initialText);
        if (answers.isEmpty()) {
            ADD_FAILURE() << "unexpected input box";
            return {};
        }
        return answers.takeFirst();
    }
    QStringList messages;
    QStringList inputs;
    QList<InputAnswer> answers;
    PromptIcon messageIcon = PromptIcon::None; // the icon every message is to have
};

// Gives each test its own folder, services and main window. A test writes its list first and then
// calls open(), because the window reads the file while it is being made.
class LedgerTableWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A known size and place, which the placement test compares against.
        mainWindow.setGeometry(100, 80, 1000, 700);
    }
    // Uses the value listFile has at the time of the call, so a test for another list changes it
    // first. The caller owns the window and, holding it in a local variable, lets it go before the
    // fixture's services and main window.
    std::unique_ptr<LedgerTableWindow> open(std::optional<HouseholdColumnsOffer> offer = {})
    {
        return std::make_unique<LedgerTableWindow>(services, QStringLiteral("城关有线"), &mainWindow,
                                                   listFile, std::move(offer));
    }
    // The fee columns of threeSubscribers(), counting how often they are made.
    HouseholdColumnsOffer feeOffer(bool shown = false)
    {
        return {QStringLiteral("收费类别和月应收"),
                [this]() -> Result<HouseholdColumns> {
                    ++columnsMade;
                    // Runs when the columns are asked for, not when the offer is made, and reads
                    // the household ids from the list file at that moment.
                    return feeColumnsFor(list, threeFeeTexts());
                },
                shown};
    }
    // Asks the model, so household columns are included while they are shown.
    QStringList headings(LedgerTableWindow &w) const
    {
        QStringList out;
        for (int c = 0; c < w.table()->model()->columnCount(); ++c)
            out << w.table()->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    int columnsMade = 0;
    // Takes row and column counted from 1, as in PrintGrid, and turns them into the model's
    // numbers from 0: text(w, 4, 4) reads index (3, 3).
    QString text(LedgerTableWindow &w, int row, int column) const
    {
        return w.table()->model()->index(row - 1, column - 1).data().toString();
    }
    // Selects a block given by its first cell, counted from 1, and its size. The last row is top +
    // rows - 2 in the model's numbers: top 2 with 3 rows covers model rows 1 to 3.
    void select(LedgerTableWindow &w, int top, int column, int rows, int columns = 1)
    {
        QAbstractItemModel *m = w.table()->model();
        // Comes before select(), because setting the current cell can change the selection too;
        // ClearAndSelect then leaves just the wanted block.
        w.table()->setCurrentIndex(m->index(top - 1, column - 1));
        w.table()->selectionModel()->select(
            QItemSelection(m->index(top - 1, column - 1), m->index(top + rows - 2, column + columns - 2)),
            QItemSelectionModel::ClearAndSelect);
    }
    // Finds the action by its object name, not by its text. If it is missing, the ASSERT leaves
    // only this helper, and the test goes on after the recorded failure.
    void trigger(LedgerTableWindow &w, const char *action)
    {
        auto *a = w.findChild<QAction *>(QLatin1String(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }

    TempDir dir;
    FixedClock clock;
    RecordingPrompts prompts;
    LocalFileSystem fs;
    UnusedPrinter printer;
    // Takes the members above, so it has to be declared after them.
    Services services{clock, prompts, fs, printer, Locations(dir.path(), dir.file("drive-a"))};
    QString listFile = files::kList;
    QWidget mainWindow;
    // The full path of the list the tests write; listFile is the name by which the window looks
    // for its list in the same folder.
    QString list = dir.file(QStringLiteral("xdqd.kvf"));
};

TEST_F(LedgerTableWindowTest, ShowsTheListWithHeadingsAndTheTotalRow)
{
    writeList(list, threeSubscribers());
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("城关有线Vendrel"));
    EXPECT_TRUE(w->isModal());
    QAbstractItemModel *m = w->table()->model();
    // Three records and the total row.
    ASSERT_EQ(m->rowCount(), 4);
    ASSERT_EQ(m->columnCount(), 6);
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("用户名称"));
    EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("欠费金额"));
    EXPECT_EQ(text(*w, 1, 2), QStringLiteral("张三"));
    EXPECT_EQ(text(*w, 2, 4), QStringLiteral("20.5"));
    EXPECT_EQ(text(*w, 4, 2), QStringLiteral("合  计"));
    // 10 + 20.5 + 0 from threeSubscribers().
    EXPECT_EQ(text(*w, 4, 4), QStringLiteral("30.5"));
    // The total row is the table's only: the list file keeps its three records.
    EXPECT_EQ((*RecordDb::open(list))->recordCount(), 3);

    auto *menu = w->findChild<QMenu *>(QStringLiteral("editMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("编  辑"));
    QStringList items;
    for (QAction *a : menu->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"保存表格", "打印预览", "关闭窗口"}));
}

// A list of households offers its fee columns in a menu of its own, unchosen: the
// table shows the list's fields until they are chosen, and 编  辑 keeps its items.
TEST_F(LedgerTableWindowTest, FeeColumnsShowWhenChosenAfterTheFields)
{
    writeList(list, threeSubscribers());
    auto w = open(feeOffer());
    auto *view = w->findChild<QMenu *>(QStringLiteral("viewMenu"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->title(), QStringLiteral("显  示"));
    auto *chosen = w->findChild<QAction *>(QStringLiteral("householdColumns"));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->text(), QStringLiteral("收费类别和月应收"));
    EXPECT_TRUE(chosen->isCheckable());
    EXPECT_FALSE(chosen->isChecked());
    EXPECT_EQ(w->findChild<QMenu *>(QStringLiteral("editMenu"))->actions().size(), 3);
    EXPECT_EQ(w->table()->model()->columnCount(), 6);
    // Offering the columns costs nothing: they are not made until someone chooses them.
    EXPECT_EQ(columnsMade, 0);

    // Checking the action is enough; the window rebuilds the table at once, with the total row
    // still last and its sum unchanged.
    chosen->setChecked(true);
    EXPECT_TRUE(w->householdColumnsShown());
    EXPECT_EQ(headings(*w).mid(5), (QStringList{"联系电话", "收费类别", "月应收"}));
    ASSERT_EQ(w->table()->model()->rowCount(), 4);
    EXPECT_EQ(text(*w, 1, 7), QStringLiteral("城镇"));
    EXPECT_EQ(text(*w, 2, 8), QStringLiteral("20"));
    EXPECT_EQ(text(*w, 4, 2), QStringLiteral("合  计"));
    EXPECT_EQ(text(*w, 4, 4), QStringLiteral("30.5"));
    // The three dues in column 8 are 25, 20 and 0, so the hint adds up to 45. Household columns
    // take part in the sum like a field of the list.
    select(*w, 1, 8, 3);
    EXPECT_EQ(w->table()->hoverHint(), QStringLiteral("45"));
    mainWindow.show();
    w->show();
    saveForALook(*w, QStringLiteral("ledgertable-fees.png"));
    w->hide();

    // Taking the columns away again must bring back the six fields without losing the total row.
    chosen->setChecked(false);
    EXPECT_EQ(w->table()->model()->columnCount(), 6);
    EXPECT_EQ(text(*w, 4, 4), QStringLiteral("30.5"));
    chosen->setChecked(true);
    EXPECT_EQ(w->table()->model()->columnCount(), 8);
    EXPECT_EQ(columnsMade, 1); // made once, when first chosen
}

// Chosen, the columns go into the saved workbook too; a window opened with them
// chosen shows them at once.
TEST_F(LedgerTableWindowTest, ChosenFeeColumnsAreSavedWithTheList)
{
    writeList(list, threeSubscribers());
    // With true the columns are made while the window opens, with no action from the user.
    auto w = open(feeOffer(true));
    EXPECT_TRUE(w->householdColumnsShown());
    EXPECT_EQ(w->table()->model()->columnCount(), 8);
    const QString a = dir.file(QStringLiteral("收费.xlsx"));
    prompts.answers = {{true, a}};
    trigger(*w, "saveTable");
    EXPECT_EQ(prompts.messages, QStringList{"已转换"});
    const Result<Sheet> sheet = readXlsx(a);
    ASSERT_TRUE(sheet.isOk()) << sheet.message().toStdString();
    // The six fields fill positions 0 to 5, so the fee columns start at 6.
    EXPECT_EQ(sheet->row(0).mid(6), (QStringList{"收费类别", "月应收"}));
    // Row 0 holds the headings, so record 3 is in row 3. Its text contains an ampersand, which
    // must come back as it was.
    EXPECT_EQ(sheet->row(3).mid(6), threeFeeTexts()[2]);

    bool previewed = false;
    // Set up before the trigger, because the preview is modal: the trigger returns only after the
    // preview has been closed, here by reject().
    NextModal lookAtPreview([&](QWidget *modal) {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(modal);
        ASSERT_NE(preview, nullptr);
        previewed = true;
        preview->resize(1000, 700);
        saveForALook(*preview, QStringLiteral("preview-fees.png"));
        preview->reject();
    });
    trigger(*w, "printPreview");
    // The checks inside the callback count only if it ran, and this flag proves that it did.
    EXPECT_TRUE(previewed);
}

// Columns that cannot be made are told; the list shows as it is, unchosen.
TEST_F(LedgerTableWindowTest, FeeColumnsThatCannotBeMadeLeaveTheListAsItIs)
{
    writeList(list, threeSubscribers());
    HouseholdColumnsOffer failing{QStringLiteral("收费类别和月应收"),
                                  [] { return Result<HouseholdColumns>(Status::error(StatusCode::Damaged, QStringLiteral("收费标准已损坏"))); },
                                  true};
    // Set before open(), since the offer is marked as shown and the message therefore comes while
    // the window is being made.
    prompts.messageIcon = PromptIcon::Warning;
    auto w = open(failing);
    EXPECT_EQ(prompts.messages, QStringList{"收费标准已损坏"});
    // After the failure the choice is taken back, so what the window reports agrees with the six
    // columns it shows.
    EXPECT_FALSE(w->householdColumnsShown());
    EXPECT_EQ(w->table()->model()->columnCount(), 6);
    EXPECT_EQ(text(*w, 4, 2), QStringLiteral("合  计"));
}

TEST_F(LedgerTableWindowTest, EmptyListShowsOnlyTheTotalRow)
{
    writeList(list, {});
    auto w = open();
    ASSERT_EQ(w->table()->model()->rowCount(), 1);
    EXPECT_EQ(text(*w, 1, 2), QStringLiteral("合  计"));
    // The sum of no records is shown as 0, not left blank.
    EXPECT_EQ(text(*w, 1, 4), QStringLiteral("0"));
}

// Fitting the columns samples the top rows; the total below a long list is wider than
// any of them and must still show whole. The picture is left for a look.
TEST_F(LedgerTableWindowTest, TotalOfALongListShowsWhole)
{
    QList<ListRow> rows;
    for (int i = 0; i < 1100; ++i)
        rows.append({QStringLiteral("%1").arg(i), QStringLiteral("户"), {}, 131072, {}, 0}); // the most a field holds
    writeList(list, rows);
    auto w = open();
    PrintGridView *table = w->table();
    // The 1100 records take model rows 0 to 1099, so the total is in row 1100. Column 3 is the
    // arrears, and 1100 × 131072 is 144179200.
    const QModelIndex total = table->model()->index(1100, 3);
    ASSERT_EQ(total.data().toString(), QStringLiteral("144179200"));
    // The size hint is the width the total needs to be drawn without being cut.
    EXPECT_GE(table->columnWidth(3), table->sizeHintForIndex(total).width());

    w->show();
    table->scrollToBottom();
    EXPECT_TRUE(w->grab().save(QDir::temp().filePath(QStringLiteral("vendrel-ledger-total.png"))));
}

TEST_F(LedgerTableWindowTest, IsPlacedFromTheMainWindow)
{
    writeList(list, threeSubscribers());
    mainWindow.show();
    // Read once the main window is on the screen and before the table window opens: the same left
    // edge, 20 pixels lower.
    const QPoint expected = mainWindow.pos() + QPoint(0, 20);
    auto w = open();
    w->show();
    EXPECT_EQ(w->size(), QSize(1000, 700));
    EXPECT_EQ(w->pos(), expected);
    const int menu = w->findChild<QMenuBar *>()->height();
    // The table starts 5 pixels in from the left and 5 below the menu bar, and is 985 by 640 in a
    // window of 1000 by 700.
    EXPECT_EQ(w->table()->geometry(), QRect(5, menu + 5, 1000 - 15, 700 - 60));
    saveForALook(*w, QStringLiteral("ledgertable.png"));
    w->hide();
}

TEST_F(LedgerTableWindowTest, DetailButtonsShowTheirOwnList)
{
    // The two lists differ in length, so the row count tells which one was opened: four rows with
    // the total for this one, one row for the empty list.
    writeList(dir.file(QStringLiteral("qd2.kvf")), threeSubscribers());
    writeList(list, {});
    // Changed before open(), which hands the name to the window.
    listFile = files::ledgerList(2);
    auto w = open();
    EXPECT_EQ(w->listPath(), dir.file(QStringLiteral("qd2.kvf")));
    EXPECT_EQ(w->table()->model()->rowCount(), 4);
    // Closing deletes xdqd.kvf and leaves the detail list for the end of the run.
    w->reject();
    EXPECT_FALSE(QFile::exists(list));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("qd2.kvf"))));
}

TEST_F(LedgerTableWindowTest, SelectionSetsTheHoverHint)
{
    writeList(list, threeSubscribers());
    auto w = open();
    select(*w, 1, 4, 3); // rows 1..3 of the arrears
    EXPECT_EQ(w->table()->hoverHint(), QStringLiteral("30.5"));
    select(*w, 2, 4, 3); // rows 2..4, the total row too
    // The total row counts like any other selected row: 20.5 + 0 + 30.5 is 51.
    EXPECT_EQ(w->table()->hoverHint(), QStringLiteral("51"));
    select(*w, 2, 2, 1); // one cell: its text
    EXPECT_EQ(w->table()->hoverHint(), QStringLiteral("李四"));
    // Asked of the first cell although another one is selected: the tip describes the selection,
    // whichever cell the mouse is over.
    const QString tip = w->table()->model()->index(0, 0).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QStringLiteral("宋体")));
    EXPECT_TRUE(tip.contains(QStringLiteral("18pt")));
    EXPECT_TRUE(tip.contains(QStringLiteral(">李四<")));
    // With nothing selected the hint must not keep the last text.
    w->table()->clearSelection();
    EXPECT_EQ(w->table()->hoverHint(), QString());
}

TEST_F(LedgerTableWindowTest, HintShowsANameWithMarkupAsTyped)
{
    // The name looks like markup. The hint itself keeps it as typed, while the tip is rich text
    // and has to escape it, or the name would be drawn in italics without its tags.
    writeList(list, {{QStringLiteral("1"), QStringLiteral("<i>张&</i>"), {}, 0, {}, 0}});
    auto w = open();
    select(*w, 1, 2, 1);
    EXPECT_EQ(w->table()->hoverHint(), QStringLiteral("<i>张&</i>"));
    EXPECT_TRUE(w->table()->model()->index(0, 0).data(Qt::ToolTipRole).toString().contains(
        QStringLiteral("&lt;i&gt;张&amp;&lt;/i&gt;")));
}

TEST_F(LedgerTableWindowTest, SaveAsksForANameAndWritesTheWorkbook)
{
    writeList(list, threeSubscribers());
    auto w = open();
    const QString a = dir.file(QStringLiteral("a"));
    // One answer for each of the three saves. All give the same name, the first with the
    // platform's own separators.
    prompts.answers = {{true, QDir::toNativeSeparators(a)}, {true, a}, {true, a}};

    trigger(*w, "saveTable");
    ASSERT_EQ(prompts.inputs.size(), 1);
    // Prompt, title and proposed name as RecordingPrompts joins them. The proposal lies in the
    // program's folder.
    EXPECT_EQ(prompts.inputs[0],
              QStringLiteral("注意:请记清文件的全路径如果已存在相同名称的电子表格将可能会被覆盖\n"
                             "名称以 .xlsx 结尾则保存为 .xlsx 工作簿,很大的清单请用它"
                             "|请输入:欲保存的电子表格名称|")
                  + QDir::toNativeSeparators(dir.path() + QStringLiteral("/电子表格1")));
    EXPECT_EQ(prompts.messages, QStringList{"已转换"});
    // The name was given without an ending, so .xls is added.
    QFile xls(a + QStringLiteral(".xls"));
    ASSERT_TRUE(xls.open(QIODevice::ReadOnly));
    const QString content = gbk::decode(xls.readAll());
    EXPECT_TRUE(content.contains(QStringLiteral("<td class=xl25>张三</td>")));
    // The total row belongs to the table on the screen and does not go into the workbook.
    EXPECT_FALSE(content.contains(QStringLiteral("合  计")));

    // The name is taken: "(2)" once, then that file is overwritten.
    trigger(*w, "saveTable");
    EXPECT_TRUE(QFile::exists(a + QStringLiteral("(2).xls")));
    // Cut to 10 bytes so that the next save can be seen: only a file written anew has the size of
    // the first workbook again.
    QFile::resize(a + QStringLiteral("(2).xls"), 10);
    trigger(*w, "saveTable");
    EXPECT_EQ(QFileInfo(a + QStringLiteral("(2).xls")).size(), xls.size());
    // With both names taken the numbering does not go on; the (2) file is replaced.
    EXPECT_FALSE(QFile::exists(a + QStringLiteral("(2)(2).xls")));
    EXPECT_EQ(prompts.messages, (QStringList{"已转换", "已转换", "已转换"}));
}

// The same input box, a name ending in .xlsx: the .xlsx workbook; its failure says why.
TEST_F(LedgerTableWindowTest, NameEndingInXlsxSavesTheXlsxWorkbook)
{
    writeList(list, threeSubscribers());
    auto w = open();
    const QString a = dir.file(QStringLiteral("a.xlsx"));
    // The second name lies in a folder that does not exist, so that save has to fail while
    // writing.
    prompts.answers = {{true, QDir::toNativeSeparators(a)}, {true, dir.file(QStringLiteral("没有/b.xlsx"))}};
    trigger(*w, "saveTable");
    EXPECT_EQ(prompts.messages, QStringList{"已转换"});
    const Result<Sheet> sheet = readXlsx(a);
    ASSERT_TRUE(sheet.isOk()) << sheet.message().toStdString();
    ASSERT_EQ(sheet->rowCount(), 4); // the field names and the three records: no total row
    EXPECT_EQ(sheet->row(1).value(1), QStringLiteral("张三"));
    // An ending of .xlsx is kept as it is, with no .xls put after it.
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("a.xlsx.xls"))));

    trigger(*w, "saveTable");
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(prompts.messages[1], QStringLiteral("转换失败：写入电子表格文件失败"));
}

// The real input box: both lines of the prompt show, above the name.
TEST_F(LedgerTableWindowTest, SaveBoxTellsHowToAskForTheXlsxWorkbook)
{
    writeList(list, threeSubscribers());
    // Uses the prompts that show real boxes in place of the recording ones, so it needs a Services
    // of its own.
    QtPrompts boxes;
    Services real{clock, boxes, fs, printer, Locations(dir.path(), dir.file("drive-a"))};
    LedgerTableWindow w(real, QStringLiteral("城关有线"), &mainWindow, listFile);
    w.show();
    QString label;
    // Waits for the box from before the trigger, which does not return while the box is open. The
    // label is copied out because the box is gone by the time it is checked.
    NextModal lookAtBox([&](QWidget *modal) {
        auto *box = qobject_cast<QInputDialog *>(modal);
        ASSERT_NE(box, nullptr);
        label = box->labelText();
        saveForALook(*box, QStringLiteral("savebox.png"));
        box->reject();
    });
    trigger(w, "saveTable");
    EXPECT_TRUE(label.endsWith(QStringLiteral("\n名称以 .xlsx 结尾则保存为 .xlsx 工作簿,很大的清单请用它")));
}

TEST_F(LedgerTableWindowTest, NameWithoutFolderIsSavedInTheProgramDirectory)
{
    writeList(list, threeSubscribers());
    auto w = open();
    prompts.answers = {{true, QStringLiteral("清单")}};
    trigger(*w, "saveTable");
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("清单.xls"))));
}

TEST_F(LedgerTableWindowTest, EmptyNameIsRefusedAndWritesNothing)
{
    writeList(list, threeSubscribers());
    auto w = open();
    // The box is accepted, but with nothing typed; that is told to the user, unlike a cancelled
    // box.
    prompts.answers = {{true, QString()}};
    trigger(*w, "saveTable");
    EXPECT_EQ(prompts.messages, QStringList{"电子表格名称不能为空,没有保存"});
    // An empty name joined to the folder without a separator would end up beside the folder, so
    // that place is checked as well as the folder itself.
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral(".xls")));
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.xls")}, QDir::Files).isEmpty());
}

TEST_F(LedgerTableWindowTest, CancelledSaveWritesNothing)
{
    writeList(list, threeSubscribers());
    auto w = open();
    // Has a usable name but was not accepted: the flag alone decides that nothing is written and
    // no message appears.
    prompts.answers = {{false, dir.file(QStringLiteral("a"))}};
    trigger(*w, "saveTable");
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("a.xls"))));
}

TEST_F(LedgerTableWindowTest, MissingListShowsTheTotalRowAndFailsToConvert)
{
    // No list was written. The window still opens, with the total row alone.
    auto w = open();
    EXPECT_EQ(w->table()->model()->rowCount(), 1);
    prompts.answers = {{true, dir.file(QStringLiteral("a"))}};
    trigger(*w, "saveTable");
    // No reason follows the message here, unlike after a failed write of the .xlsx workbook.
    EXPECT_EQ(prompts.messages, QStringList{"转换失败"});
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("a.xls"))));
}

TEST_F(LedgerTableWindowTest, PrintPreviewShowsTheTable)
{
    writeList(list, threeSubscribers());
    auto w = open();
    // Stays false if no dialog comes up, so the test cannot pass without a preview.
    bool shown = false;
    NextModal lookAtPreview([&](QWidget *modal) {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(modal);
        ASSERT_NE(preview, nullptr);
        shown = true;
        saveForALook(*preview, QStringLiteral("preview.png"));
        preview->reject();
    });
    trigger(*w, "printPreview");
    EXPECT_TRUE(shown);
}

TEST_F(LedgerTableWindowTest, ClosingReleasesAndDeletesTheList)
{
    writeList(list, threeSubscribers());
    auto w = open();
    trigger(*w, "closeWindow");
    // The menu item ends the dialog as accepted. The test of the detail lists closes with reject()
    // and finds the list deleted as well.
    EXPECT_EQ(w->result(), QDialog::Accepted);
    // The table gives up its rows, and with them the file, which Windows would not let go while it
    // was open.
    EXPECT_EQ(w->table()->model()->rowCount(), 0);
    EXPECT_FALSE(QFile::exists(list));
    // The file of the same base name ending in .edt must not be left behind either.
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("xdqd.edt"))));
}

TEST_F(LedgerTableWindowTest, ClosingByTheFrameDeletesTheListToo)
{
    writeList(list, threeSubscribers());
    auto w = open();
    // Shown first, because QDialog turns a close into reject() only while it is visible.
    w->show();
    w->close();
    EXPECT_FALSE(QFile::exists(list));
}

} // namespace
