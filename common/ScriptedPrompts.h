#pragma once
// A prompt service for tests and scripted runs: records every message and dialog request and
// answers from queues the caller filled. Unqueued messages get defaultAnswer; unqueued dialogs
// are cancelled.

#include "common/PromptService.h"

#include <QList>
#include <QQueue>

namespace morvane
{

struct RecordedMessage {
    QString text;
    MsgButtons buttons;
    MsgIcon icon;
    QString details; // what the box shows behind its details button; empty when none
    std::optional<MsgAnswer> defaultButton; // empty: the box's usual first button
};

class ScriptedPrompts final : public PromptService
{
public:
    ScriptedPrompts() { install(this); }
    ~ScriptedPrompts() override { install(nullptr); }
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

    QList<RecordedMessage> messages;
    QList<FileDialogRequest> fileRequests;
    int colorRequests = 0;
    int fontRequests = 0;

    QQueue<MsgAnswer> answers;
    MsgAnswer defaultAnswer = MsgAnswer::Ok;
    QQueue<FileDialogResult> fileAnswers;
    QQueue<std::optional<QColor>> colorAnswers;
    QQueue<std::optional<QFont>> fontAnswers;

    QStringList texts() const
    {
        QStringList out;
        for (const auto& m : messages)
            out << m.text;
        return out;
    }

    MsgAnswer message(const MessageRequest& r) override
    {
        messages.append({r.text, r.buttons, r.icon, r.details, r.defaultButton});
        return answers.isEmpty() ? defaultAnswer : answers.dequeue();
    }
    FileDialogResult openFile(const FileDialogRequest& r) override { return file(r); }
    FileDialogResult saveFile(const FileDialogRequest& r) override { return file(r); }
    std::optional<QColor> chooseColor(const QColor&) override
    {
        ++colorRequests;
        return colorAnswers.isEmpty() ? std::nullopt : colorAnswers.dequeue();
    }
    std::optional<QFont> chooseFont(const QFont&) override
    {
        ++fontRequests;
        return fontAnswers.isEmpty() ? std::nullopt : fontAnswers.dequeue();
    }

private:
    FileDialogResult file(const FileDialogRequest& r)
    {
        fileRequests.append(r);
        return fileAnswers.isEmpty() ? FileDialogResult{} : fileAnswers.dequeue();
    }
};

} // namespace morvane
