/*
 * Drives the subscriber editor through its boxes, buttons and keys in its four jobs: add, modify,
 * delete and search. The fixture's open() puts the database on a record and builds an editor for
 * one job; the helpers then fill boxes, press Enter and read texts back by object name. Expected
 * prompts are queued before the click or key that raises them, since the answer is needed while
 * that call is still running. Results are read from three places: the boxes, the database and the
 * view, which records the refreshes and tables the editor asked for.
 */
#include "subscribers/ui/editorjobs.h"

#include "common/textconv.h"
#include "subscribers/subscriberfixture.h"
#include "support/fakemainview.h"
#include "subscribers/ui/subscribercommands.h"
#include "subscribers/villages.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>

using namespace vendrel;

namespace {

// The order matters: Enter walks the boxes in this sequence, and fillBoxes() and boxTexts() pair
// texts with boxes by position. Arrears are at index 7 and remarks at index 8.
const char *const kBoxes[] = {"nameBox",      "addressBox",     "phoneBox",     "userNumberBox", "installFeeBox",
                              "installDateBox", "paidUntilBox", "arrearsBox",   "remarksBox"};

// Record 1 is blank, so 张三, 李四 and 赵六 are records 2, 3 and 4, and the record count starts at 4. 赵六
// carries the remark 报停 (suspended), which the modify tests depend on. The editor is declared last
// so that it is destroyed before the view and the office it was built with.
class Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.registerVillages({QStringLiteral("东庄"), QStringLiteral("西庄")});
        f.addHouseholds({{.name = QStringLiteral("张三"), .address = QStringLiteral("东庄一组"), .number = QStringLiteral("001"),
                          .remarks = QStringLiteral("新装")},
                         {QStringLiteral("李四"), QStringLiteral("西庄"), QStringLiteral("002")},
                         {.name = QStringLiteral("赵六"), .address = QStringLiteral("东庄二组"), .number = QStringLiteral("003"),
                          .remarks = QStringLiteral("报停")}});
    }

    // Both the database position and the office's current record are set before the editor is
    // built. The assignment destroys a previous editor after the new one exists; tests that need
    // the old one gone first reset it themselves.
    SubscriberEditor &open(EditorJob job, int record = 2)
    {
        f.db().go(record);
        f.office->setCurrentRecord(record);
        editor = makeSubscriberEditor(f.services, *f.office, view, job);
        return *editor;
    }

    // Uses EXPECT because an ASSERT needs a function returning void. A wrong name is therefore
    // reported with the name, and the caller still gets a null pointer.
    template <typename T = QWidget>
    T *w(const char *name)
    {
        T *widget = editor->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit *box(const char *name) { return w<QLineEdit>(name); }
    QPushButton *button(const char *name) { return w<QPushButton>(name); }

    // Named labels, boxes and buttons that would be seen, by object name.
    QStringList visibleControls()
    {
        QStringList names;
        for (QWidget *child : editor->findChildren<QWidget *>()) {
            const bool control = qobject_cast<QLabel *>(child) || qobject_cast<QLineEdit *>(child)
                || qobject_cast<QPushButton *>(child);
            const bool inside = child->y() < editor->height();
            if (control && !child->objectName().isEmpty() && child->isVisibleTo(editor.get()) && inside)
                names << child->objectName();
        }
        names.sort();
        return names;
    }

    // QApplication::focusWidget() gives a widget only while a window of the application is active,
    // so the key tests call this first. Activation may come late from the window system; the loop
    // handles events and sleeps 5 ms up to 200 times, about one second, before the test fails.
    void activate()
    {
        editor->show();
        editor->activateWindow();
        QApplication::setActiveWindow(editor.get());
        for (int i = 0; i < 200 && !editor->isActiveWindow(); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        ASSERT_TRUE(editor->isActiveWindow());
    }

    // Enter pressed and released where the focus is, as on the keyboard.
    void pressEnter()
    {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(focus, &press);
        // The press may already have moved the focus, so the release goes to whichever widget has
        // it now, as with a physical key. If the press left no focus, there is nothing to release
        // to.
        if (QWidget *now = QApplication::focusWidget()) {
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(now, &release);
        }
    }

    // A shorter list fills just the first boxes and leaves the others as they are: three texts set
    // name, address and phone.
    void fillBoxes(const QStringList &texts)
    {
        for (int i = 0; i < texts.size(); ++i)
            box(kBoxes[i])->setText(texts[i]);
    }

    QStringList boxTexts()
    {
        QStringList texts;
        for (const char *name : kBoxes)
            texts << box(name)->text();
        return texts;
    }

    test::SubscriberFixture f;
    test::FakeMainView view{*f.office};
    std::unique_ptr<SubscriberEditor> editor;
};

} // namespace

