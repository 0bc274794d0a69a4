#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>

// Acts on the application-modal widget of type T once it is up, from the
// event loop that the code under test runs for it (exec() of a dialog, a
// message box or a file chooser). Call it before the action that opens it.
template <typename T>
void whenModal(const std::function<void(T *)> &act)
{
    QTimer::singleShot(0, [act] {
        T *found = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((found = qobject_cast<T *>(QApplication::activeModalWidget())), 10000);
        act(found);
    });
}
