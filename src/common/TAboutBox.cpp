/*
 * Builds the modal about dialog with every widget at a fixed position, so its size is set once at
 * the end of the constructor. The manager variant adds a group for the add-on's text and picture,
 * and the dialog is shorter when that text is empty. The memory figures come from the memory_
 * function and are read again each time the box is shown and each time it becomes active. The web
 * and e-mail labels look like links but emit nothing of their own: the dialog filters their mouse
 * releases and opens their text with the desktop.
 */
#include "common/TAboutBox.h"

#include "common/DesktopOpen.h"
#include "common/MemoryStatus.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

// Both applicationIcon and the constructor call this before they read a resource path, so each
// works whichever runs first.
static void initAboutResources()
{
    // The resources live in a static library.
    Q_INIT_RESOURCE(about);
    Q_INIT_RESOURCE(appicon);
}

namespace tk {
namespace {

// Our own contact data (addresses under the reserved example.org domain, telephone numbers out of
// any real numbering range), shown the way the office expects to find the maker's.
const QString kWebPage = QStringLiteral("https://tk4718eh.example.org");
const QString kEmail = QStringLiteral("support@tk4718eh.example.org");
const QString kPhones = QStringLiteral("+7 (000) 000-00-01\n+7 (000) 000-00-02");
const QString kNotice = QStringLiteral("© Группа разработки ТК4718ЕН, 2005–2024");

// Heights of the two variants; a manager box without add-on text shrinks to 400 - 113 = 287.
constexpr int kWidth = 350;
constexpr int kManagerHeight = 400;
constexpr int kProcessingHeight = 295;
constexpr int kAddOnGroupHeight = 113;

// The parent takes ownership of the label, so nothing here deletes it; unnamed captions keep an
// empty object name.
QLabel* label(QWidget* parent, const QString& text, const QRect& geometry, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}

// Only the look of a link: a click is handled by the dialog's event filter.
QLabel* link(QWidget* parent, const QString& text, const QRect& geometry, const char* name)
{
    QLabel* l = label(parent, text, geometry, name);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    l->setPalette(p);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

} // namespace

// When the text is empty the badge stays default-constructed and the add-on is never asked for it.
TAboutBox::AddOnGroup TAboutBox::addOnGroupFrom(const addons::Vormadd& vormadd)
{
    AddOnGroup group;
    group.text = vormadd.aboutString();
    if (!group.text.isEmpty())
        group.badge = vormadd.aboutBadge();
    return group;
}

// Seven sizes from 16 to 256 let QIcon pick the closest file for each request, e.g. the 32-pixel
// file for the icon frame.
QIcon TAboutBox::applicationIcon()
{
    initAboutResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/appicon/%1.png").arg(size), QSize(size, size));
    return icon;
}

// memory_ starts as physicalMemory; setMemorySource can replace it before the box is shown.
TAboutBox::TAboutBox(Program program, const std::optional<AddOnGroup>& addOn, QWidget* parent)
    : QDialog(parent), memory_(&physicalMemory)
{
    initAboutResources();
    const bool manager = program == Program::Manager;
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    setModal(true);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setGeometry(8, 8, 334, 108);

    auto* iconFrame = new QFrame(panel);
    iconFrame->setFrameShape(QFrame::Panel);
    iconFrame->setFrameShadow(QFrame::Sunken);
    iconFrame->setGeometry(8, 8, 40, 40);
    // A 32 x 32 picture with a 4-pixel margin on each side of the 40 x 40 sunken frame.
    ProgramIcon = label(iconFrame, QString(), QRect(4, 4, 32, 32), "ProgramIcon");
    // The application's icon; a program that set none still shows its own.
    const QIcon icon = QApplication::windowIcon().isNull() ? applicationIcon() : QApplication::windowIcon();
    ProgramIcon->setPixmap(icon.pixmap(32, 32));

    // Name, purpose and version share x = 52 and width 274, to the right of the icon frame (8 + 40
    // + 4).
    ProductName = label(panel, manager ? QStringLiteral("TK4718EH-менеджер") : QStringLiteral("Обработка данных"),
                        QRect(52, 6, 274, 28), "ProductName");
    QFont nameFont(QStringLiteral("Arial"));
    nameFont.setPixelSize(19);
    nameFont.setBold(true);
    ProductName->setFont(nameFont);
    ProductName->setAlignment(Qt::AlignCenter);

    QLabel* purpose = label(panel, QStringLiteral("Обслуживание мобильного ридера"), QRect(52, 36, 274, 18), "Purpose");
    QFont bold = purpose->font();
    bold.setBold(true);
    purpose->setFont(bold);
    purpose->setAlignment(Qt::AlignCenter);

    Version = label(panel, manager ? QStringLiteral("Версия 3.13") : QStringLiteral("Версия 1.8"), QRect(52, 56, 274, 18),
                    "Version");
    Version->setAlignment(Qt::AlignCenter);
    // Spans the panel's whole inner width: 334 - 2 x 8 = 318.
    QLabel* notice = label(panel, kNotice, QRect(8, 82, 318, 18), "Copyright");
    notice->setAlignment(Qt::AlignCenter);

    auto* contacts = new QGroupBox(QStringLiteral("Наши координаты"), this);
    contacts->setObjectName(QStringLiteral("GroupBox1"));
    contacts->setGeometry(8, 122, 215, 124);
    label(contacts, QStringLiteral("Web-страница:"), QRect(8, 20, 200, 16));
    Label3 = link(contacts, kWebPage, QRect(8, 36, 200, 16), "Label3");
    label(contacts, QStringLiteral("E-mail:"), QRect(8, 56, 44, 16));
    Label6 = link(contacts, kEmail, QRect(8, 72, 200, 16), "Label6");
    label(contacts, QStringLiteral("Телефоны:"), QRect(8, 92, 74, 16));
    label(contacts, kPhones, QRect(84, 90, 128, 32), "LabelPhones")->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // QLabel emits no click signal, so the dialog watches these two labels in eventFilter.
    Label3->installEventFilter(this);
    Label6->installEventFilter(this);

    // Placed 8 pixels right of the contacts group (8 + 215 = 223) and ending at 342, 8 pixels
    // inside the 350 width.
    Image1 = label(this, QString(), QRect(231, 130, 111, 108), "Image1");
    Image1->setPixmap(QPixmap(QStringLiteral(":/about/about.jpg")));
    Image1->setScaledContents(true); // stretched to the frame whatever the picture's size

    // Two small labels: the longest figure must fit beside the button in any usual font.
    LabelMemTotal = label(this, QString(), QRect(8, 250, 262, 15), "LabelMemTotal");
    LabelMemAvailable = label(this, QString(), QRect(8, 265, 262, 15), "LabelMemAvailable");
    // One small font copied to both labels; each is 262 wide, ending at 270, 4 pixels before the
    // OK button.
    QFont small = LabelMemTotal->font();
    small.setPixelSize(11);
    LabelMemTotal->setFont(small);
    LabelMemAvailable->setFont(small);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(274, 250, 68, 28);
    // As the default button, Enter accepts the dialog.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    int height = manager ? kManagerHeight : kProcessingHeight;
    if (manager) {
        GroupAddOn = new QGroupBox(this);
        GroupAddOn->setObjectName(QStringLiteral("GroupAddOn"));
        // The group sits 5 pixels above the bottom: y = 400 - 113 - 5 = 282, so it ends at 395.
        GroupAddOn->setGeometry(6, kManagerHeight - kAddOnGroupHeight - 5, 337, kAddOnGroupHeight);
        ImageAddOn = label(GroupAddOn, QString(), QRect(6, 8, 100, 100), "ImageAddOn");
        ImageAddOn->setAlignment(Qt::AlignCenter);
        LabelAddOn = label(GroupAddOn, QString(), QRect(112, 8, 219, 100), "LabelAddOn");
        LabelAddOn->setWordWrap(true);
        LabelAddOn->setAlignment(Qt::AlignCenter);
        QFont addOnFont = LabelAddOn->font();
        addOnFont.setPixelSize(16);
        LabelAddOn->setFont(addOnFont);
        QPalette p = LabelAddOn->palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 128)); // navy
        LabelAddOn->setPalette(p);