// --- Modes and layouts --------------------------------------------------------------

TEST_F(Editor, EachModeShowsItsControlsTitleAndHelp)
{
    // The nine boxes and their nine labels, which are visible in the add, modify and delete jobs
    // alike.
    const QStringList fieldRows{"addressBox",     "addressLabel",   "arrearsBox",      "arrearsLabel",   "installDateBox",
                                "installDateLabel", "installFeeBox", "installFeeLabel", "nameBox",        "nameLabel",
                                "paidUntilBox",   "paidUntilLabel", "phoneBox",        "phoneLabel",     "remarksBox",
                                "remarksLabel",   "userNumberBox",  "userNumberLabel"};
    struct Case {
        EditorJob job;
        QStringList extra;
        QString title;
        QString help;
    } cases[] = {
        {EditorJob::Add, {"backButton", "confirmAddButton", "dateFormatNote", "helpLabel"},
         QStringLiteral("城关广电站Vendrel"), QStringLiteral("欠费金额不要填，请将其它项目都填上，一路回车吧")},
        {EditorJob::Modify,
         {"backButton", "confirmModifyButton", "dateFormatNote", "helpLabel", "nextButton", "previousButton"},
         QStringLiteral("您将要修改的是“张三”的信息"), QStringLiteral("请将需要修改的项目修改后确定就行了,")},
        {EditorJob::Delete, {"backButton", "confirmDeleteButton", "helpLabel", "nextButton", "previousButton"},
         QStringLiteral("您将要删除的是“张三”的信息"),
         QStringLiteral("在主窗口中选定你要删的用户了吗? 什么也不用填，直接确认吧!")},
    };
    for (const Case &c : cases) {
        open(c.job);
        QStringList expected = fieldRows + c.extra;
        expected.sort();
        EXPECT_EQ(visibleControls(), expected) << int(c.job);
        EXPECT_EQ(editor->windowTitle(), c.title);
        EXPECT_EQ(w<QLabel>("helpLabel")->text(), c.help);
        EXPECT_EQ(editor->size(), QSize(536, 468));
        // Looked up by name, a hidden control is found too. That is why the date note, which the
        // delete job does not show, and the buttons of other jobs can be checked here in each
        // round.
        EXPECT_EQ(w<QLabel>("dateFormatNote")->text(), QStringLiteral("注意：日期输入请按\"20020101\"格式"));
        EXPECT_EQ(box("nameBox")->geometry(), QRect(142, 12, 272, 24));
        EXPECT_EQ(button("confirmAddButton")->geometry(), QRect(83, 337, 64, 40));
        EXPECT_EQ(button("nextButton")->geometry(), QRect(90, 387, 64, 24));
    }
}

TEST_F(Editor, SearchModeUsesTheCompactLayout)
{
    open(EditorJob::Search);
    EXPECT_EQ(visibleControls(), QStringList({"addressBox", "addressLabel", "backButton", "helpLabel", "nameBox",
                                              "nameLabel", "remarksBox", "remarksLabel", "searchButton"}));
    // Half the height of the other jobs. The remarks row moves up to y 64 to stand close under the
    // name and address rows.
    EXPECT_EQ(editor->height(), 234);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("城关广电站Vendrel"));
    EXPECT_EQ(w("remarksLabel")->pos(), QPoint(42, 64));
    EXPECT_EQ(box("remarksBox")->pos(), QPoint(142, 64));
    EXPECT_EQ(w("helpLabel")->pos(), QPoint(186, 88));
    EXPECT_EQ(button("searchButton")->pos(), QPoint(18, 88));
    EXPECT_EQ(button("backButton")->pos(), QPoint(18, 128));
    EXPECT_EQ(w<QLabel>("helpLabel")->text(),
              QStringLiteral("   姓名栏只要输入'李'，所有李姓用户都将被查出来；只要输入某地址，所有该地址用户都将被查出来，"
                             "备注栏也一样。"));
}

