/*
 * Replays a test's script against the calls the code under test makes. message() records each
 * question in asked_, pops the next expected one and checks title, text, icon and buttons against
 * it. The file and folder dialogs pop their queued answers in the order they were pushed. Anything
 * asked with nothing queued adds a non-fatal failure and answers as if dismissed, so the test runs
 * on and reports every stray question.
 */
#include "ScriptedPrompter.h"

#include <gtest/gtest.h>

namespace tk::test {

void ScriptedPrompter::expect(QString title, QString text, Icon icon, Buttons buttons, Answer answer)
{
    expected_.push_back({std::move(title), std::move(text), icon, buttons, answer});
}

Prompter::Answer ScriptedPrompter::message(const QString& title, const QString& text, Icon icon, Buttons buttons)
{
    asked_.push_back({title, text, icon, buttons});
    if (expected_.empty()) {
        ADD_FAILURE() << "unexpected message: [" << title.toStdString() << "] " << text.toStdString();
        // With the script used up, the answer depends only on the buttons: No for Yes/No, Ok for
        // Buttons::Ok and Cancel for any other set, so the code under test takes its refusing
        // path.
        return buttons == Buttons::YesNo ? Answer::No : (buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel);
    }
    // Copied before pop_front, which destroys the front element. The checks below are non-fatal,
    // so a mismatch still returns the scripted answer and leaves the rest of the script in step.
    const Expected e = expected_.front();
    expected_.pop_front();
    EXPECT_EQ(e.title.toStdString(), title.toStdString());
    if (e.prefixOnly)
        EXPECT_TRUE(text.startsWith(e.text)) << text.toStdString();
    else
        EXPECT_EQ(e.text.toStdString(), text.toStdString());
    // Compared as int so that a mismatch prints both values as numbers.
    EXPECT_EQ(int(e.icon), int(icon)) << text.toStdString();
    EXPECT_EQ(int(e.buttons), int(buttons)) << text.toStdString();
    return e.answer;
}

QString ScriptedPrompter::openFile(const QString&, const QString&)
{
    if (files_.empty()) {
        ADD_FAILURE() << "unexpected open-file dialog";
        return {};
    }
    QString f = files_.front();
    files_.pop_front();
    return f;
}

QString ScriptedPrompter::saveFile(const QString&, const QString&, const QString&)
{
    // Shares the files_ queue with openFile, so answers for both dialogs must be queued in the
    // order the code asks them. An unexpected save dialog is reported as an unexpected open-file
    // dialog.
    return openFile({}, {});
}

QStringList ScriptedPrompter::openFiles(const QString&, const QString&)
{
    if (fileLists_.empty()) {
        ADD_FAILURE() << "unexpected open-files dialog";
        return {};
    }
    QStringList f = fileLists_.front();
    fileLists_.pop_front();
    return f;
}

QString ScriptedPrompter::chooseFolder(const QString&, const QString&)
{
    if (folders_.empty()) {
        ADD_FAILURE() << "unexpected folder dialog";
        return {};
    }
    QString f = folders_.front();
    folders_.pop_front();
    return f;
}

} // namespace tk::test
