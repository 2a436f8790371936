#pragma once
// One entry point for every message box and common dialog of Morvane. The application shows Qt's
// real, non-native dialogs; tests install a ScriptedPrompts that records texts and gives answers.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

namespace morvane
{

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { None, Information, Warning, Critical, Question };
enum class MsgAnswer { Ok, Cancel, Yes, No };

// One message box: its text, the longer explanation behind its details button (empty for none),
// its buttons, icon and title (empty for the application's), and the answer Enter gives (empty
// for the box's usual first button).
struct MessageRequest {
    QString text;
    QString details;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
    QString title;
    std::optional<MsgAnswer> defaultButton;
};

struct FileDialogRequest {
    QString title;
    QStringList filters; // Qt filters, e.g. "JPEG (*.jpg)"
    int filterIndex = 1; // 1-based, as the dialogs count
    QString initialDir;
    QString fileName; // preset name
    bool overwritePrompt = true;
};

struct FileDialogResult {
    bool accepted = false;
    QString fileName;
    int filterIndex = 1;
};

class PromptService
{
public:
    virtual ~PromptService() = default;

    virtual MsgAnswer message(const MessageRequest& request) = 0;
    virtual FileDialogResult openFile(const FileDialogRequest& request) = 0;
    virtual FileDialogResult saveFile(const FileDialogRequest& request) = 0;
    // Empty when the user cancels.
    virtual std::optional<QColor> chooseColor(const QColor& initial) = 0;
    virtual std::optional<QFont> chooseFont(const QFont& initial) = 0;

    // The service in use; the Qt dialogs unless a test installed another.
    static PromptService& current();
    // Installs a service (not owned); nullptr goes back to the Qt dialogs.
    static void install(PromptService* service);
};

// The program's message box: OK button and the application's own title unless told otherwise.
MsgAnswer MsgBox(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                 MsgIcon icon = MsgIcon::None, const QString& title = QString(),
                 std::optional<MsgAnswer> defaultButton = std::nullopt);
// A message box whose text stays short; details, when not empty, tell the user why.
MsgAnswer MsgBoxDetails(const QString& text, const QString& details,
                        MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None);

// The Qt dialogs, as users see them.
class QtPromptService final : public PromptService
{
public:
    MsgAnswer message(const MessageRequest& request) override;
    FileDialogResult openFile(const FileDialogRequest& request) override;
    FileDialogResult saveFile(const FileDialogRequest& request) override;
    std::optional<QColor> chooseColor(const QColor& initial) override;
    std::optional<QFont> chooseFont(const QFont& initial) override;
};

} // namespace morvane
