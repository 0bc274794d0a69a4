/*
 * Pauses through QThread's static sleep; the calling thread handles no events meanwhile.
 */
#include "ThreadSleep.h"

#include <QThread>

void ThreadSleep::msleep(unsigned long milliseconds)
{
    QThread::msleep(milliseconds);
}
