#pragma once
// Raw bytes to a printer, bypassing any driver: ESC/POS tickets, the cash
// drawer pulse. A printer name from the database or an INI file maps to one
// of the destinations below.
//
// Destination texts:
//   "tcp://host[:port]" or "socket://host[:port]"  TCP, port 9100 by default
//   "cups:QUEUE" or a bare name                     CUPS queue, `lp -o raw`
//   "/dev/..."                                      device node
//   "file:/path" or any other absolute path         file (overwritten)

#include <QByteArray>
#include <QMap>
#include <QString>

namespace pdv::print {

struct RawDestination {
    enum class Kind { None, CupsQueue, Device, Tcp, File };
    Kind kind = Kind::None;
    QString target; // queue, device or file path, or host
    quint16 port = 9100;

    static RawDestination parse(const QString &text);
    QString toString() const;
};

// Printer names (as the shop stores them, matched without regard to case)
// to destinations. A Windows share "\\localhost\NAME" or "\\.\NAME" is
// looked up as NAME.
class PrinterMap {
public:
    void set(const QString &printerName, const QString &destination);
    void clear() { m_map.clear(); }
    bool contains(const QString &printerName) const;
    // The mapped destination; an unmapped bare name is taken as a CUPS queue
    // of that name (the installed queue whose name matches without regard to
    // case, when there is one).
    RawDestination resolve(const QString &printerName) const;

private:
    static QString key(const QString &printerName);
    QMap<QString, QString> m_map;
};

// Sends the bytes. False with a Portuguese message when the destination
// cannot be reached or written whole within the time-out.
bool sendRaw(const RawDestination &destination, const QByteArray &bytes,
             QString *error = nullptr, int timeoutMs = 5000);

}
