#pragma once
// How the image windows tell the thumbnail browser about files they wrote or deleted. The browser
// is found among the frame's windows by its caption, which begins with "Browse"; when it is not
// open nothing happens.

#include <QString>

class QWidget;

namespace morvane
{

// The first window whose caption begins with "Browse"; nullptr when the browser is not open.
QWidget* findBrowser();

// Each calls the browser operation of the same name (a slot or invokable method of the browser
// window) when the browser is open and has it.
void browserSaveOne(const QString& savedPath); // sets SavedFilePath first
void browserAddOne();
void browserDeleteOne(); // the browser refreshes its file list before it looks for the file

} // namespace morvane
