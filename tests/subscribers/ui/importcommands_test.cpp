/*
 * Runs the import command from start to end against a small office on disk. The fixture puts one
 * household in the office and writes a GBK-encoded CSV beside it. The tests first queue what to do
 * with the import window and which messages to expect, and then call importSubscribersCommand,
 * because the command waits on its modal window until something answers it. The window sorts the
 * file's rows into importable, refused and likely duplicate ones. The tests compare that split
 * with the widgets, then look at the database, the backup folder and the exported files for what
 * the command really did.
 */
#include "subscribers/ui/importcommands.h"

#include "common/gbk.h"
#include "subscribers/subscriberfixture.h"
#include "subscribers/ui/importwindow.h"
#include "support/fakemainview.h"
#include "support/ui/nextmodal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

using namespace vendrel;

namespace {

// The office starts with two records: a blank record 1, which shows up as an empty name in
// column(), and 张三 with number A1 in record 2. The view is built from f.office, so it has to be
// declared after f.
class ImportCommand : public ::testing::Test {
protected:
    ImportCommand()
    {
        f.registerVillages({QStringLiteral("东庄")});
        f.addHouseholds({{QStringLiteral("张三"), QStringLiteral("东庄1号"), QStringLiteral("A1")}});
        const QString text = QStringLiteral("户主,编号,住址,欠费\r\n李四,B1,东庄2号,10.5\r\n王五,B2,北庄3号,0\r\n"
                                            "张三,A1,东庄1号,0\r\n赵六,B3,东庄4号,1.234\r\n");
        EXPECT_TRUE(f.files.writeAll(csv, gbk::encode(text).value()));
    }

    test::SubscriberFixture f;
    test::FakeMainView view{*f.office};
    const QString csv = f.file(QStringLiteral("用户.csv"));
};

} // namespace

TEST_F(ImportCommand, TheCheckedRowsAreImportedAfterTheBackupAndTheRefusedOnesCanBeSaved)
{
    // The screenshot goes into the folder named by the variable, or into the test's own folder
    // when it is not set.
    const QString out = qEnvironmentVariable("VENDREL_RENDER_DIR", f.dir.path());
    const QString refused = f.file(QStringLiteral("不能导入.csv"));
    const QString duplicates = f.file(QStringLiteral("可能重复.csv"));
    // This lambda runs while the command below waits on the window, so it must be in place before
    // the call. A failing ASSERT inside it leaves the lambda, not the test body.
    test::NextModal work([&](QWidget *modal) {
        auto *window = qobject_cast<ImportWindow *>(modal);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->openFile(csv));
        EXPECT_EQ(window->findChild<QComboBox *>(QStringLiteral("encodingBox"))->currentText(), QStringLiteral("GBK"));
        // The file's headings 户主 and 住址 differ from the field names, yet they are matched to 姓名
        // and 地址 without the operator choosing.
        EXPECT_EQ(window->findChild<QComboBox *>(QStringLiteral("columnField0"))->currentText(), QStringLiteral("姓名"));
        EXPECT_EQ(window->findChild<QComboBox *>(QStringLiteral("columnField2"))->currentText(), QStringLiteral("地址"));
        EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("summaryLabel"))->text(),
                  QStringLiteral("共4行：将导入1户，不能导入2行，可能重复1行"));
        auto *preview = window->findChild<QTableWidget *>(QStringLiteral("previewTable"));
        EXPECT_EQ(preview->item(0, 1)->text(), QStringLiteral("李四"));
        EXPECT_EQ(preview->item(0, 8)->text(), QStringLiteral("10.5"));
        // Every refused row and every likely duplicate, with its line and why.
        const QAbstractItemModel *listed = window->findChild<QTableView *>(QStringLiteral("listedTable"))->model();
        // Reads the model anew on each call, so the same row can be compared again after the
        // duplicates box is ticked.
        const auto listedRow = [&](int r) {
            QStringList cells;
            for (int c = 0; c < listed->columnCount(); ++c)
                cells << listed->index(r, c).data().toString();
            return cells;
        };
        ASSERT_EQ(listed->rowCount(), 3);
        EXPECT_EQ(listedRow(0), (QStringList{QStringLiteral("3"), QStringLiteral("不能导入"), QStringLiteral("地址“北庄3号”中没有已注册的村名")}));
        EXPECT_EQ(listedRow(1), (QStringList{QStringLiteral("4"), QStringLiteral("可能重复，跳过"), QStringLiteral("用户编号与数据库中第2条记录相同")}));
        EXPECT_EQ(listedRow(2)[0], QStringLiteral("5"));
        ASSERT_TRUE(window->exportRefused(refused).isOk());
        ASSERT_TRUE(window->exportDuplicates(duplicates).isOk());
        window->findChild<QCheckBox *>(QStringLiteral("importDuplicatesBox"))->setChecked(true);
        EXPECT_EQ(window->plan().toImport(window->options()), 2);
        EXPECT_EQ(listedRow(1)[1], QStringLiteral("可能重复，照样导入"));
        window->show();
        EXPECT_TRUE(window->grab().save(QDir(out).filePath(QStringLiteral("import-window.png"))));
        window->findChild<QPushButton *>(QStringLiteral("importButton"))->click();
    });
    f.prompts.expectMessage(QStringLiteral("已从 %1 导入2户\n导入前的资料已保存在“随时备份”文件夹中").arg(QDir::toNativeSeparators(csv)));
    importSubscribersCommand(f.services, *f.office, view);

    EXPECT_EQ(f.column(sub::Name), (QStringList{{}, QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("张三")}));
    ASSERT_EQ(view.refreshes.size(), 1u);
    // The backup holds the office as it was before the import.
    auto backup = RecordDb::open(QDir(f.file(files::kOnDemandBackupDir)).filePath(files::kSubscribers), ShareMode::Shared);
    ASSERT_TRUE(backup.isOk());
    // The blank record and the first 张三. A copy taken after the import would hold 4.
    EXPECT_EQ((*backup)->recordCount(), 2);
    const QString saved = gbk::decode(f.files.readAll(refused));
    EXPECT_TRUE(saved.contains(QStringLiteral("3,王五,B2,北庄3号,0,地址“北庄3号”中没有已注册的村名"))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("5,赵六,B3,东庄4号,1.234,"))) << saved.toStdString();
    EXPECT_EQ(gbk::decode(f.files.readAll(duplicates)),
              QStringLiteral("行号,户主,编号,住址,欠费,重复原因\r\n4,张三,A1,东庄1号,0,用户编号与数据库中第2条记录相同\r\n"));
}

