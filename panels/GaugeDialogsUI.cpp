/*
 * Builds the widgets of six modal gauge dialogs. Each builder returns a NumberedPanel whose
 * controls are registered under the numbers listed in the header, so the caller can attach
 * behaviour by number. Three helpers are shared: one makes the titled modal panel, one makes a
 * read-only line edit, and one makes a right-aligned row of numbered buttons whose first entry is
 * the default. Each builder fills a form layout of labelled rows, stacks it in a vertical layout
 * above the button row, and hands the panel back. No signals are connected here.
 */
#include "panels/GaugeDialogsUI.h"

#include "data/TextStrings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The Latin-1 name becomes the panel's object name; the title is already translated by the caller.
NumberedPanel *panel(QWidget *parent, const char *name, const QString &title)
{
    auto *p = new NumberedPanel(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setWindowTitle(title);
    p->setModal(true);
    return p;
}

// Used for every field the dialogs only display, so the user can select its text but not edit it.
QLineEdit *readOnly(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setReadOnly(true);
    return e;
}

// A row of buttons on the right: (number, caption), the first one the default.
QHBoxLayout *buttons(NumberedPanel *p, std::initializer_list<std::pair<int, QString>> list)
{
    // The stretch added first pushes every button to the right edge of the row.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    bool first = true;
    for (const auto &[n, caption] : list) {
        // add registers the button under its number and returns it typed, so it can be configured
        // here.
        auto *b = p->add(n, new QPushButton(caption, p));
        // Only the first pair becomes the default button. For {{3, OK}, {4, Cancel}}, OK takes
        // Enter and Cancel does not. Turning auto-default off keeps a focused button from taking
        // Enter instead.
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
    // Rows appear in this order, not in number order: gauge type (8) first, depth (4) last.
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
    // Neither spin box gets a range or decimal count here, so Qt's defaults hold until they are
    // set.
    auto *known = p->add(3, new QDoubleSpinBox(p));
    auto *velocity = p->add(5, new QDoubleSpinBox(p));
    // Without keyboard tracking, a value change is signalled only on Enter or focus loss, not on
    // each keystroke.
    known->setKeyboardTracking(false);
    velocity->setKeyboardTracking(false);
    auto *calibrate = p->add(4, new QPushButton(QObject::tr("Calibrate"), p));
    calibrate->setAutoDefault(false);
    auto *message = p->add(8, new QLabel(p));
    message->setWordWrap(true);
    auto *form = new QFormLayout;
    form->addRow(QObject::tr("Measured thickness"), p->add(2, readOnly(p)));
    form->addRow(QObject::tr("Known thickness"), known);
    // An empty label puts the Calibrate button in the field column, beneath the known thickness.
    form->addRow(QString(), calibrate);
    form->addRow(QObject::tr("Velocity"), velocity);
    auto *main = new QVBoxLayout(p);
    main->addLayout(form);
    // The message label sits under the form, outside it, so wrapped text can use the panel's full
    // width.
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
    // Parallel to rows: i=0 pairs edit 2 with browse 4, i=1 pairs 3 with 6, and i=2 pairs 5 with
    // 7. The loop bound of 3 matches both arrays.
    const int browse[] = {4, 6, 7};
    for (int i = 0; i < 3; ++i) {
        auto *row = new QHBoxLayout;
        auto *edit = p->add(rows[i].first, readOnly(p));
        // The width keeps a long folder path readable. The read-only edit can only be filled by
        // code.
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

NumberedPanel *GAUGEDIALOGSUI_MeasurementSettings(QWidget *parent)
{
    auto *p = panel(parent, "MeasurementSettings", QObject::tr("Measurement Settings"));
    auto *units = p->add(2, new QComboBox(p));
    // Each unit carries an item data value: 0 for mm, 1 for Inch.
    units->addItem(QObject::tr("mm"), 0);
    units->addItem(QObject::tr("Inch"), 1);
    auto *gain = p->add(4, new QSpinBox(p));
    // Manual gain runs from 0 to 100 dB. The range is set before keyboard tracking is turned off.
    gain->setRange(0, 100);
    gain->setSuffix(QObject::tr(" dB"));
    gain->setKeyboardTracking(false);
    auto *velocity = p->add(5, new QDoubleSpinBox(p));
    velocity->setRange(0.0, 20000.0);
    velocity->setKeyboardTracking(false);
    auto *form = new QFormLayout;
    form->addRow(QObject::tr("Units"), units);
    // The measure mode combo gets no items here. The map entry below is keyed by the same control
    // number, 3.
    form->addRow(QObject::tr("Measure mode"), p->add(3, new QComboBox(p)));
    // A gauge may report a mode its probe's ring does not offer: it shows by its name.
    p->missingChoiceLabel[3] = [](int mode) {
        return QString::fromLatin1(mode >= 0 && mode <= MEASURE_MODE_COUNT ? apcTEXT_MeasureMode[mode] : "?");
    };
    form->addRow(QObject::tr("Layerpass"), p->add(7, new QCheckBox(QObject::tr("On"), p)));
    form->addRow(QObject::tr("Velocity"), velocity);
    form->addRow(QObject::tr("Material"), p->add(6, new QComboBox(p)));
    form->addRow(QObject::tr("A-scan range"), p->add(8, new QComboBox(p)));
    // The two switches sit on unlabelled rows, each above the control it governs: probe
    // auto-detection above the probe ring, manual gain above the gain box.
    form->addRow(QString(), p->add(12, new QCheckBox(QObject::tr("Detect the probe automatically"), p)));
    form->addRow(QObject::tr("Probe"), p->add(9, new QComboBox(p)));
    form->addRow(QString(), p->add(13, new QCheckBox(QObject::tr("Manual gain"), p)));
    form->addRow(QObject::tr("Gain"), gain);
    auto *main = new QVBoxLayout(p);
    main->addLayout(form);
    main->addLayout(buttons(p, {{10, QObject::tr("OK")}, {11, QObject::tr("Cancel")}}));
    return p;
}

NumberedPanel *GAUGEDIALOGSUI_ProbeSettings(QWidget *parent)
{
    auto *p = panel(parent, "ProbeSettings", QObject::tr("Probe Settings"));
    auto *gainA = p->add(4, new QSpinBox(p));
    auto *gainB = p->add(5, new QSpinBox(p));
    // Both probe gains get the same 0 to 100 dB range, suffix and no keyboard tracking.
    for (QSpinBox *g : {gainA, gainB}) {
        g->setRange(0, 100);
        g->setSuffix(QObject::tr(" dB"));
        g->setKeyboardTracking(false);
    }
    auto *form = new QFormLayout;
    form->addRow(QObject::tr("Probe"), p->add(2, readOnly(p)));
    form->addRow(QObject::tr("Measure mode"), p->add(3, new QComboBox(p)));
    form->addRow(QObject::tr("Gain A"), gainA);
    form->addRow(QObject::tr("Gain B"), gainB);
    // A read-only line edit, like the probe name in row 2.
    form->addRow(QObject::tr("Probe value"), p->add(6, readOnly(p)));
    auto *main = new QVBoxLayout(p);
    main->addLayout(form);
    main->addLayout(buttons(p, {{7, QObject::tr("OK")}, {8, QObject::tr("Cancel")}}));
    return p;
}
