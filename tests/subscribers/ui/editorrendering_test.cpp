// Renders the editor's four jobs and after a refusal, for a look at what the
// operator sees. The pictures go to the folder named by VENDREL_RENDER_DIR when it
// is set.
#include "subscribers/ui/editorjobs.h"

#include "subscribers/subscriberfixture.h"
#include "support/fakemainview.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QThread>

using namespace vendrel;

// Renders one picture per job with the same household current each time, so the pictures differ by
// job alone.
TEST(EditorRendering, EveryModeRenders)
{
    test::SubscriberFixture f;
    test::FakeMainView view{*f.office};
    f.addHouseholds({{.name = QStringLiteral("张三"), .address = QStringLiteral("城关镇东庄一组"), .number = QStringLiteral("A0012"),
                      .remarks = QStringLiteral("新装")}});
    // When the variable is unset, the pictures go to the fixture's own folder and no setup is
    // needed to run the test.
    const QString out = qEnvironmentVariable("VENDREL_RENDER_DIR", f.dir.path());
    for (const auto &[job, name] : {std::pair{EditorJob::Add, "add"}, std::pair{EditorJob::Modify, "modify"},
                                    std::pair{EditorJob::Delete, "delete"}, std::pair{EditorJob::Search, "search"}}) {
        // Record 1 carries no name, so the first household is record 2. The move comes before the
        // editor is built because the modify and delete jobs show the current record.
        f.db().go(2);
        const std::unique_ptr<SubscriberEditor> editor = makeSubscriberEditor(f.services, *f.office, view, job);
        editor->show();
        const QPixmap picture = editor->grab();
        // Search uses a window half as high as the others: 234 against 468.
        EXPECT_EQ(picture.height(), job == EditorJob::Search ? 234 : 468);
        EXPECT_TRUE(picture.save(QDir(out).filePath(QStringLiteral("editor-%1.png").arg(QLatin1String(name)))));
        editor->reject();
    }
}

TEST(EditorRendering, RefusalLeavesTheFocusInTheRefusedBox)
{
    test::SubscriberFixture f;
    test::FakeMainView view{*f.office};
    f.registerVillages({QStringLiteral("东庄")});
    const QString out = qEnvironmentVariable("VENDREL_RENDER_DIR", f.dir.path());
    AddSubscriberEditor editor(f.services, *f.office, view);
    editor.show();
    QApplication::setActiveWindow(&editor);
    // Window activation arrives through the event loop, so this polls up to 200 times with 5 ms
    // pauses, about a second, and then goes on regardless.
    for (int i = 0; i < 200 && !editor.isActiveWindow(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    editor.findChild<QLineEdit *>(QStringLiteral("nameBox"))->setText(QStringLiteral("张三"));
    editor.findChild<QLineEdit *>(QStringLiteral("addressBox"))->setText(QStringLiteral("东庄"));
    // Hyphens are accepted in a phone number; the Chinese numeral in the middle is what gets this
    // one refused.
    editor.findChild<QLineEdit *>(QStringLiteral("phoneBox"))->setText(QStringLiteral("0371-61二3456"));
    f.prompts.expectMessage(QStringLiteral("“电话”栏只能填数字(可以带空格、横线或括号，最多18位数字)"));
    editor.findChild<QPushButton *>(QStringLiteral("confirmAddButton"))->click();
    // The application-wide focus widget is null unless a window is active, which is why the test
    // waits for activation first.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("phoneBox"));
    EXPECT_TRUE(editor.grab().save(QDir(out).filePath(QStringLiteral("editor-refused.png"))));
    editor.reject();
}
