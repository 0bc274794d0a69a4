#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>

// The connections a view made to the engine when a link opened, undone when
// it closes or the next link opens, so a view never hears two engines.
inline void DisconnectAll(QList<QMetaObject::Connection> &connections)
{
    for (const QMetaObject::Connection &connection : qAsConst(connections))
        QObject::disconnect(connection);
    connections.clear();
}