TEST_F(Editor, BoxesCarryTheirHints)
{
    open(EditorJob::Add);
    EXPECT_EQ(box("nameBox")->toolTip(), QStringLiteral("填写你的用户名称"));
    EXPECT_EQ(box("addressBox")->toolTip(), QStringLiteral("为了便于用户分组归类，地址\n中必须含有已注册的村名字样"));
    EXPECT_EQ(box("userNumberBox")->toolTip(),
              QStringLiteral("用户编号是区分用户的重要标志切忌重复\n可以是数字也可以是字母或数字字母混编\n"
                             "不超过20位有效，请事先设计好编号规则"));
    EXPECT_EQ(box("remarksBox")->toolTip(), QStringLiteral("在20个汉字以内"));
    for (const char *name : kBoxes)
        EXPECT_FALSE(box(name)->toolTip().isEmpty()) << name;
}

TEST_F(Editor, ModifyModeShowsTheRecordAndTakesOnlyNumbersAsArrears)
{
    // Record 3 gets an amount and a phone number so that number formatting shows: 12.5 and 5551234
    // appear without padding. The fee that was not filled in reads 0, and the two empty dates read
    // 100年1月1日.
    f.db().go(3);
    ASSERT_TRUE(f.db().modify({{sub::Arrears, 12.5}, {sub::Phone, 5551234LL}}).isOk());
    open(EditorJob::Modify, 3);
    EXPECT_EQ(boxTexts(), QStringList({"李四", "西庄", "5551234", "002", "0", "100年1月1日", "100年1月1日", "12.5", ""}));
    QLineEdit *arrears = box("arrearsBox");
    arrears->clear();
    // insert() is subject to the box's validator, which setText() would bypass. Starting from
    // empty: 3 is taken, a is refused, .5 makes 3.5, and the minus sign is refused.
    for (const QString &typed : {QStringLiteral("3"), QStringLiteral("a"), QStringLiteral(".5"), QStringLiteral("-")})
        arrears->insert(typed);
    EXPECT_EQ(arrears->text(), QStringLiteral("3.5"));
}

// What a text field cannot take never gets into its box, and the operator is told
// why: a key at the limit, a paste over it, a character GBK cannot carry.
TEST_F(Editor, TextBoxesRefuseWhatTheFieldCannotTakeAndSayWhy)
{
    open(EditorJob::Add);
    const QString nameTooLong = QStringLiteral("“姓名”栏最多能填20个字节(即10个汉字)，这次输入过长，没有填入");
    const QString remarksTooLong = QStringLiteral("“备注”栏最多能填40个字节(即20个汉字)，这次输入过长，没有填入");
    const QString notGbk = QStringLiteral("“地址”栏不能填入无法保存的字符(GBK字库中没有的字)，这次输入没有填入");
    QLineEdit *name = box("nameBox");
    QLineEdit *address = box("addressBox");
    QLineEdit *remarks = box("remarksBox");
    const struct {
        const char *what;
        QLineEdit *target;
        std::function<void()> input;
        QString kept;
        QString message;
    } cases[] = {
        {"typed up to the limit", name, [&] { name->insert(QStringLiteral("一二三四五六七八九十")); },
         QStringLiteral("一二三四五六七八九十"), {}},
        {"one more character", name, [&] { name->insert(QStringLiteral("壹")); }, QStringLiteral("一二三四五六七八九十"),
         nameTooLong},
        {"pasted over the limit", remarks,
         [&] {
             // 41 single-byte characters against a limit of 40 bytes. The paste is refused as a
             // whole and not cut to fit, so the box stays empty.
             QGuiApplication::clipboard()->setText(QString(41, QLatin1Char('x')));
             remarks->paste();
         },
         QString(), remarksTooLong},
        {"pasted emoji", address,
         [&] {
             // 东庄 alone could be stored, but the emoji makes the whole paste fail.
             QGuiApplication::clipboard()->setText(QStringLiteral("东庄\U0001F600"));
             address->paste();
         },
         QString(), notGbk},
        {"pasted NUL", name,
         [&] {
             // The box is already full, so this paste is too long as well; the expected message
             // shows that the control character is reported in preference to the length.
             QGuiApplication::clipboard()->setText(QStringLiteral("王") + QChar(0) + QStringLiteral("五"));
             name->paste();
         },
         QStringLiteral("一二三四五六七八九十"),
         QStringLiteral("“姓名”栏不能填入控制字符(如换行、制表符、空字符)，这次输入没有填入")},
        {"pasted tab into the user number", box("userNumberBox"),
         [&] {
             QGuiApplication::clipboard()->setText(QStringLiteral("00\t12"));
             box("userNumberBox")->paste();
         },
         QString(), QStringLiteral("“用户编号”栏不能填入控制字符(如换行、制表符、空字符)，这次输入没有填入")},
    };
    for (const auto &c : cases) {
        // Focus starts on the name box, so a refusal in another box has to bring the focus there
        // itself for the check below to pass.
        name->setFocus();
        if (!c.message.isEmpty())
            f.prompts.expectMessage(c.message);
        c.input();
        QCoreApplication::processEvents(); // the message follows once the box has its text back
        // Verifying inside the loop ties a missing message to the case that should have raised it.
        f.prompts.verify();
        EXPECT_EQ(c.target->text(), c.kept) << c.what;
        if (!c.message.isEmpty())
            EXPECT_EQ(editor->focusWidget(), c.target) << c.what;
    }
    // The arrears box is not read when adding and takes any text there.
    box("arrearsBox")->insert(QStringLiteral("abc"));
    EXPECT_EQ(box("arrearsBox")->text(), QStringLiteral("abc"));
}

