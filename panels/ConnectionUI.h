#pragma once
// Panels of the Connect menu: widgets only; the behaviour lives in mainwindow/ConnectionPanels.
//
// AutoDetectUI: 2 the close button, 3 the stop button, 4 the text box, 5 the port indicator.
// ConnectionSettingsUI: 2 the auto switch, 3 the COM port, 4 the baud rate, 5 the gauge type,
// 6 Cancel, 7 OK. Every widget has an object name for tests.

#include <QDialog>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class QWidget;

class AutoDetectUI : public QDialog {
    Q_OBJECT
public:
    enum Control { CTRL_CLOSE = 2, CTRL_STOP = 3, CTRL_TEXT = 4, CTRL_PORT = 5 };
    explicit AutoDetectUI(QWidget *parent = nullptr);

    std::function<void(int control)> commitCallback;
    std::function<void()> closeCallback;

    void resetText(const QString &text);
    // Appends text; a "\r" starts a new line.
    void appendText(const QString &text);
    QString text() const;
    void showPort(int port, bool open);
    QWidget *control(int control) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::map<int, QWidget *> m_controls;
};

class ConnectionSettingsUI : public QDialog {
    Q_OBJECT
public:
    enum Control {
        CTRL_AUTO = 2,
        CTRL_COM_PORT = 3,
        CTRL_BAUD = 4,
        CTRL_GAUGE_TYPE = 5,
        CTRL_CANCEL = 6,
        CTRL_OK = 7,
    };
    explicit ConnectionSettingsUI(QWidget *parent = nullptr);

    std::function<void(int control)> commitCallback;
    std::function<void()> closeCallback;

    // Rings: (label, value) items.
    void setItems(int control, const std::vector<std::pair<QString, int>> &items);
    int value(int control) const;
    void setValue(int control, int value);
    void setDimmed(int control, bool dimmed);
    QWidget *control(int control) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::map<int, QWidget *> m_controls;
};
