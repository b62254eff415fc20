#include "panels/ConnectionUI.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

AutoDetectUI::AutoDetectUI(QWidget *parent) : QDialog(parent)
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
    m_controls = {{CTRL_CLOSE, close}, {CTRL_STOP, stop}, {CTRL_TEXT, text}, {CTRL_PORT, port}};
    for (const auto &[n, w] : m_controls) w->setObjectName(QStringLiteral("Control%1").arg(n));
    connect(close, &QPushButton::clicked, this, [this] {
        if (commitCallback) commitCallback(CTRL_CLOSE);
    });
    connect(stop, &QPushButton::clicked, this, [this] {
        if (commitCallback) commitCallback(CTRL_STOP);
    });
}

QWidget *AutoDetectUI::control(int n) const
{
    auto it = m_controls.find(n);
    return it == m_controls.end() ? nullptr : it->second;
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

QString AutoDetectUI::text() const { return static_cast<QPlainTextEdit *>(control(CTRL_TEXT))->toPlainText(); }

void AutoDetectUI::showPort(int port, bool open)
{
    auto *label = static_cast<QLabel *>(control(CTRL_PORT));
    label->setText(QStringLiteral("COM%1").arg(port));
    QPalette p = label->palette();
    p.setColor(QPalette::Window, open ? QColor(0x00, 0xFF, 0x00) : QColor(0xFF, 0x00, 0x00));
    label->setPalette(p);
}

void AutoDetectUI::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (closeCallback) closeCallback();
}

ConnectionSettingsUI::ConnectionSettingsUI(QWidget *parent) : QDialog(parent)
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
    m_controls = {{CTRL_AUTO, autoSwitch}, {CTRL_COM_PORT, port}, {CTRL_BAUD, baud},
                  {CTRL_GAUGE_TYPE, type},  {CTRL_CANCEL, cancel},  {CTRL_OK, ok}};
    for (const auto &[n, w] : m_controls) w->setObjectName(QStringLiteral("Control%1").arg(n));
    auto commit = [this](int n) {
        return [this, n] {
            if (commitCallback) commitCallback(n);
        };
    };
    connect(autoSwitch, &QCheckBox::clicked, this, commit(CTRL_AUTO));
    connect(port, &QSpinBox::valueChanged, this, commit(CTRL_COM_PORT));
    connect(baud, &QComboBox::activated, this, commit(CTRL_BAUD));
    connect(type, &QComboBox::activated, this, commit(CTRL_GAUGE_TYPE));
    connect(cancel, &QPushButton::clicked, this, commit(CTRL_CANCEL));
    connect(ok, &QPushButton::clicked, this, commit(CTRL_OK));
}

QWidget *ConnectionSettingsUI::control(int n) const
{
    auto it = m_controls.find(n);
    return it == m_controls.end() ? nullptr : it->second;
}

void ConnectionSettingsUI::setItems(int n, const std::vector<std::pair<QString, int>> &items)
{
    if (auto *c = qobject_cast<QComboBox *>(control(n))) {
        c->clear();
        for (const auto &[label, value] : items) c->addItem(label, value);
    }
}

int ConnectionSettingsUI::value(int n) const
{
    QWidget *w = control(n);
    if (auto *b = qobject_cast<QCheckBox *>(w)) return b->isChecked() ? 1 : 0;
    if (auto *s = qobject_cast<QSpinBox *>(w)) return s->value();
    if (auto *c = qobject_cast<QComboBox *>(w)) return c->currentData().toInt();
    return 0;
}

void ConnectionSettingsUI::setValue(int n, int v)
{
    QWidget *w = control(n);
    const QSignalBlocker block(w);
    if (auto *b = qobject_cast<QCheckBox *>(w)) b->setChecked(v != 0);
    if (auto *s = qobject_cast<QSpinBox *>(w)) s->setValue(v);
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        const int i = c->findData(v);
        c->setCurrentIndex(i);  // -1 shows nothing for a value not offered
    }
}

void ConnectionSettingsUI::setDimmed(int n, bool dimmed)
{
    if (QWidget *w = control(n)) w->setEnabled(!dimmed);
}

void ConnectionSettingsUI::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (closeCallback) closeCallback();
}