// --- Enter chain ----------------------------------------------------------------------

TEST_F(Editor, EnterChainEndsOnConfirmAddAndTheNextEnterAdds)
{
    open(EditorJob::Add);
    activate();
    QLineEdit *name = box("nameBox");
    ASSERT_EQ(QApplication::focusWidget(), name);
    pressEnter();
    EXPECT_EQ(QApplication::focusWidget(), name) << "an empty name keeps the focus";

    // Nine texts in the order of kBoxes. Enter in box i-1 must lead to box i, which is checked
    // before its text is set; one more Enter after the remarks reaches the confirm button.
    const QStringList texts{"王五", "东庄三组", "13800000000", "004", "100", "20090105", "20090105", "9", "新装"};
    name->setText(texts[0]);
    for (int i = 1; i < 9; ++i) {
        pressEnter();
        ASSERT_EQ(QApplication::focusWidget(), box(kBoxes[i])) << kBoxes[i];
        box(kBoxes[i])->setText(texts[i]);
    }
    pressEnter();
    QPushButton *confirm = button("confirmAddButton");
    EXPECT_EQ(QApplication::focusWidget(), confirm);
    EXPECT_TRUE(confirm->isDefault());

    f.prompts.expectMessage(QStringLiteral("添加成功!"), PromptIcon::None, QStringLiteral("恭喜："));
    pressEnter();
    f.prompts.verify();
    // Once the household is added, the button is no longer the default and the name box has the
    // focus, ready for the next household.
    EXPECT_FALSE(confirm->isDefault());
    EXPECT_EQ(QApplication::focusWidget(), name);
    EXPECT_EQ(f.column(sub::Name).last(), QStringLiteral("王五"));
    // Adding empties the boxes except arrears, where the 9 typed earlier stays.
    EXPECT_EQ(boxTexts(), QStringList({"", "", "", "", "", "", "", "9", ""}));
    EXPECT_TRUE(view.refreshes.empty()) << "the main window is refreshed when the editor is left";
}

TEST_F(Editor, EnterInModifyModeStopsAtTheRemarksAndSearchSkipsHiddenBoxes)
{
    open(EditorJob::Modify);
    activate();
    box("remarksBox")->setFocus();
    pressEnter();
    EXPECT_EQ(QApplication::focusWidget(), box("remarksBox"));
    EXPECT_FALSE(button("confirmModifyButton")->isDefault());
    // The first editor has to be gone before the next one is activated, or two windows would
    // compete for the focus.
    editor.reset();

    open(EditorJob::Search);
    activate();
    box("nameBox")->setText(QStringLiteral("李"));
    pressEnter();
    EXPECT_EQ(QApplication::focusWidget(), box("addressBox"));
    // The address box is still empty, and Enter moves on all the same. The six boxes between
    // address and remarks are not part of the search layout and are passed over.
    pressEnter();
    EXPECT_EQ(QApplication::focusWidget(), box("remarksBox"));
}

// --- Previous and next households ------------------------------------------------------