TEST_F(ImportCommand, EveryRefusedRowAndEveryDuplicateIsListedHoweverMany)
{
    QString text = QStringLiteral("户主,编号,住址\r\n");
    for (int i = 0; i < 600; ++i)
        text += QStringLiteral("王%1,C%1,北庄%1号\r\n张三,A1,东庄1号\r\n").arg(i);
    ASSERT_TRUE(f.files.writeAll(csv, gbk::encode(text).value()));
    test::NextModal look([&](QWidget *modal) {
        auto *window = qobject_cast<ImportWindow *>(modal);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->openFile(csv));
        const QAbstractItemModel *listed = window->findChild<QTableView *>(QStringLiteral("listedTable"))->model();
        ASSERT_EQ(listed->rowCount(), 1200);
        EXPECT_EQ(listed->index(1199, 0).data().toInt(), 1201);
        EXPECT_EQ(listed->index(1199, 2).data().toString(), QStringLiteral("用户编号与数据库中第2条记录相同"));
        window->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
    });
    importSubscribersCommand(f.services, *f.office, view);
}

TEST_F(ImportCommand, AnOperatorIsRefusedAndCancellingImportsNothing)
{
    test::NextModal cancel([](QWidget *modal) {
        ASSERT_NE(qobject_cast<ImportWindow *>(modal), nullptr);
        modal->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
    });
    importSubscribersCommand(f.services, *f.office, view);
    EXPECT_EQ(f.db().recordCount(), 2);
    // Opening the window and cancelling leaves no backup folder behind; the backup belongs to an
    // import that goes ahead.
    EXPECT_FALSE(QFile::exists(f.file(files::kOnDemandBackupDir)));

    // The path is read while the office still exists. Destroying the office then releases the
    // database, which is reopened for exclusive use.
    const QString path = f.db().path();
    f.office.reset();
    auto db = RecordDb::open(path, ShareMode::Exclusive);
    ASSERT_TRUE(db.isOk());
    Office office(std::move(*db), RunSettings{Money::fromYuan(30), Money::fromYuan(100), {}, QStringLiteral("操作员2")});
    // The fixture's view was built on the office just destroyed, so the operator's office needs
    // its own.
    test::FakeMainView operatorView{office};
    f.prompts.expectMessage(QStringLiteral("只有管理员才能导入用户，请以管理员身份登录后再试"), PromptIcon::Warning);
    importSubscribersCommand(f.services, office, operatorView);
    EXPECT_EQ(office.subscribers().recordCount(), 2);
}
