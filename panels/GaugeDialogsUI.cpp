#include "panels/GaugeDialogsUI.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

NumberedPanel *panel(QWidget *parent, const char *name, const QString &title)
{
    auto *p = new NumberedPanel(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setWindowTitle(title);
    p->setModal(true);
    return p;
}

QLineEdit *readOnly(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setReadOnly(true);
    return e;
}

// A row of buttons on the right: (number, caption), the first one the default.
QHBoxLayout *buttons(NumberedPanel *p, std::initializer_list<std::pair<int, QString>> list)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    bool first = true;
    for (const auto &[n, caption] : list) {
        auto *b = p->add(n, new QPushButton(caption, p));
        b->setDefault(first);
        b->setAutoDefault(false);
        first = false;
        row->addWidget(b);
    }
    return row;
}

} // namespace

NumberedPanel *GAUGEDIALOGSUI_GaugeSettings(QWidget *parent)
{
    auto *p = panel(parent, "GaugeSettings", QObject::tr("Gauge Settings"));
    auto *form = new QFormLayout;
    form->addRow(QObject::tr("Power mode"), p->add(2, new QComboBox(p)));
    auto *main = new QVBoxLayout(p);
    main->addLayout(form);
    main->addLayout(buttons(p, {{3, QObject::tr("OK")}, {4, QObject::tr("Cancel")}}));
    return p;
}

NumberedPanel *GAUGEDIALOGSUI_GaugeStatus(QWidget *parent)
{
    auto *p = panel(parent, "GaugeStatus", QObject::tr("Gauge Status"));
    auto *form = new QFormLayout;
    const std::pair<int, QString> fields[] = {
        {8, QObject::tr("Gauge type")},   {13, QObject::tr("Serial number")},
        {12, QObject::tr("Firmware")},    {9, QObject::tr("Gauge id")},
        {10, QObject::tr("Gauge word A")}, {11, QObject::tr("Gauge word B")},
        {7, QObject::tr("Humidity")},     {6, QObject::tr("Temperature")},
        {5, QObject::tr("Operating time")}, {4, QObject::tr("Depth")},
    };
    for (const auto &[n, label] : fields) form->addRow(label, p->add(n, readOnly(p)));
    auto *main = new QVBoxLayout(p);
    main->addLayout(form);
    main->addLayout(buttons(p, {{3, QObject::tr("Close")}, {2, QObject::tr("Refresh")}}));
    return p;
}

NumberedPanel *GAUGEDIALOGSUI_Calibration(QWidget *parent)
{
    auto *p = panel(parent, "Calibration", QObject::tr("Velocity Calibration"));
    auto *known = p->add(3, new QDoubleSpinBox(p));
    auto *velocity = p->add(5, new QDoubleSpinBox(p));
    known->setKeyboardTracking(false);
    velocity->setKeyboardTracking(false);
    auto *calibrate = p->add(4, new QPushButton(QObject::tr("Calibrate"), p));
    calibrate->setAutoDefault(false);
    auto *message = p->add(8, new QLabel(p));
    message->setWordWrap(true);
    auto *form = new QFormLayout;
    form->addRow(QObject::tr("Measured thickness"), p->add(2, readOnly(p)));
    form->addRow(QObject::tr("Known thickness"), known);
    form->addRow(QString(), calibrate);
    form->addRow(QObject::tr("Velocity"), velocity);
    auto *main = new QVBoxLayout(p);
    main->addLayout(form);
    main->addWidget(message);
    main->addLayout(buttons(p, {{6, QObject::tr("OK")}, {7, QObject::tr("Cancel")}}));
    return p;
}

NumberedPanel *GAUGEDIALOGSUI_FileLocations(QWidget *parent)
{
    auto *p = panel(parent, "FileLocations", QObject::tr("File Locations"));
    auto *form = new QFormLayout;
    const std::pair<int, QString> rows[] = {{2, QObject::tr("PDF reports")},
                                            {3, QObject::tr("Excel reports")},
                                            {5, QObject::tr("Excel templates")}};
    const int browse[] = {4, 6, 7};
    for (int i = 0; i < 3; ++i) {
        auto *row = new QHBoxLayout;
        auto *edit = p->add(rows[i].first, readOnly(p));
        edit->setMinimumWidth(320);
        row->addWidget(edit);
        auto *b = p->add(browse[i], new QPushButton(QObject::tr("Browse..."), p));
        b->setAutoDefault(false);
        row->addWidget(b);
        form->addRow(rows[i].second, row);
    }
    auto *main = new QVBoxLayout(p);
    main->addLayout(form);
    main->addLayout(buttons(p, {{9, QObject::tr("OK")}, {8, QObject::tr("Cancel")}}));
    return p;
}
