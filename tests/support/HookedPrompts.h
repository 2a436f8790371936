#pragma once
// Answers like ScriptedPrompts and runs a step of the test's own before each message, as a user
// acting while a message box is up would, and notes whether the wait cursor was still showing.

#include "common/ScriptedPrompts.h"

#include <QApplication>
#include <QCoreApplication>
#include <functional>

namespace morvane::test
{

class HookedPrompts final : public PromptService
{
public:
    explicit HookedPrompts(ScriptedPrompts& inner) : inner_(inner) { install(this); }
    ~HookedPrompts() override { install(&inner_); }

    std::function<void()> beforeMessage;
    bool waitCursorDuringMessage = false;

    MsgAnswer message(const MessageRequest& r) override
    {
        waitCursorDuringMessage = QApplication::overrideCursor() != nullptr;
        if (beforeMessage) beforeMessage();
        return inner_.message(r);
    }
    FileDialogResult openFile(const FileDialogRequest& r) override { return inner_.openFile(r); }
    FileDialogResult saveFile(const FileDialogRequest& r) override { return inner_.saveFile(r); }
    std::optional<QColor> chooseColor(const QColor& c) override { return inner_.chooseColor(c); }
    std::optional<QFont> chooseFont(const QFont& f) override { return inner_.chooseFont(f); }

private:
    ScriptedPrompts& inner_;
};

// Lets windows closed under a message box go, as the box's own event loop would.
inline void letClosedWindowsGo()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace morvane::test
