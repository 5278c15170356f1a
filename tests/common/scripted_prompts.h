#pragma once
// The prompts double: records every box and dialog, answers from a script, and fails the test
// when a question comes that the script does not answer.

#include "ui/common/prompts.h"

#include <gtest/gtest.h>

#include <QPrinter>

#include <deque>
#include <optional>
#include <vector>

struct AskedMessage {
    ui::MessageKind kind;
    QString text;
    ui::MessageButtons buttons;
    QStringList choices; // the buttons' own captions of a Choose box
};

class ScriptedPrompts : public ui::Prompts {
public:
    std::vector<AskedMessage> messages;
    std::deque<ui::Answer> answers;                  // for OK/Cancel boxes
    std::deque<std::optional<QString>> fileAnswers;  // for open and save dialogs
    std::deque<bool> printAnswers;
    std::deque<std::optional<QFont>> fontAnswers;
    std::vector<QFont> fontsAsked; // the fonts the font dialogs were preset with
    std::vector<ui::FileDialogSettings> fileDialogs;
    std::deque<std::optional<QStringList>> filesAnswers; // for multi-file open dialogs
    std::deque<std::optional<QString>> folderAnswers;    // for folder dialogs
    QStringList folderDialogDirs;                        // the folder each folder dialog started in
    std::deque<std::optional<QString>> textAnswers;      // for one-line questions
    QStringList asked;                                   // the labels of the one-line questions
    std::deque<std::optional<int>> choiceAnswers;        // for boxes with buttons of their own
    std::deque<std::optional<QString>> itemAnswers;      // for choices from a list
    std::vector<QStringList> offeredItems;               // the lists offered, in order
    std::deque<std::optional<int>> listAnswers;          // for the small lists to choose from
    std::vector<QStringList> offered;                    // the items of each such list
    // Runs while a box is "open", so a test can look at the windows behind it.
    std::function<void(const AskedMessage&)> onMessage;

    ui::Answer Message(QWidget*, ui::MessageKind kind, const QString& text, ui::MessageButtons buttons) override
    {
        messages.push_back({kind, text, buttons});
        if (onMessage)
            onMessage(messages.back());
        if (buttons == ui::MessageButtons::Ok)
            return ui::Answer::Ok; // nothing to choose
        if (answers.empty()) {
            ADD_FAILURE() << "unanswered question: " << text.toStdString();
            return ui::Answer::Cancel;
        }
        const ui::Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<QString> OpenFile(QWidget*, const ui::FileDialogSettings& s) override { return file(s); }
    std::optional<QString> SaveFile(QWidget*, const ui::FileDialogSettings& s) override { return file(s); }
    bool Print(QWidget*, QPrinter&) override
    {
        if (printAnswers.empty()) {
            ADD_FAILURE() << "unanswered print dialog";
            return false;
        }
        const bool a = printAnswers.front();
        printAnswers.pop_front();
        return a;
    }
    std::optional<QFont> Font(QWidget*, const QFont& initial) override
    {
        fontsAsked.push_back(initial);
        if (fontAnswers.empty()) {
            ADD_FAILURE() << "unanswered font dialog";
            return std::nullopt;
        }
        auto a = fontAnswers.front();
        fontAnswers.pop_front();
        return a;
    }

    std::optional<QStringList> OpenFiles(QWidget*, const ui::FileDialogSettings& s) override
    {
        fileDialogs.push_back(s);
        return next(filesAnswers, "unanswered multi-file dialog");
    }
    std::optional<QString> ChooseFolder(QWidget*, const QString&, const QString& initialDir) override
    {
        folderDialogDirs << initialDir;
        return next(folderAnswers, "unanswered folder dialog");
    }
    std::optional<QString> AskText(QWidget*, const QString&, const QString& label) override
    {
        asked << label;
        return next(textAnswers, "unanswered question: " + label.toStdString());
    }

    std::optional<int> Choose(QWidget*, ui::MessageKind kind, const QString& text, const QStringList& buttons) override
    {
        messages.push_back({kind, text, ui::MessageButtons::OkCancel, buttons});
        if (onMessage)
            onMessage(messages.back());
        return next(choiceAnswers, "unanswered question: " + text.toStdString());
    }
    std::optional<QString> ChooseItem(QWidget*, const QString&, const QString& label, const QStringList& items) override
    {
        asked << label;
        offeredItems.push_back(items);
        return next(itemAnswers, "unanswered choice: " + label.toStdString());
    }
    std::optional<int> ChooseFromList(QWidget*, const QString&, const QStringList& items) override
    {
        offered.push_back(items);
        return next(listAnswers, "unanswered choice among: " + items.join(QStringLiteral(", ")).toStdString());
    }

    // The texts of every message so far, in order.
    QStringList texts() const
    {
        QStringList out;
        for (const AskedMessage& m : messages)
            out << m.text;
        return out;
    }

private:
    template <typename T>
    static T next(std::deque<T>& queue, const std::string& what)
    {
        if (queue.empty()) {
            ADD_FAILURE() << what;
            return T{};
        }
        T a = queue.front();
        queue.pop_front();
        return a;
    }
    std::optional<QString> file(const ui::FileDialogSettings& s)
    {
        fileDialogs.push_back(s);
        if (fileAnswers.empty()) {
            ADD_FAILURE() << "unanswered file dialog";
            return std::nullopt;
        }
        auto a = fileAnswers.front();
        fileAnswers.pop_front();
        return a;
    }
};
