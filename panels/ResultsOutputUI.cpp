#include "panels/ResultsOutputUI.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

struct CharChoice {
    const char *label;
    int code;
};

QComboBox *charBox(QWidget *parent, std::initializer_list<CharChoice> choices)
{
    auto *box = new QComboBox(parent);
    for (const CharChoice &c : choices) box->addItem(QString::fromLatin1(c.label), c.code);
    return box;
}

QString charLabel(int code)
{
    if (code > 32 && code < 127) return QStringLiteral("'%1'").arg(QChar(code));
    return QStringLiteral("0x%1").arg(code, 2, 16, QChar('0'));
}

} // namespace

ResultsOutputUI::ResultsOutputUI(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ResultsOutputSetup"));
    setWindowTitle(tr("Results Output"));
    setModal(false);

    auto *enable = new QCheckBox(tr("Send each reading on a serial port"), this);
    auto *settings = new QGroupBox(tr("Port"), this);
    auto *port = new QSpinBox(settings);
    port->setRange(0, 256);
    auto *testPort = new QPushButton(tr("Test Port"), settings);
    auto *testResult = new QLineEdit(settings);
    testResult->setReadOnly(true);
    auto *baud = new QComboBox(settings);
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

    m_controls = {{CTRL_ENABLE, enable},           {CTRL_COM_PORT, port},
                  {CTRL_TEST_PORT, testPort},      {CTRL_TEST_RESULT, testResult},
                  {CTRL_BAUD_RATE, baud},          {CTRL_HANDSHAKE, handshake},
                  {CTRL_START_CHAR, start},        {CTRL_SEPARATOR, separator},
                  {CTRL_TERMINATOR, terminator},   {CTRL_INCLUDE_VALIDITY, validity},
                  {CTRL_INCLUDE_THICKNESS, thickness}, {CTRL_INCLUDE_UNITS, units},
                  {CTRL_INCLUDE_VELOCITY, velocity},   {CTRL_INCLUDE_MODE, mode},
                  {CTRL_TEST_LINE, testLine},      {CTRL_OK, ok},
                  {CTRL_CANCEL, cancel},           {CTRL_DEFAULTS, defaults},
                  {CTRL_SETTINGS_GROUP, settings}, {CTRL_INCLUDE_GROUP, include}};
    for (const auto &[n, w] : m_controls) w->setObjectName(QStringLiteral("Control%1").arg(n));

    auto commit = [this](int n) {
        return [this, n] {
            if (controlCallback) controlCallback(n, EVENT_COMMIT);
        };
    };
    connect(enable, &QCheckBox::clicked, this, commit(CTRL_ENABLE));
    for (int n : {CTRL_TEST_PORT, CTRL_TEST_LINE, CTRL_OK, CTRL_CANCEL, CTRL_DEFAULTS})
        connect(static_cast<QPushButton *>(m_controls[n]), &QPushButton::clicked, this, commit(n));
}

QWidget *ResultsOutputUI::control(int n) const
{
    auto it = m_controls.find(n);
    return it == m_controls.end() ? nullptr : it->second;
}

int ResultsOutputUI::value(int n) const
{
    QWidget *w = control(n);
    if (auto *b = qobject_cast<QCheckBox *>(w)) return b->isChecked() ? 1 : 0;
    if (auto *s = qobject_cast<QSpinBox *>(w)) return s->value();
    if (auto *c = qobject_cast<QComboBox *>(w)) return c->currentData().toInt();
    return 0;
}

void ResultsOutputUI::setValue(int n, int v)
{
    QWidget *w = control(n);
    if (auto *b = qobject_cast<QCheckBox *>(w)) b->setChecked(v != 0);
    if (auto *s = qobject_cast<QSpinBox *>(w)) s->setValue(v);
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        int i = c->findData(v);
        if (i < 0) {
            c->addItem(n == CTRL_BAUD_RATE ? QString::number(v) : charLabel(v), v);
            i = c->count() - 1;
        }
        c->setCurrentIndex(i);
    }
}

void ResultsOutputUI::setText(int n, const QString &t)
{
    if (auto *e = qobject_cast<QLineEdit *>(control(n))) e->setText(t);
}

QString ResultsOutputUI::text(int n) const
{
    if (auto *e = qobject_cast<QLineEdit *>(control(n))) return e->text();
    return {};
}

void ResultsOutputUI::setDimmed(int n, bool dimmed)
{
    if (QWidget *w = control(n)) w->setEnabled(!dimmed);
}

void ResultsOutputUI::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (panelCallback) panelCallback(EVENT_CLOSE);
}
