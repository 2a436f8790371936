#pragma once
// A fresh Morvane for each test: a temporary base folder, scripted prompts, zeroed shared state
// and a new main window.

#include "app/Form1.h"
#include "app/Toolbars.h"
#include "common/ScriptedPrompts.h"
#include "common/Variables.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <memory>

namespace morvane::test
{

// A white picture of the given size in a new image window of `main`, shown and active.
inline frmImage* addWhiteImage(Form1* main, int width, int height, const QString& caption)
{
    auto* image = new frmImage();
    image->picImage->surface().resize(width, height);
    image->picImage->surface().Cls();
    image->picImage->surface().commit();
    image->setCaption(caption);
    QMdiSubWindow* sw = main->addImageWindow(image);
    sw->showNormal();
    main->mdiArea()->setActiveSubWindow(sw);
    return image;
}

class AppFixture
{
public:
    explicit AppFixture(bool show = true)
    {
        qputenv("MORVANE_HOME", home.path().toLocal8Bit());
        // Settings (the recent files) stay in the test's own folder, never the user's.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           home.filePath("settings"));
        // The one-in-a-hundred home page must never open a browser from a test.
        qputenv("MORVANE_HOME_PAGE", "");
        resetVariables();
        QGuiApplication::clipboard()->clear();
        main = std::make_unique<Form1>();
        if (show) {
            main->start();
            QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        }
    }
    ~AppFixture()
    {
        // Nothing may ask questions while the test tears down.
        for (frmImage* w : main->imageWindows())
            w->setDirtyFlag(false);
        main.reset();
        frmImage::closeShared();
    }

    // A shown image window holding a white picture of the given size.
    frmImage* newImage(int width, int height, const QString& caption = "Image 1")
    {
        frmImage* image = addWhiteImage(main.get(), width, height, caption);
        QCoreApplication::processEvents();
        return image;
    }

    QAction* command(const QString& key) { return buttonByKey(main->tbHorz, key); }
    QAction* tool(const QString& key) { return buttonByKey(main->tbVert, key); }

    QTemporaryDir home;
    ScriptedPrompts prompts;
    std::unique_ptr<Form1> main;
};

} // namespace morvane::test
