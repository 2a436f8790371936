#pragma once
// Process-wide state shared by the main window, the image windows and the tools. Everything starts
// zeroed; resetVariables() gives a test the state of a fresh start.

#include "tools/ToolStateRecord.h"

#include <QString>
#include <QVariant>

namespace morvane
{

struct Variables {
    bool OptionsDone = false;
    bool OptionsCancelled = false;
    qint16 ImageCount = 0;
    QVariant FileSizeValue; // number, or the text "Not Saved"
    QString FileSizeUnit;
    QVariant AspectRatio; // float: canvas width / height during an image resize
    bool OpenFromCommandLine = false;
    QString DeletedFilePath;
    QString SavedFilePath;
    QVariant HorzButtonKey; // 1-based toolbar positions of "pastenew", "undo", "redo"
    QVariant UndoButtonKey;
    QVariant RedoButtonKey;
    QString JumpOlder;
    QString JumpNewer;
    qint32 ColorUnderPointer = 0;
    QVariant MaxClientWidth; // twips, float
    QVariant MaxClientHeight;
    QString LastOpenFolder;
    QString LastSaveFolder;
    QString BrowseFolder; // the browser's last folder and volume, for its next opening
    QString BrowseDrive;
    ToolStateRecord ToolState;
};

Variables& vars();
// The record of the active tool and the stroke flags (vars().ToolState). The tools and the pointer
// engine ask their ToolEnvironment for it instead.
ToolStateRecord& toolState();
void resetVariables();

} // namespace morvane
