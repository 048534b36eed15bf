/*
 * Puts each Prompter question on screen as a modal Qt widget parented to parent_. message maps the
 * Icon and Buttons enums onto a QMessageBox, then maps the button pressed back to an Answer. Every
 * file and folder dialog saves the working directory before it opens and restores it after,
 * whatever the user picked or browsed to, which keeps the promise Prompter makes for openFile.
 */
#include "common/PrompterDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace tk {

Prompter::Answer PrompterDialog::message(const QString& title, const QString& text, Icon icon, Buttons buttons)
{
    QMessageBox box(parent_);
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    switch (buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // Any other result from exec counts as the refusing answer: No for a yes/no box, Cancel for
    // the others, even a box that shows only Ok.
    default: return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
}

QString PrompterDialog::openFile(const QString& title, const QString& filter)
{
    const QString cwd = QDir::currentPath();
    QString name = QFileDialog::getOpenFileName(parent_, title, cwd, filter);
    QDir::setCurrent(cwd);
    return name;
}

QStringList PrompterDialog::openFiles(const QString& title, const QString& filter)
{
    const QString cwd = QDir::currentPath();
    QStringList names = QFileDialog::getOpenFileNames(parent_, title, cwd, filter);
    QDir::setCurrent(cwd);
    return names;
}

QString PrompterDialog::saveFile(const QString& title, const QString& filter, const QString& suggested)
{
    const QString cwd = QDir::currentPath();
    // Unlike the open dialogs, this one starts at the suggested name and not at the working
    // directory.
    QString name = QFileDialog::getSaveFileName(parent_, title, suggested, filter);
    QDir::setCurrent(cwd);
    return name;
}

QString PrompterDialog::chooseFolder(const QString& title, const QString& start)
{
    const QString cwd = QDir::currentPath();
    // The dialog starts at the caller's folder, yet the working directory is still restored
    // afterwards.
    QString folder = QFileDialog::getExistingDirectory(parent_, title, start);
    QDir::setCurrent(cwd);
    return folder;
}

} // namespace tk