TEST_F(Editor, StepButtonsMoveThroughTheSubscribersAndStopAtBothEnds)
{
    // Record 2 is the first household, since record 1 is blank, so there is nothing to step back
    // to. The other end is record 4.
    open(EditorJob::Modify, 2);
    QPushButton *previous = button("previousButton");
    QPushButton *next = button("nextButton");
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());

    box("nameBox")->setText(QStringLiteral("改过的名字")); // dropped without a question by the step
    next->click();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("您将要修改的是“李四”的信息"));
    EXPECT_EQ(box("nameBox")->text(), QStringLiteral("李四"));
    EXPECT_TRUE(previous->isEnabled());
    next->click();
    EXPECT_EQ(f.db().recNo(), 4);
    EXPECT_FALSE(next->isEnabled());
    previous->click();
    previous->click();
    EXPECT_EQ(f.db().recNo(), 2);
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    // Moving to the record again reads what is stored: the name typed before the step was dropped
    // from the box and not written.
    f.db().go(2);
    EXPECT_EQ(f.db().text(sub::Name), QStringLiteral("张三"));

    editor.reset();
    open(EditorJob::Delete, 4);
    EXPECT_TRUE(button("previousButton")->isEnabled());
    EXPECT_FALSE(button("nextButton")->isEnabled());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("您将要删除的是“赵六”的信息"));
}

TEST_F(Editor, LeavingShowsTheRecordLastShownInTheMainWindow)
{
    // The editor opens on record 2 and is left on record 3, and the refresh must carry the record
    // reached by stepping. The second half goes the other way, from 3 to 2.
    open(EditorJob::Modify, 2);
    editor->show();
    button("nextButton")->click();
    button("backButton")->click();
    EXPECT_FALSE(editor->isVisible());
    ASSERT_EQ(view.refreshes.size(), 1u);
    EXPECT_EQ(view.refreshes[0].currentRecord, 3);

    // The title bar's close button leaves the same way.
    open(EditorJob::Modify, 3);
    editor->show();
    button("previousButton")->click();
    editor->close();
    ASSERT_EQ(view.refreshes.size(), 2u);
    EXPECT_EQ(view.refreshes[1].currentRecord, 2);
}

TEST_F(Editor, AddModeReturnsToTheSubscriberShownBefore)
{
    // The new household becomes record 5 and the database stands on it, yet leaving refreshes the
    // view with record 3, where the editor was opened. Name and address are enough for an add; the
    // other boxes may stay empty.
    open(EditorJob::Add, 3);
    fillBoxes({"王五", "东庄三组"});
    f.prompts.expectMessage(QStringLiteral("添加成功!"), PromptIcon::None, QStringLiteral("恭喜："));
    button("confirmAddButton")->click();
    EXPECT_EQ(f.db().recNo(), 5);
    button("backButton")->click();
    ASSERT_EQ(view.refreshes.size(), 1u);
    EXPECT_EQ(view.refreshes[0].currentRecord, 3);
}

// --- Confirm add, modify, delete through the window ---------------------------------------

TEST_F(Editor, AddRefusalsAndWhatTheBoxesKeep)
{
    open(EditorJob::Add);
    const QStringList typed{"", "东庄", "1", "005", "", "", "", "7", "备注"};
    fillBoxes(typed);
    f.prompts.expectMessage(QStringLiteral("姓名不能没有吧"), PromptIcon::Error, QStringLiteral("错误询问："));
    button("confirmAddButton")->click();
    // A missing name costs the operator the other entries as well: the boxes are emptied, apart
    // from the 7 in arrears.
    EXPECT_EQ(boxTexts(), QStringList({"", "", "", "", "", "", "", "7", ""}));

    // An unregistered village: the message, then the village can be registered at once.
    fillBoxes({"王五", "北关", "1"});
    // The three prompts form one chain started by a single click. Registering the village does not
    // add the household: the boxes keep their texts and the count is still 4 further down, so the
    // operator confirms again.
    f.prompts.expectMessage(QStringLiteral("检测到即将加入的用户所在村名没有被注册，请先注册好村名"))
        .expectInput(kRegisterVillagePrompt, kRegisterVillageTitle, {true, QStringLiteral("北关")})
        .expectMessage(QStringLiteral("您输入的北关村名已录入"));
    button("confirmAddButton")->click();
    EXPECT_EQ(box("addressBox")->text(), QStringLiteral("北关"));
    EXPECT_EQ(view.appendedVillages, QStringList{QStringLiteral("北关")});

    // Dots are not among the accepted separators. This refusal, unlike the one for the missing
    // name, leaves the boxes filled.
    box("installDateBox")->setText(QStringLiteral("2009.1.5"));
    f.prompts.expectMessage(QStringLiteral(
        "“初装日期”栏的日期无法识别，请按\"20020101\"、\"2002-1-1\"、\"2002/1/1\"或“2002年1月1日”的格式填写"));
    button("confirmAddButton")->click();
    EXPECT_EQ(box("nameBox")->text(), QStringLiteral("王五"));
    EXPECT_EQ(editor->focusWidget(), box("installDateBox")) << "the focus goes to the refused box";
    EXPECT_EQ(f.db().recordCount(), 4);

    box("installDateBox")->setText(QStringLiteral("2009年1月5日"));
    f.prompts.expectMessage(QStringLiteral("添加成功!"), PromptIcon::None, QStringLiteral("恭喜："));
    button("confirmAddButton")->click();
    // The same household now goes through, because 北关 was registered above and the date is in a
    // readable form.
    EXPECT_EQ(f.db().recordCount(), 5);
    EXPECT_EQ(f.db().text(sub::Address), QStringLiteral("北关"));
}

