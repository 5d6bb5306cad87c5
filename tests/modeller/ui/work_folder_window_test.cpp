// The modeller started as the program starts, from a program folder it may
// not write (an installed copy): undo and Add work in the work folder.
#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>

#include "file_size_limit.h"
#include "gl_panel.h"
#include "main_window.h"
#include "scoped_env.h"
#include "startup.h"
#include "temp_dir.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

std::set<std::string> listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

// Records the text of every message box shown while it lives and closes it.
class MessageCatcher {
public:
    MessageCatcher()
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            texts.push_back(box->text().toStdString());
            box->accept();
        });
        poll_.start(5);
    }
    std::vector<std::string> texts;

private:
    QTimer poll_;
};

// A copy of the built program folder's data files, made read-only, and a
// home of its own.
class InstalledCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* built = std::getenv("TAVRO_PROGRAM_DIR");
        if (!built || !fs::exists(fs::path(built) / "ball6.rvx"))
            GTEST_SKIP() << "TAVRO_PROGRAM_DIR is set by ctest";
        for (const auto& entry : fs::directory_iterator(built))
            if (entry.is_regular_file() && entry.path().filename() != "Tavro3D")
                fs::copy_file(entry.path(), program.path() / entry.path().filename());
        fs::permissions(program.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                            fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
        before = listing(program.path());
    }
    void TearDown() override { fs::permissions(program.path(), fs::perms::owner_all); }

    std::unique_ptr<Modeller> start()
    {
        StartupOptions options;
        options.programFolder = program.path().string() + "/";
        options.splashMilliseconds = 0;
        options.maximized = false;
        auto m = startModeller(*qApp, options);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m->FormMain.get(), 60000));
        return m;
    }

    // A stroke at the middle of the view, where the main sphere is; returns
    // the mesh as the press left it (what its undo level holds).
    static Tvertices stroke(TFormMain& form)
    {
        const QPoint mid(form.PanelCentro->width() / 2, form.PanelCentro->height() / 2);
        QTest::mouseMove(form.PanelCentro, mid);
        QTest::mousePress(form.PanelCentro, Qt::LeftButton, {}, mid);
        const Tvertices pressed = form.scene().live(0).v;
        QTest::mouseMove(form.PanelCentro, mid + QPoint(4, 3));
        QTest::mouseRelease(form.PanelCentro, Qt::LeftButton, {}, mid + QPoint(4, 3));
        return pressed;
    }

    test::TempDir program;
    test::TempDir home;
    std::set<std::string> before;
};

TEST_F(InstalledCopy, UndoAndAddWorkFromAReadOnlyProgramFolder)
{
    const fs::path cache = home.path() / "cache";
    test::ScopedEnv homeVar("HOME", home.path().c_str());
    test::ScopedEnv cacheVar("XDG_CACHE_HOME", cache.c_str());
    fs::path work;
    {
        auto m = start();
        TFormMain& form = *m->FormMain;
        ASSERT_TRUE(m->workFolder->ok()) << m->workFolder->error();
        work = m->workFolder->path();
        EXPECT_EQ(work.parent_path(), cache / "Tavro3D");
        EXPECT_EQ(form.WorkFolder(), work.string());
        EXPECT_EQ(form.findChild<QMessageBox*>("WorkFolderMessage"), nullptr);
        if (!form.PanelCentro->isValid()) GTEST_SKIP() << "no GL context";

        // A stroke takes an undo level; undo brings the mesh back.
        Scene& s = *m->scene;
        Tvertices pressed = stroke(form);
        pressed.resize(size_t(s.live(0).vertices_num));  // the level holds the vertices in use
        EXPECT_NE(s.live(0).v, pressed);
        ASSERT_EQ(s.LevelCount, 4);
        EXPECT_TRUE(fs::exists(work / "0temp_3.dat"));
        EXPECT_TRUE(fs::exists(work / "0temp3.dat"));
        form.Undo1->trigger();
        EXPECT_EQ(s.LevelCount, 3);
        EXPECT_EQ(Tvertices(s.live(0).v.begin(), s.live(0).v.begin() + s.live(0).vertices_num), pressed);

        // Add writes its blank picture there and gets its texture from it.
        form.ButAdd->click();
        form.SpinEsfera->setValue(1);
        form.SpeedAdd->click();
        ASSERT_EQ(s.LastElement, 1);
        EXPECT_TRUE(fs::exists(work / "circ1.bmp"));
        EXPECT_GT(s.live(1).tex, 9u);
        EXPECT_EQ(listing(program.path()), before);
        m->FormMain->hide();
    }
    // The copy's folder goes when it ends.
    EXPECT_FALSE(fs::exists(work));
}

