/*
 * Lays out the point form in three blocks (account, street and house; the meter group; subscriber
 * and route) and exposes the controls as public members. setPoint and clearPoint fill the fields,
 * point and complete read them back. Every field but the account re-emits edited, so the dialog
 * can recheck complete. prepareTypes has to run before setPoint can choose a type, because
 * setPoint turns a type beyond the combo's count into no selection.
 */
#include "processing/PointFields.h"

#include "processing/Controls.h"
#include "processing/MeterTypes.h"
#include "processing/PointText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tk::processing {

namespace {

// The length cap limits typing, and QLineEdit also cuts longer text set through setText.
QLineEdit* field(const char* name, int maxLength, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

} // namespace

PointFields::PointFields(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PointFields"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* form = new QFormLayout;
    EditPers = field("EditPers", 10, this);
    EditStreet = field("EditStreet", 12, this);
    EditHouse = field("EditHouse", 6, this);
    form->addRow(labelFor(QStringLiteral("Лицевой счёт:"), EditPers, this), EditPers);
    form->addRow(labelFor(QStringLiteral("Улица:"), EditStreet, this), EditStreet);
    form->addRow(labelFor(QStringLiteral("Дом:"), EditHouse, this), EditHouse);
    v->addLayout(form);

    auto* meter = new QGroupBox(QStringLiteral(" Счётчик "), this);
    meter->setObjectName(QStringLiteral("GroupMeter"));
    auto* mf = new QFormLayout(meter);
    SpinNumber = new QSpinBox(meter);
    SpinNumber->setObjectName(QStringLiteral("SpinNumber"));
    // 0 is allowed so setPoint can show a number that did not read, but complete asks for at least
    // 1.
    SpinNumber->setRange(0, 999999);
    SpinNumber->setValue(1);
    ComboType = new QComboBox(meter);
    ComboType->setObjectName(QStringLiteral("ComboType"));
    mf->addRow(labelFor(QStringLiteral("Номер:"), SpinNumber, meter), SpinNumber);
    mf->addRow(labelFor(QStringLiteral("Тип:"), ComboType, meter), ComboType);
    v->addWidget(meter);

    auto* form2 = new QFormLayout;
    EditSubscriber = field("EditSubscriber", 32, this);
    ComboRoute = new QComboBox(this);
    ComboRoute->setObjectName(QStringLiteral("ComboPointRoute"));
    // Editable without insertion: a typed route stays only as edit text and is not added to the
    // list, and currentText returns it.
    ComboRoute->setEditable(true);
    ComboRoute->setInsertPolicy(QComboBox::NoInsert);
    form2->addRow(labelFor(QStringLiteral("Абонент:"), EditSubscriber, this), EditSubscriber);
    form2->addRow(labelFor(QStringLiteral("Маршрут:"), ComboRoute, this), ComboRoute);
    v->addLayout(form2);
    EditSubscriber->setMinimumWidth(220);

    // EditPers is left out, so account edits emit no edited.
    for (QLineEdit* e : {EditStreet, EditHouse, EditSubscriber})
        connect(e, &QLineEdit::textChanged, this, &PointFields::edited);
    connect(SpinNumber, &QSpinBox::valueChanged, this, &PointFields::edited);
    connect(ComboType, &QComboBox::currentIndexChanged, this, &PointFields::edited);
    connect(ComboRoute, &QComboBox::currentTextChanged, this, &PointFields::edited);
}

void PointFields::prepareTypes()
{
    // Runs once; later calls keep the list and whatever type the user chose.
    if (ComboType->count() > 0)
        return;
    for (const QString& name : typeNames())
        ComboType->addItem(name);
    // Index 1 is the second type in code order.
    ComboType->setCurrentIndex(1);
}

void PointFields::setRoutes(const QStringList& names, const QString& current)
{
    ComboRoute->clear();
    ComboRoute->addItems(names);
    // addItems selects the first name; clearing the selection first lets setEditText show
    // `current` even when it is not among the names.
    ComboRoute->setCurrentIndex(-1);
    ComboRoute->setEditText(current);
}

void PointFields::setPoint(const PointRow& p)
{
    EditPers->setText(p.account);
    EditStreet->setText(p.street);
    EditHouse->setText(p.house);
    EditSubscriber->setText(p.subscriber);
    bool ok = false;
    // Text such as "12a" fails to convert and shows 0, which leaves the point incomplete until the
    // number is changed.
    const int number = p.number.toInt(&ok);
    SpinNumber->setValue(ok ? number : 0);
    // A type outside the combo clears the selection, which also makes complete false.
    ComboType->setCurrentIndex(p.type >= 0 && p.type < ComboType->count() ? p.type : -1);
}

void PointFields::clearPoint()
{
    for (QLineEdit* e : {EditPers, EditStreet, EditHouse, EditSubscriber})
        e->clear();
    // Type and route keep their values for the next point.
    SpinNumber->setValue(1);
}

MeteringPoint PointFields::point() const
{
    MeteringPoint p;
    p.account = accountFromText(EditPers->text());
    p.street = EditStreet->text();
    p.house = EditHouse->text();
    p.number = SpinNumber->value();
    // The combo index is the type code because prepareTypes adds the names in code order; -1 when
    // none is chosen.
    p.type = ComboType->currentIndex();
    p.subscriber = EditSubscriber->text();
    p.route = ComboRoute->currentText();
    return p;
}

bool PointFields::complete() const
{
    // The route may be typed text not in the list; account, street, house and subscriber are not
    // required.
    return ComboType->currentIndex() >= 0 && SpinNumber->value() >= 1 && !ComboRoute->currentText().isEmpty();
}

} // namespace tk::processing