TEST_F(Editor, ModifySucceedsClosesAndRefreshes)
{
    open(EditorJob::Modify, 3);
    editor->show();
    box("addressBox")->setText(QStringLiteral("东庄五组"));
    box("arrearsBox")->setText(QStringLiteral("24"));
    f.prompts.expectMessage(QStringLiteral("修改成功!"), PromptIcon::None, QStringLiteral("请放心："));
    button("confirmModifyButton")->click();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    ASSERT_EQ(view.refreshes.size(), 1u);
    EXPECT_EQ(view.refreshes[0].currentRecord, 3);
    // Reads the record again from the database, so the check is on stored values and not on what
    // the boxes held.
    f.db().go(3);
    EXPECT_EQ(f.db().text(sub::Address), QStringLiteral("东庄五组"));
    EXPECT_DOUBLE_EQ(f.db().number(sub::Arrears), 24);
}

TEST_F(Editor, ModifyRefusalsKeepTheEditorOpen)
{
    // 赵六 is marked 报停, and such a household cannot be modified at all. The step back to 李四, record
    // 3, gives the later refusals a household that can.
    open(EditorJob::Modify, 4);
    editor->show();
    f.prompts.expectMessage(QStringLiteral("该户已经报停目前无法修改"), PromptIcon::None, QStringLiteral("报歉:"));
    button("confirmModifyButton")->click();
    EXPECT_TRUE(editor->isVisible());

    button("previousButton")->click();
    // Writing 开通了 as a remark is not a way to reconnect a household: the remark is wiped and its
    // box gets the focus.
    box("remarksBox")->setText(QStringLiteral("开通了"));
    f.prompts.expectMessage(QStringLiteral("用此种方式开通无效"));
    button("confirmModifyButton")->click();
    EXPECT_EQ(box("remarksBox")->text(), QString());
    EXPECT_EQ(editor->focusWidget(), box("remarksBox"));

    // The Chinese numeral 二 is not a digit for this box, while the hyphen would be allowed.
    box("phoneBox")->setText(QStringLiteral("0371-61二3456"));
    f.prompts.expectMessage(QStringLiteral("“电话”栏只能填数字(可以带空格、横线或括号，最多18位数字)"));
    button("confirmModifyButton")->click();
    EXPECT_EQ(editor->focusWidget(), box("phoneBox"));
    box("phoneBox")->setText(QStringLiteral("5551234"));
    EXPECT_EQ(box("nameBox")->text(), QStringLiteral("李四"));

    box("nameBox")->clear();
    f.prompts.expectMessage(QStringLiteral("姓名不能没有吧"), PromptIcon::Error, QStringLiteral("错误询问："));
    button("confirmModifyButton")->click();
    EXPECT_TRUE(editor->isVisible());
    // Four refusals in a row have closed nothing and refreshed nothing, and the stored name below
    // is unchanged.
    EXPECT_TRUE(view.refreshes.empty());
    f.db().go(3);
    EXPECT_EQ(f.db().text(sub::Name), QStringLiteral("李四"));
}

