/*
 * Finds the browser window by caption, first among the frame's MDI windows and then among
 * top-level ones, and calls its operations by name. These take no arguments, so a saved path
 * travels through the shared SavedFilePath.
 */
#include "image/BrowserLink.h"

#include "common/Variables.h"
#include "image/MainWindowLink.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QWidget>

namespace morvane
{

namespace
{

bool isBrowser(const QWidget* w)
{
    return w && w->windowTitle().startsWith("Browse");
}

void call(const char* operation)
{
    QWidget* browser = findBrowser();
    if (!browser) return;
    // Matched by name so the browser needs nothing from the image windows but these slots.
    const QByteArray signature = QByteArray(operation) + "()";
    // An operation the browser does not declare is skipped quietly, where invokeMethod would log a
    // warning.
    if (browser->metaObject()->indexOfMethod(signature.constData()) < 0) return;
    QMetaObject::invokeMethod(browser, operation, Qt::DirectConnection);
}

} // namespace

QWidget* findBrowser()
{
    MainWindowLink* main = MainWindowLink::current();
    if (main)
        for (QMdiSubWindow* sw : main->mdiArea()->subWindowList())
            if (isBrowser(sw->widget())) return sw->widget();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (isBrowser(w) && dynamic_cast<MainWindowLink*>(w) != main) return w;
    return nullptr;
}

void browserSaveOne(const QString& savedPath)
{
    if (!findBrowser()) return;
    // Set before the call, because the direct connection runs saveOne before call returns.
    vars().SavedFilePath = savedPath;
    call("saveOne");
}

void browserAddOne()
{
    call("addOne");
}

void browserDeleteOne()
{
    call("deleteOne");
}

} // namespace morvane
