#include "panels/ConnectionUI.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

AutoDetectUI::AutoDetectUI(QWidget *parent) : NumberedPanel(parent)
{
    setObjectName(QStringLiteral("AutoDetectGauge"));
    setWindowTitle(tr("Auto-Detect Gauge"));
    setModal(true);
    auto *text = new QPlainTextEdit(this);
    text->setReadOnly(true);
    text->setMinimumSize(320, 160);
    auto *port = new QLabel(this);
    port->setAlignment(Qt::AlignCenter);
    port->setMinimumWidth(80);
    port->setAutoFillBackground(true);
    auto *close = new QPushButton(tr("Close"), this);
    auto *stop = new QPushButton(tr("Stop"), this);
    auto *row = new QHBoxLayout;
    row->addWidget(port);
    row->addStretch(1);
    row->addWidget(stop);
    row->addWidget(close);
    auto *main = new QVBoxLayout(this);
    main->addWidget(text);
    main->addLayout(row);
    add(CTRL_CLOSE, close);
    add(CTRL_STOP, stop);
    add(CTRL_TEXT, text);
    add(CTRL_PORT, port);
}

void AutoDetectUI::resetText(const QString &t)
{
    static_cast<QPlainTextEdit *>(control(CTRL_TEXT))->setPlainText(QString(t).replace('\r', '\n'));
}

void AutoDetectUI::appendText(const QString &t)
{
    auto *edit = static_cast<QPlainTextEdit *>(control(CTRL_TEXT));
    edit->setPlainText(edit->toPlainText() + QString(t).replace('\r', '\n'));
}

void AutoDetectUI::showPort(int port, bool open)
{
    auto *label = static_cast<QLabel *>(control(CTRL_PORT));
    label->setText(QStringLiteral("COM%1").arg(port));
    QPalette p = label->palette();
    p.setColor(QPalette::Window, open ? QColor(0x00, 0xFF, 0x00) : QColor(0xFF, 0x00, 0x00));
    label->setPalette(p);
}

ConnectionSettingsUI::ConnectionSettingsUI(QWidget *parent) : NumberedPanel(parent)
{
    setObjectName(QStringLiteral("ConnectionSettings"));
    setWindowTitle(tr("Connection Settings"));
    setModal(true);
    auto *autoSwitch = new QCheckBox(tr("Find the gauge automatically"), this);
    auto *port = new QSpinBox(this);
    port->setRange(1, 256);
    auto *baud = new QComboBox(this);
    auto *type = new QComboBox(this);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    auto *form = new QFormLayout;
    form->addRow(QString(), autoSwitch);
    form->addRow(tr("Gauge type"), type);
    form->addRow(tr("COM port"), port);
    form->addRow(tr("Baud rate"), baud);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);
    addMissingChoices = false;  // a type or rate not offered shows as no choice
    add(CTRL_AUTO, autoSwitch);
    add(CTRL_COM_PORT, port);
    add(CTRL_BAUD, baud);
    add(CTRL_GAUGE_TYPE, type);
    add(CTRL_CANCEL, cancel);
    add(CTRL_OK, ok);
}
