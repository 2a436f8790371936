#pragma once
// Start-up routines: the pictures folder in the base folder (base/Folders.h), centring a window,
// the home-page chance and the optional skin.

#include "base/Folders.h"

#include <QString>
#include <functional>

class QWidget;

namespace morvane
{

// baseFolder() joined with "KelbrinPics".
QString picturesFolder();
// Creates the pictures folder when nothing of that name exists. A file of that name, or a base
// folder where it cannot be made, is left alone without a message.
void ensurePicturesFolder();
// Under MORVANE_HOME the settings files of the user's scope, those Qt's own file and colour
// dialogs keep included, go to that folder's "config" instead of the user's. Takes effect for
// settings opened afterwards.
void keepSettingsInBaseFolder();

// Places a window in the middle of its screen.
void CenterForm(QWidget* window);

// Seams so tests can fix the draw and see the address opened without a browser appearing.
struct HomePageSeams {
    std::function<double()> random;                   // a number in [0, 1)
    std::function<void(const QString& address)> open; // opens the address
};
HomePageSeams& homePageSeams();
// The home page address; a setting (MORVANE_HOME_PAGE overrides the built-in default, and an
// empty value switches the home page off).
QString homePageAddress();
// On about one start in a hundred opens the home page. Returns the drawn number n in 1..100.
int OpenHomePage();

// The skin file (base folder "x/o.cjs") is a Qt style sheet; without it the plain look stays.
QString skinFilePath();
// Returns true when a skin was applied to the application.
bool ApplySkin(QWidget* mainWindow);

} // namespace morvane
