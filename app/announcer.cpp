#include "announcer.h"

#include <QAccessible>
#include <QString>
#include <QWidget>

#ifndef Q_OS_WIN
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#endif

namespace {

// Qt's accessibility bridge on Linux talks to the accessibility bus over a
// connection of this name, and names each object by its unique id under
// this path. The announcement goes out on the same connection, so that the
// screen reader finds the object it comes from.
const char BridgeConnection[] = "a11y";
const char ObjectPathPrefix[] = "/org/a11y/atspi/accessible/";
const char RootPath[] = "/org/a11y/atspi/accessible/root";
const char ObjectEvents[] = "org.a11y.atspi.Event.Object";
// The bus's politeness: spoken after what is being said now.
constexpr int Polite = 1;

announcer::Listener &listener()
{
    static announcer::Listener l;
    return l;
}

void sendBusAnnouncement(QAccessibleInterface *iface, const QString &text)
{
#ifdef Q_OS_WIN
    // Windows has no accessibility bus: the alert is what a screen reader
    // hears there.
    (void)iface;
    (void)text;
#else
    QDBusConnection bus(QString::fromLatin1(BridgeConnection));
    if (!bus.isConnected())
        return;
    const QString path = QString::fromLatin1(ObjectPathPrefix) + QString::number(QAccessible::uniqueId(iface));
    QDBusMessage signal =
        QDBusMessage::createSignal(path, QString::fromLatin1(ObjectEvents), QStringLiteral("Announcement"));
    // An object event: its detail, two numbers (the politeness first), the
    // value (the text), and the application it comes from.
    QDBusArgument application;
    application.beginStructure();
    application << bus.baseService() << QDBusObjectPath(QString::fromLatin1(RootPath));
    application.endStructure();
    signal << QString() << Polite << 0 << QVariant::fromValue(QDBusVariant(text)) << QVariant::fromValue(application);
    bus.send(signal);
#endif
}

}  // namespace

namespace announcer {

void setListener(Listener l)
{
    listener() = std::move(l);
}

void announce(QWidget *source, const QString &text)
{
    if (!source || text.isEmpty())
        return;
    if (listener())
        listener()(source, text);
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(source);
    if (!iface)
        return;
    QAccessibleEvent alert(source, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    sendBusAnnouncement(iface, text);
}

}  // namespace announcer
