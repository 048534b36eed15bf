// The about box: its two shapes, the add-on group, the memory figures and the clickable links.
#include "ExportTestSupport.h"

#include "common/AddOns.h"
#include "common/MemoryStatus.h"
#include "common/TAboutBox.h"

#include <QApplication>
#include <QGroupBox>
#include <QLocale>
#include <QPixmap>
#include <QTest>

using namespace tk;

namespace {


// Returns $TK_BIN_DIR when it is set and not empty, else TK_BIN_DIR_DEFAULT; vormadd is loaded
// from there.
QString binDir()
{
    const QString dir = qEnvironmentVariable("TK_BIN_DIR");
    return dir.isEmpty() ? QStringLiteral(TK_BIN_DIR_DEFAULT) : dir;
}

} // namespace

TEST(AboutBox, MemoryLinesGroupWholeKilobytesAndSayZeroBelowHalfAKilobyte)
{
    const QString nbsp(QChar(0x00A0)); // the Russian locale's digit grouping
    // 1073741824 bytes / 1024 = 1048576 KB, grouped by threes with the no-break space.
    EXPECT_EQ("Всего физической памяти: 1" + nbsp + "048" + nbsp + "576 KB", totalMemoryLine(1073741824ULL));
    // 511 bytes is just under half a kilobyte and gives 0. 512 bytes is exactly half and rounds up
    // to 1.
    EXPECT_EQ("Доступно физической памяти: 0 KB", availableMemoryLine(511));
    EXPECT_EQ("Доступно физической памяти: 1 KB", availableMemoryLine(512)) << "halves round up";
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ("Всего физической памяти: 1,048,576 KB", totalMemoryLine(1073741824ULL));
    // Puts the Russian locale back, because the grouping checks in this suite expect it.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

TEST(AboutBox, TheAddOnGroupShowsItsTextAndPictureOrLeavesNoSpace)
{
    const auto vormadd = addons::Vormadd::load(binDir());
    // addOnGroupFrom takes the about text and the 64×64 badge from the loaded vormadd.
    TAboutBox withAddOn(TAboutBox::Program::Manager, TAboutBox::addOnGroupFrom(*vormadd));
    EXPECT_EQ(QSize(350, 400), withAddOn.size());
    EXPECT_FALSE(withAddOn.GroupAddOn->isHidden());
    EXPECT_EQ(vormadd->aboutString(), withAddOn.LabelAddOn->text());
    EXPECT_EQ(QSize(64, 64), withAddOn.ImageAddOn->pixmap().size());
    EXPECT_EQ("TK4718EH-менеджер", withAddOn.ProductName->text());
    EXPECT_EQ("Версия 3.13", withAddOn.Version->text());
    EXPECT_FALSE(withAddOn.Image1->pixmap().isNull()) << "the picture resource";

    TAboutBox emptyText(TAboutBox::Program::Manager, TAboutBox::AddOnGroup{});
    // With an empty AddOnGroup the group is hidden and the box is 113 pixels shorter.
    EXPECT_EQ(QSize(350, 400 - 113), emptyText.size());
    EXPECT_TRUE(emptyText.GroupAddOn->isHidden());
    // Every visible direct child must end inside the shorter box; the child's name is printed for
    // any that would be cut.
    for (QWidget* w : emptyText.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->isVisibleTo(&emptyText)) {
            EXPECT_LE(w->geometry().bottom(), 400 - 113) << w->objectName().toStdString() << " is cut off";
        }
    }

    TAboutBox processing(TAboutBox::Program::Processing);
    EXPECT_EQ(QSize(350, 295), processing.size());
    // The processing program's box has no add-on group at all and is 295 pixels high.
    EXPECT_EQ(nullptr, processing.findChild<QGroupBox*>("GroupAddOn"));
    EXPECT_EQ("Обработка данных", processing.ProductName->text());
    EXPECT_EQ("Версия 1.8", processing.Version->text());
}

TEST(AboutBox, ShowingItPutsTheMemoryFigures)
{
    TAboutBox box(TAboutBox::Program::Processing);
    // Replaces the machine's memory figures with fixed ones, which showing the box puts into the
    // labels. 100 bytes is under half a kilobyte, so it reads 0 KB.
    box.setMemorySource([] { return MemoryStatus{1073741824ULL, 100}; });
    box.show();
    EXPECT_EQ(totalMemoryLine(1073741824ULL), box.LabelMemTotal->text());
    EXPECT_EQ("Доступно физической памяти: 0 KB", box.LabelMemAvailable->text());
    box.hide();

    TAboutBox real(TAboutBox::Program::Processing);
    // Without setMemorySource the box uses the real source, so only the label's prefix and a
    // non-zero total can be checked.
    real.show();
    EXPECT_TRUE(real.LabelMemTotal->text().startsWith("Всего физической памяти: ")) << "this machine's figures";
    EXPECT_NE("Всего физической памяти: 0 KB", real.LabelMemTotal->text());
}

TEST(AboutBox, TheWebAndMailLabelsOpenWithTheDesktop)
{
    // While this object exists, openings are recorded instead of launched.
    test::ExportPlace opener; // records what would be opened
    TAboutBox box(TAboutBox::Program::Processing);
    box.show();
    QTest::mouseClick(box.Label3, Qt::LeftButton);
    ASSERT_EQ(1, opener.opened(1).size()); // the command runs detached; one at a time keeps the order
    QTest::mouseClick(box.Label6, Qt::LeftButton);
    // The web label's text is opened as it stands, and the mail label's text gets "mailto:" in
    // front.
    EXPECT_EQ(QStringList({box.Label3->text(), "mailto:" + box.Label6->text()}), opener.opened(2));
    EXPECT_EQ(Qt::PointingHandCursor, box.Label3->cursor().shape());
}

TEST(AboutBox, ShowsTheProgramsIconWhateverTheApplicationSet)
{
    EXPECT_GE(TAboutBox::applicationIcon().availableSizes().size(), 5) << "from 16 to 256 pixels";
    TAboutBox box(TAboutBox::Program::Processing);
    // The label must hold a 32×32 picture taken from applicationIcon(), not an empty one.
    const QPixmap icon = box.ProgramIcon->pixmap();
    ASSERT_FALSE(icon.isNull()) << "an empty grey square";
    EXPECT_EQ(QSize(32, 32), icon.size());
}