        // A manager given no add-on group is treated like one with an empty text.
        const QString text = addOn ? addOn->text : QString();
        LabelAddOn->setText(text);
        if (text.isEmpty()) {
            GroupAddOn->hide();
            height -= kAddOnGroupHeight;
        } else if (!addOn->badge.isNull()) {
            const addons::Badge& b = addOn->badge;
            // The badge's pixels are read as 32-bit ARGB values, four bytes per pixel with no row
            // padding.
            QImage image(reinterpret_cast<const uchar*>(b.pixels.data()), b.width, b.height, b.width * 4,
                         QImage::Format_ARGB32);
            QPixmap picture = QPixmap::fromImage(image.copy()); // the image borrows the badge's pixels
            // Only larger pictures are shrunk, keeping their proportions (200 x 50 becomes 100 x
            // 25); smaller ones stay as they are and are centred.
            if (picture.width() > 100 || picture.height() > 100)
                picture = picture.scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            ImageAddOn->setPixmap(picture);
        }
    }
    // A fixed size, since no layout would move the absolutely placed children.
    setFixedSize(kWidth, height);
}

// An empty function leaves both memory labels blank in FormActivate.
void TAboutBox::setMemorySource(std::function<std::optional<MemoryStatus>()> source)
{
    memory_ = std::move(source);
}

void TAboutBox::FormActivate()
{
    // With no status both labels are cleared, so old figures are never left on show.
    const std::optional<MemoryStatus> status = memory_ ? memory_() : std::nullopt;
    LabelMemTotal->setText(status ? totalMemoryLine(status->totalBytes) : QString());
    LabelMemAvailable->setText(status ? availableMemoryLine(status->availableBytes) : QString());
}

void TAboutBox::Label3Click()
{
    // The label's text is opened as it stands, so it must be a complete address.
    openWithDesktop(Label3->text());
}

void TAboutBox::Label6Click()
{
    openWithDesktop(QStringLiteral("mailto:") + Label6->text());
}

// The base class runs first and the figures are refreshed last; window() centres the box on the
// parent's top-level window even when the parent is a child widget.
void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (parentWidget()) // centred on the main window
        move(parentWidget()->window()->frameGeometry().center() - rect().center());
    FormActivate();
}

void TAboutBox::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Each time the box becomes active again the figures are read anew.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release counts; the event still goes on to the base class.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Label3)
            Label3Click();
        else if (watched == Label6)
            Label6Click();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tk