TEST_F(Editor, DeleteAsksAndClosesEitherWay)
{
    open(EditorJob::Delete, 3);
    editor->show();
    // Answering no also closes the editor and refreshes the view, but the count stays 4, so the
    // second half still finds 赵六 in record 4.
    f.prompts.expectQuestion(QStringLiteral("真的要删呀"), false, QStringLiteral("警告询问："))
        .expectMessage(QStringLiteral("没有删除"), PromptIcon::None, QStringLiteral("请放心："));
    button("confirmDeleteButton")->click();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(f.db().recordCount(), 4);
    ASSERT_EQ(view.refreshes.size(), 1u);

    // Deleting the last subscriber shows the one before it.
    open(EditorJob::Delete, 4);
    editor->show();
    f.prompts.expectQuestion(QStringLiteral("真的要删呀"), true, QStringLiteral("警告询问："))
        .expectMessage(QStringLiteral("已删除!"), PromptIcon::Information, QStringLiteral("告知："));
    button("confirmDeleteButton")->click();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(f.column(sub::Name), (QStringList{QString(), QStringLiteral("张三"), QStringLiteral("李四")}));
    ASSERT_EQ(view.refreshes.size(), 2u);
    // Record 4 no longer exists after the deletion, so the view is sent to record 3, the new last
    // household.
    EXPECT_EQ(view.refreshes[1].currentRecord, 3);
}

// --- Search through the window --------------------------------------------------------

TEST_F(Editor, SearchWritesTheListShowsItAndCloses)
{
    open(EditorJob::Search);
    editor->show();
    // The two boxes would give different lists: 张 matches 张三 alone, while 东庄 matches 张三 and 赵六.
    // The count of 2 below tells which one was used.
    box("nameBox")->setText(QStringLiteral("张"));
    box("addressBox")->setText(QStringLiteral("东庄"));
    button("searchButton")->click();
    EXPECT_EQ(view.tablesOpened, QStringList{files::kList});
    EXPECT_EQ(view.tableRows, QList<TableRows>{TableRows::Households}) << "the found households may show their fee columns";
    EXPECT_FALSE(editor->isVisible());
    // A search ends by showing the list table in the main window, so leaving this way asks for no
    // refresh.
    EXPECT_TRUE(view.refreshes.empty());
    Result<std::unique_ptr<RecordDb>> list = RecordDb::open(f.file(files::kList));
    ASSERT_TRUE(list.isOk());
    EXPECT_EQ((*list)->recordCount(), 2) << "the address, the last filled box, decides";
}

TEST_F(Editor, SearchWithAllBoxesEmptyTellsAndStaysOpen)
{
    open(EditorJob::Search);
    editor->show();
    f.prompts.expectMessage(QStringLiteral("请先在相关项目栏输入内容!"), PromptIcon::Information,
                            QStringLiteral("友情告知："));
    button("searchButton")->click();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(view.tablesOpened.isEmpty());
    // The empty search is turned away before a list file is written.
    EXPECT_FALSE(QFile::exists(f.file(files::kList)));
}

// --- Opening commands -----------------------------------------------------------------

TEST_F(Editor, ModifyAndDeleteRefuseWhenTheMainWindowShowsNoSubscriber)
{
    // Both ends are tried: record 1 is the blank one, and 5 is one past the last of the four
    // records. The two commands answer with a message of their own instead of opening an editor.
    for (int record : {1, 5}) {
        f.office->setCurrentRecord(record);
        f.prompts.expectMessage(QStringLiteral("主窗口中没有选定用户，请先在主窗口中选定要修改的用户"))
            .expectMessage(QStringLiteral("主窗口中没有选定用户，请先在主窗口中选定要删除的用户"));
        openSubscriberEditor(f.services, *f.office, view, EditorJob::Modify);
        openSubscriberEditor(f.services, *f.office, view, EditorJob::Delete);
    }
    EXPECT_EQ(f.db().recordCount(), 4);
}

TEST_F(Editor, SearchCommandSwitchesTheDetailScrollBarAndOpensModal)
{
    bool sawEditor = false;
    QTimer closer;
    // The command blocks in the modal editor, so the timer, served by the editor's event loop,
    // looks for it every 10 ms. It notes whether the compact height was used and then rejects the
    // dialog, without which the call would not return.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *shown = qobject_cast<SubscriberEditor *>(top);
            if (shown && shown->isVisible() && shown->isModal()) {
                sawEditor = shown->height() == 234;
                shown->reject();
            }
        }
    });
    closer.start(10);
    openSubscriberEditor(f.services, *f.office, view, EditorJob::Search);
    EXPECT_TRUE(sawEditor);
    EXPECT_TRUE(view.detailScrollBar);
}
