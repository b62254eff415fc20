/*
 * Lays out the modeless results output setup panel: an enable switch, a port group, a group of
 * field switches and a button row, then hands each widget to the NumberedPanel base through add
 * under its control number. Choice lists show a label but carry a number as item data: the
 * character code for the character lists and the rate for the baud list.
 */
#include "panels/ResultsOutputUI.h"

#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// One entry of a character list: the text shown and the code kept as item data, for example 9 for
// Tab or the character's own value for '$'.
struct CharChoice {
    const char *label;
    int code;
};

// Items go in list order and a new box starts at index 0, so the first entry is the initial
// choice: no start character, ',' as separator and LF as terminator.
QComboBox *charBox(QWidget *parent, std::initializer_list<CharChoice> choices)
{
    auto *box = new QComboBox(parent);
    for (const CharChoice &c : choices) box->addItem(QString::fromLatin1(c.label), c.code);
    return box;
}

} // namespace

ResultsOutputUI::ResultsOutputUI(QWidget *parent) : NumberedPanel(parent)
{
    setObjectName(QStringLiteral("ResultsOutputSetup"));
    setWindowTitle(tr("Results Output"));
    setModal(false);

    auto *enable = new QCheckBox(tr("Send each reading on a serial port"), this);
    auto *settings = new QGroupBox(tr("Port"), this);
    auto *port = new QSpinBox(settings);
    // A fresh spin box shows 0, the low end of this range.
    port->setRange(0, 256);
    auto *testPort = new QPushButton(tr("Test Port"), settings);
    auto *testResult = new QLineEdit(settings);
    testResult->setReadOnly(true);
    auto *baud = new QComboBox(settings);
    // Each rate is both the text and the item data; 1200 is the initial choice.
    for (int rate : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        baud->addItem(QString::number(rate), rate);
    auto *handshake = new QCheckBox(tr("Hardware handshake (CTS)"), settings);
    auto *start = charBox(settings, {{"None", 0}, {"STX (0x02)", 2}, {"'$'", '$'}, {"'#'", '#'}, {"'@'", '@'}});
    auto *separator = charBox(settings, {{"','", ','}, {"';'", ';'}, {"Tab", 9}, {"Space", ' '}, {"'|'", '|'}});
    auto *terminator = charBox(settings, {{"LF (0x0A)", 10}, {"CR (0x0D)", 13}, {"ETX (0x03)", 3}, {"';'", ';'}});

    auto *portRow = new QHBoxLayout;
    portRow->addWidget(port);
    portRow->addWidget(testPort);
    auto *form = new QFormLayout(settings);
    form->addRow(tr("COM port"), portRow);
    form->addRow(QString(), testResult);
    form->addRow(tr("Baud rate"), baud);
    form->addRow(QString(), handshake);
    form->addRow(tr("Start character"), start);
    form->addRow(tr("Separator"), separator);
    form->addRow(tr("Terminator"), terminator);

    auto *include = new QGroupBox(tr("Fields"), this);
    auto *validity = new QCheckBox(tr("Validity"), include);
    auto *thickness = new QCheckBox(tr("Thickness"), include);
    auto *units = new QCheckBox(tr("Units"), include);
    auto *velocity = new QCheckBox(tr("Velocity"), include);
    auto *mode = new QCheckBox(tr("Measure mode"), include);
    auto *includeRows = new QVBoxLayout(include);
    for (QCheckBox *b : {validity, thickness, units, velocity, mode}) includeRows->addWidget(b);

    auto *testLine = new QPushButton(tr("Send Test Line"), this);
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    // Enter in a field commits it; only a click (or Enter on OK itself) applies the settings.
    platform::PLATFORM_KeepEnterInInputs(*this);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    auto *defaults = new QPushButton(tr("Defaults"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(defaults);
    buttons->addWidget(testLine);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *main = new QVBoxLayout(this);
    main->addWidget(enable);
    main->addWidget(settings);
    main->addWidget(include);
    main->addLayout(buttons);

    // Numbers 20 and 22 to 25 belong to no widget here; the two groups take 21 and 26.
    const std::pair<int, QWidget *> controls[] = {
        {CTRL_ENABLE, enable},           {CTRL_COM_PORT, port},           {CTRL_TEST_PORT, testPort},
        {CTRL_TEST_RESULT, testResult},  {CTRL_BAUD_RATE, baud},          {CTRL_HANDSHAKE, handshake},
        {CTRL_START_CHAR, start},        {CTRL_SEPARATOR, separator},     {CTRL_TERMINATOR, terminator},
        {CTRL_INCLUDE_VALIDITY, validity}, {CTRL_INCLUDE_THICKNESS, thickness}, {CTRL_INCLUDE_UNITS, units},
        {CTRL_INCLUDE_VELOCITY, velocity}, {CTRL_INCLUDE_MODE, mode},     {CTRL_TEST_LINE, testLine},
        {CTRL_OK, ok},                   {CTRL_CANCEL, cancel},           {CTRL_DEFAULTS, defaults},
        {CTRL_SETTINGS_GROUP, settings}, {CTRL_INCLUDE_GROUP, include},
    };
    // Each widget is registered only through add; this constructor connects no signal of its own.
    for (const auto &[n, w] : controls) add(n, w);
}