TEST_F(InstalledCopy, WorkFolderThatCannotBeMadeIsReportedOnce)
{
    const fs::path blocker = home.path() / "not-a-folder";
    std::ofstream(blocker) << "x";
    test::ScopedEnv homeVar("HOME", home.path().c_str());
    test::ScopedEnv cacheVar("XDG_CACHE_HOME", blocker.c_str());
    auto m = start();
    TFormMain& form = *m->FormMain;
    EXPECT_FALSE(m->workFolder->ok());
    auto* box = form.findChild<QMessageBox*>("WorkFolderMessage");
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->text().toStdString().find(blocker.string()), std::string::npos);
    box->accept();

    // Undo finds no folder to write into, writes nowhere else and says so.
    if (form.PanelCentro->isValid()) {
        MessageCatcher messages;
        stroke(form);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_NE(messages.texts[0].find(form.WorkFolder()), std::string::npos) << messages.texts[0];
    }
    EXPECT_EQ(m->scene->LevelCount, 3);
    EXPECT_EQ(listing(program.path()), before);
    EXPECT_FALSE(fs::exists(form.WorkFolder()));
    m->FormMain->hide();
}

// With the work folder gone or the disk full, a stroke still sculpts and
// ends, takes no level and leaves no level file, and says so in one message
// naming the folder and the reason; the next strokes of the same trouble
// stay quiet, and once it is solved a stroke takes its level again.
TEST_F(InstalledCopy, UndoLevelThatCannotBeWrittenIsReportedOnce)
{
    test::ScopedEnv homeVar("HOME", home.path().c_str());
    test::ScopedEnv cacheVar("XDG_CACHE_HOME", (home.path() / "cache").c_str());
    auto m = start();
    TFormMain& form = *m->FormMain;
    ASSERT_TRUE(m->workFolder->ok()) << m->workFolder->error();
    if (!form.PanelCentro->isValid()) GTEST_SKIP() << "no GL context";
    Scene& s = *m->scene;
    const fs::path work = m->workFolder->path();

    struct Case {
        const char* name;
        std::function<void()> breakIt, mendIt;
        int reason;
    };
    std::unique_ptr<test::FileSizeLimit> limit;
    const Case cases[] = {
        {"work folder removed", [&] { fs::remove_all(work); }, [&] { fs::create_directory(work); }, ENOENT},
        {"a full disk",
         [&] { limit = std::make_unique<test::FileSizeLimit>(64 * 1024); },  // a level takes megabytes
         [&] { limit.reset(); }, EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t levels = s.LevelCount;
        c.breakIt();
        {
            MessageCatcher messages;
            const Tvertices pressed = stroke(form);
            EXPECT_NE(s.live(0).v, pressed);  // the stroke sculpted
            ASSERT_EQ(messages.texts.size(), 1u);
            EXPECT_NE(messages.texts[0].find(work.string()), std::string::npos) << messages.texts[0];
            EXPECT_NE(messages.texts[0].find(std::strerror(c.reason)), std::string::npos)
                << messages.texts[0];
            EXPECT_EQ(s.MouseState, 0);
            EXPECT_EQ(s.PendingUndoVertex, -1);
            EXPECT_EQ(s.LevelCount, levels);
            EXPECT_FALSE(fs::exists(work / ("0temp_" + std::to_string(levels) + ".dat")));
            EXPECT_FALSE(fs::exists(work / ("0temp" + std::to_string(levels) + ".dat")));

            stroke(form);  // the same trouble: no second message
            EXPECT_EQ(messages.texts.size(), 1u);
            EXPECT_EQ(s.LevelCount, levels);
        }
        c.mendIt();
        MessageCatcher messages;
        const Tvertices pressed = stroke(form);
        EXPECT_TRUE(messages.texts.empty());
        EXPECT_EQ(s.LevelCount, levels + 1);
        form.Undo1->trigger();
        EXPECT_EQ(Tvertices(s.live(0).v.begin(), s.live(0).v.begin() + s.live(0).vertices_num),
                  Tvertices(pressed.begin(), pressed.begin() + s.live(0).vertices_num));
        EXPECT_EQ(s.LevelCount, levels);
    }
    m->FormMain->hide();
}

}  // namespace
}  // namespace tavro
