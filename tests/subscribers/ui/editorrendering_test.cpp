// Renders the editor in its four modes, for a look at what the operator sees. The
// pictures go to the folder named by VENDREL_RENDER_DIR when it is set.
#include "subscribers/ui/subscribereditor.h"

#include "session/windowmode.h"
#include "subscribers/subscriberfixture.h"
#include "support/fakemainview.h"

#include <QDir>
#include <QPixmap>

using namespace vendrel;

TEST(EditorRendering, EveryModeRenders)
{
    test::SubscriberFixture f;
    test::FakeMainView view{*f.office};
    f.addHouseholds({{QStringLiteral("张三"), QStringLiteral("城关镇东庄一组"), QStringLiteral("新装"), QStringLiteral("A0012")}});
    const QString out = qEnvironmentVariable("VENDREL_RENDER_DIR", f.dir.path());
    for (const auto &[editorMode, name] : {std::pair{int(mode::AddSubscriber), "add"}, std::pair{int(mode::ModifySubscriber), "modify"},
                                           std::pair{int(mode::DeleteSubscriber), "delete"}, std::pair{int(mode::Search), "search"}}) {
        f.db().go(2);
        SubscriberEditor editor(f.services, *f.office, view, editorMode);
        editor.show();
        const QPixmap picture = editor.grab();
        EXPECT_EQ(picture.height(), editorMode == mode::Search ? 234 : 468);
        EXPECT_TRUE(picture.save(QDir(out).filePath(QStringLiteral("editor-%1.png").arg(QLatin1String(name)))));
        editor.reject();
    }
}
