// Qt's own texts (standard buttons, file dialogs) in the users' language.
#include "common/UsersLocale.h"

#include <QApplication>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

// Loads Qt's own Russian catalogues, then checks strings that come from Qt itself (a message-box
// button and file-dialog labels), not from this program.
TEST(QtTexts, StandardButtonsAndTheFileDialogSpeakRussian)
{
    ASSERT_TRUE(tk::loadQtTranslations(*qApp, QLocale(QLocale::Russian, QLocale::Russia)))
        << "Qt's Russian translations are missing (qt6-translations-l10n, scripts/setup)";
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(QStringLiteral("Отмена"), box.button(QMessageBox::Cancel)->text());

    QFileDialog dialog;
    // The widget dialog is forced so the labels checked below are the texts of Qt's own dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_EQ(QStringLiteral("&Имя файла:"), dialog.labelText(QFileDialog::FileName));
    EXPECT_EQ(QStringLiteral("Перейти к:"), dialog.labelText(QFileDialog::LookIn));
}
